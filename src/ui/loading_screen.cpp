#include "ui/loading_screen.h"

#include <cmath>

#include "engine/world.h"

int LoadingScreen::DotsAt(double seconds) const {
  const double steps = std::fmod(seconds * static_cast<double>(dotsSpeed), 4.0);
  if (!(steps >= 0.0 && steps < 4.0)) return 0;
  return static_cast<int>(std::floor(steps));
}

void LoadingScreen::OnFrame() {
  eng::ui::Text* label = loadingTMP.get();
  if (!label) return;
  const size_t dots = static_cast<size_t>(DotsAt(world().time()));
  // Written in place: the text keeps its storage, so the animation does not allocate.
  label->text.assign(loadingText);
  label->text.append(dots, '.');
}
