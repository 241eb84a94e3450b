// An animated loading text: loadingText followed by 0, 1, 2, 3, 0, ... full stops, each
// count held for 1 / dotsSpeed seconds of the game clock. It writes only while its own
// scene object is active; when that is, is the layout's choice.
//
// Designer fields:
//   loadingTMP    the text it writes
//   loadingText   the text before the dots ("Loading")
//   dotsSpeed     dot steps per second (1); 0 shows no dots
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/tracked.h"
#include "engine/ui/text.h"

class LoadingScreen : public eng::Component {
  BR_COMPONENT(LoadingScreen)

 public:
  eng::Ref<eng::ui::Text> loadingTMP;   // designer
  std::string loadingText = "Loading";  // designer
  float dotsSpeed = 1.f;                // designer
  static void DescribeFields(eng::Fields<LoadingScreen>& f) {
    f.Add<&LoadingScreen::loadingTMP>("loadingTMP")
        .Add<&LoadingScreen::loadingText>("loadingText")
        .Add<&LoadingScreen::dotsSpeed>("dotsSpeed");
  }

  // The number of dots at game time `seconds`: floor((seconds × dotsSpeed) mod 4), 0 when
  // that is not a number in 0 ... 3 (negative speeds and times read as no dots).
  int DotsAt(double seconds) const;

 protected:
  void OnFrame() override;
};
