// Shows the frame rate: the number of frames whose summed durations (scaled frame time)
// first reach one second, refreshed after every such second. The first number appears one
// second after the widget's first frame. While the game clock is paused the frames still
// count but no time passes, so the number waits until time runs again.
//
// Disabling the object stops the count for good: it does not start again when re-enabled.
//
// Designer fields:
//   counterText   shows the frame rate
#pragma once

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/tracked.h"
#include "engine/ui/text.h"

class FPSCounter : public eng::Component {
  BR_COMPONENT(FPSCounter)

 public:
  eng::Ref<eng::ui::Text> counterText;  // designer
  static void DescribeFields(eng::Fields<FPSCounter>& f) {
    f.Add<&FPSCounter::counterText>("counterText");
  }

  // One measurement: counts frames until a second has passed, shows the count and starts
  // the next measurement on this component.
  eng::Routine Count();

 protected:
  void OnFirstFrame() override;

 private:
  void StartCount();
};
