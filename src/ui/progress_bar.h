// A progress bar: a filled image and a text telling the progress. Called through layout
// bindings and animation events (named operations below); no component of the game calls it.
//
// The text of SetProgress(float) formats the percentage (progress × 100) as a float in the
// general format (text.h: seven significant digits, the same on every machine), so 0.5
// shows "50 %" and 0.3 shows "30 %" with the default format. SetProgress(current, count)
// passes current as {0} and count as {1}; a count of 0 would not make a fill between 0 and
// 1, so such a call changes nothing and warns.
//
// Designer fields:
//   bar      the filled image; its fill amount is the progress
//   text     the progress text
//   format   its format ("{0} %")
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/tracked.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Morvek::UI {

class ProgressBar : public eng::Component {
  BR_COMPONENT(ProgressBar)

 public:
  eng::Ref<eng::ui::Image> bar;  // designer
  eng::Ref<eng::ui::Text> text;  // designer
  std::string format = "{0} %";  // designer
  static void DescribeFields(eng::Fields<ProgressBar>& f) {
    f.Add<&ProgressBar::bar>("bar").Add<&ProgressBar::text>("text").Add<&ProgressBar::format>(
        "format");
  }
  static void DescribeMethods(eng::Methods<ProgressBar>& m) {
    m.Add<static_cast<void (ProgressBar::*)(float)>(&ProgressBar::SetProgress)>("SetProgress")
        .Add<&ProgressBar::Reset>("Reset")
        .Add<&ProgressBar::InitInternal>("InitInternal");
  }

  // Fill amount = progress; text = format with progress × 100.
  void SetProgress(float progress);
  // Fill amount = current / count; text = format with current and count. count 0: warns only.
  void SetProgress(int current, int count);
  // SetProgress(0).
  void Reset();

 protected:
  // SetProgress(0).
  void InitInternal();
};

}  // namespace Morvek::UI
