#include "ui/fps_counter.h"

#include "engine/world.h"

void FPSCounter::OnFirstFrame() {
  StartCount();
}

// Count starts its successor through here rather than by naming itself: the browser's
// compiler takes a routine that creates its own next run for endless recursion
// (-Winfinite-recursion), though the new run only begins its first step and returns.
void FPSCounter::StartCount() {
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
      StartCount();
      co_return;
    }
  }
}
