#include "ui/fps_counter.h"

#include "engine/world.h"

void FPSCounter::OnFirstFrame() {
  StartRoutine(Count());
}

eng::Routine FPSCounter::Count() {
  int frames = 0;
  float elapsed = 0.f;
  for (;;) {
    co_await eng::NextFrame{};
    elapsed += world().deltaTime();
    ++frames;
    if (elapsed >= 1.f) {
      if (eng::ui::Text* text = counterText.get()) text->SetText(frames);
      StartRoutine(Count());
      co_return;
    }
  }
}
