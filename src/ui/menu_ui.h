// The menu controller: turns the level lifecycle into screens. A level end shows the win
// or the lose panel; a level load covers the screen with the black image and disables the
// HUD's restart button, and when the level is ready the button comes back and the cover
// fades away in 0.2 s.
//
// Start-up: the first MenuUI created becomes `Instance`. Before its first frame it joins
// GameC's OnInitComplite; Init (raised a frame later, before the first level starts) joins
// GameC's OnLevelEnd and the level controller's loading events, so the first level's load
// already reaches it. When destroyed it leaves all four.
//
// The cover's fade runs on the cover image itself, so stopping the routines of the menu or
// of a panel never leaves it half faded. A load that begins while that fade still runs
// (a restart within 0.2 s of a load) stops the fade, so the cover stays opaque.
//
// Designer fields:
//   winUI, loseUI    the result panels
//   blackImage       the black cover over the whole screen; keep it out of pointer hits
//                    (raycastTarget false): at alpha 0 it would swallow every touch
//   restartButton    the HUD's restart button
#pragma once

#include "core/singleton.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/tracked.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "ui/lose_ui.h"
#include "ui/win_ui.h"

class GameC;

class MenuUI : public eng::Component {
  BR_COMPONENT(MenuUI)

 public:
  eng::Ref<WinUI> winUI;                    // designer
  eng::Ref<LoseUI> loseUI;                  // designer
  eng::Ref<eng::ui::Image> blackImage;      // designer
  eng::Ref<eng::ui::Button> restartButton;  // designer
  static void DescribeFields(eng::Fields<MenuUI>& f) {
    f.Add<&MenuUI::winUI>("winUI")
        .Add<&MenuUI::loseUI>("loseUI")
        .Add<&MenuUI::blackImage>("blackImage")
        .Add<&MenuUI::restartButton>("restartButton");
  }

  // The first MenuUI created; null once it is gone.
  static MenuUI* Instance() { return RegisteredInstance<MenuUI>(); }

  // Joins, in this order, GameC's OnLevelEnd and the level controller's OnLevelLoadingStart
  // and OnLevelLoaded.
  void Init();
  // Shows the win panel on a win, else the lose panel (through their own Show).
  void OnLevelEnd(bool playerWon);
  // The restart button off; the cover opaque at once (its colour otherwise kept).
  void OnLevelLoadingStart();
  // The restart button on; the cover fades to alpha 0 in 0.2 s.
  void OnLevelLoaded();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  eng::Ref<GameC> game_;  // whose events we joined
  eng::Connection initComplete_;
  eng::Connection levelEnd_;
  eng::Connection levelLoadingStart_;
  eng::Connection levelLoaded_;
};
