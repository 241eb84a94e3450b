// A demo form that resets its progress bar when shown. Called through layout bindings and
// animation events (named operations below); no component of the game calls it.
//
// Designer fields:
//   ProgressBar   the bar it resets
#pragma once

#include "engine/component.h"
#include "engine/tracked.h"
#include "ui/progress_bar.h"

class StageDemoForm : public eng::Component {
  BR_COMPONENT(StageDemoForm)

 public:
  eng::Ref<Morvek::UI::ProgressBar> ProgressBar;  // designer
  static void DescribeFields(eng::Fields<StageDemoForm>& f) {
    f.Add<&StageDemoForm::ProgressBar>("ProgressBar");
  }
  static void DescribeMethods(eng::Methods<StageDemoForm>& m) {
    m.Add<&StageDemoForm::ShowInternal>("ShowInternal");
  }

 protected:
  // Resets the bar.
  void ShowInternal();
};
