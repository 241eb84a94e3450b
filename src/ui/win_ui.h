// The win panel: shown when a level is won, it tells the coins the level brought and plays
// its celebration effects; hiding it (its button) moves the game on to the next level.
//
// The panel's button is bound to Hide here, when the panel is created (its first Show,
// since the panel starts inactive), and is interactable exactly from Show to Hide, so a
// second click during the fade-out cannot skip a level.
//
// Designer fields:
//   fadeTime     seconds of the fades (CanvasGroupUI)
//   effects      particle systems played at each Show, in list order (missing ones skipped)
//   button       the panel's button
//   _coinsAdded  shows the coins of the level just won
#pragma once

#include <vector>

#include "engine/event.h"
#include "engine/particles.h"
#include "engine/tracked.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "ui/canvas_group_ui.h"

class WinUI : public CanvasGroupUI {
  BR_COMPONENT(WinUI)

 public:
  std::vector<eng::Ref<eng::ParticleSystem>> effects;  // designer
  eng::Ref<eng::ui::Button> button;                    // designer
  eng::Ref<eng::ui::Text> _coinsAdded;                 // designer
  static void DescribeFields(eng::Fields<WinUI>& f) {
    f.Add<&WinUI::fadeTime>("fadeTime")
        .Add<&WinUI::effects>("effects")
        .Add<&WinUI::button>("button")
        .Add<&WinUI::_coinsAdded>("_coinsAdded");
  }

  // In this order: the fade in; the button interactable; the level's coin count (the
  // player's coin manager, 0 without one) written to _coinsAdded and logged as
  // "WIN UI<count>"; then every effect played.
  void Show() override;
  // The fade out; the button non-interactable; then GameC's NextLevel, in the same call.
  void Hide() override;

 protected:
  void OnCreate() override;

 private:
  // The button may outlive the panel; a click must not reach a panel that is gone.
  eng::Connection click_;
};
