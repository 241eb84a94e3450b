/*
 * Follows the fingers on the screen every frame, toggles the tools on a three-finger tap and,
 * while they are shown, rewrites the log rows. Visibility changes go through SetShown, which keeps
 * shown_ and the canvas group in step. OnFrame advances clock_ before TrackFingers, which stamps
 * new fingers with it.
 */
#include "ui/debug_tools.h"

#include <algorithm>

#include "engine/analytics.h"
#include "engine/world.h"

void DebugTools::OnCreate() {
  MonoSingletons<DebugTools>::OnCreate();
  SetShown(false);
}

void DebugTools::Toggle() {
  SetShown(!shown_);
}

void DebugTools::SetShown(bool shown) {
  shown_ = shown;
  if (eng::ui::CanvasGroup* g = group.get()) {
    g->alpha = shown ? 1.f : 0.f;
    g->interactable = shown;
    g->blocksRaycasts = shown;
  }
  if (shown) RefreshLog();
}

void DebugTools::OnFrame() {
  clock_ += world().unscaledDeltaTime();
  TrackFingers(world().input());
  if (shown_) RefreshLog();
}

void DebugTools::TrackFingers(const eng::Input& input) {
  // Fingers that lifted are gone; new ones join with this frame's time.
  int kept = 0;
  // Compacts in place: kept never passes i, so no unread finger is overwritten and the landing
  // order survives.
  for (int i = 0; i < downCount_; ++i) {
    const eng::Touch* t = input.FindTouch(down_[static_cast<size_t>(i)].id);
    if (t && t->phase != eng::TouchPhase::Ended && t->phase != eng::TouchPhase::Canceled) {
      down_[static_cast<size_t>(kept++)] = down_[static_cast<size_t>(i)];
    }
  }
  downCount_ = kept;
  bool began = false;
  for (int i = 0; i < input.touchCount() && downCount_ < eng::Input::kMaxTouches; ++i) {
    const eng::Touch& t = input.GetTouch(i);
    if (t.phase != eng::TouchPhase::Began) continue;
    down_[static_cast<size_t>(downCount_++)] = Finger{t.fingerId, clock_};
    began = true;
  }
  if (downCount_ == 0) armed_ = true;
  if (!began || !armed_ || downCount_ < 3 || !threeFingerTap) return;
  // The fingers are kept in the order they went down: the third from the end is the
  // first of the three that make the tap.
  const double first = down_[static_cast<size_t>(downCount_ - 3)].downAt;
  // With tapWindow 0.4, fingers down at 1.0, 1.3 and 1.5 span 0.5 and do nothing. armed_ stays
  // true, so a fourth at 1.6 is measured from 1.3 and toggles.
  if (clock_ - first <= static_cast<double>(tapWindow)) {
    armed_ = false;
    Toggle();
  }
}

void DebugTools::RefreshLog() {
  const eng::LogWindow& log = world().Logs();
  const size_t rows = logLines.size();
  const size_t lines = log.Size();
  const size_t skip = lines > rows ? lines - rows : 0;
  for (size_t row = 0; row < rows; ++row) {
    eng::ui::Text* text = logLines[row].get();
    if (!text) continue;
    // Cleared before the range check, so a row without a line drops its old text.
    text->text.clear();
    if (skip + row >= lines) continue;
    const eng::LogWindowLine& line = log.At(skip + row);
    text->text.append(line.key).append(": ").append(line.value);
    if (!line.category.empty()) text->text.append(" [").append(line.category).append("]");
    text->SetColor(eng::Color{line.r, line.g, line.b, line.a});
  }
}
