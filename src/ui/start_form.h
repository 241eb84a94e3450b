// A panel that shows the saved level number at the start for a while, then hides itself.
// Called through layout bindings and animation events (named operations below); no
// component of the game calls it.
//
// Each ShowInternal starts its own delayed hide; the first one to fire hides the panel.
//
// Designer fields:
//   levelPanel     the panel
//   levelText      the level text on it
//   textShowTime   seconds the panel stays (0: hidden in the next frame)
#pragma once

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/tracked.h"
#include "engine/ui/text.h"

class StartForm : public eng::Component {
  BR_COMPONENT(StartForm)

 public:
  eng::TransformRef levelPanel;       // designer
  eng::Ref<eng::ui::Text> levelText;  // designer
  float textShowTime = 0.f;           // designer
  static void DescribeFields(eng::Fields<StartForm>& f) {
    f.Add<&StartForm::levelPanel>("levelPanel")
        .Add<&StartForm::levelText>("levelText")
        .Add<&StartForm::textShowTime>("textShowTime");
  }
  static void DescribeMethods(eng::Methods<StartForm>& m) {
    m.Add<&StartForm::InitInternal>("InitInternal").Add<&StartForm::ShowInternal>("ShowInternal");
  }

 protected:
  // Shows the panel.
  void InitInternal();
  // Writes the saved level counter (0-based, as saved) to levelText, then hides the panel
  // after textShowTime seconds.
  void ShowInternal();

 private:
  void HidePanel();
};
