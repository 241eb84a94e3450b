/*
 * Writes a progress value to the fill image and the label, skipping either one when it is unset.
 * Both resets go through the float overload, so the label returns to a percentage even if it
 * showed counts before.
 */
#include "ui/progress_bar.h"

#include "engine/log.h"

namespace Morvek::UI {

void ProgressBar::SetProgress(float progress) {
  if (eng::ui::Image* image = bar.get()) image->fillAmount = progress;
  if (eng::ui::Text* label = text.get()) label->SetFormatted(format, {progress * 100.f});
}

void ProgressBar::SetProgress(int current, int count) {
  if (count == 0) {
    eng::log::Warning("ProgressBar: SetProgress with a count of 0 is ignored",
                      {&sceneObject(), this});
    return;
  }
  if (eng::ui::Image* image = bar.get()) {
    // The casts avoid integer division: 1 of 4 gives 0.25, not 0.
    image->fillAmount = static_cast<float>(current) / static_cast<float>(count);
  }
  if (eng::ui::Text* label = text.get()) label->SetFormatted(format, {current, count});
}

void ProgressBar::Reset() {
  SetProgress(0.f);
}

void ProgressBar::InitInternal() {
  SetProgress(0.f);
}

}  // namespace Morvek::UI
