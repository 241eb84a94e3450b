// The lose panel: shown when a level is lost; hiding it (its button) restarts the level.
//
// The panel's button is bound to Hide when the panel is created (its first Show, since the
// panel starts inactive), and is interactable exactly from Show to Hide, so a second click
// during the fade-out cannot restart twice.
//
// Designer fields:
//   fadeTime   seconds of the fades (CanvasGroupUI)
//   button     the panel's button
#pragma once

#include "engine/event.h"
#include "engine/tracked.h"
#include "engine/ui/button.h"
#include "ui/canvas_group_ui.h"

class LoseUI : public CanvasGroupUI {
  BR_COMPONENT(LoseUI)

 public:
  eng::Ref<eng::ui::Button> button;  // designer
  static void DescribeFields(eng::Fields<LoseUI>& f) {
    f.Add<&LoseUI::fadeTime>("fadeTime").Add<&LoseUI::button>("button");
  }

  // The fade in, then the button interactable.
  void Show() override;
  // The fade out; the button non-interactable; then GameC's RestartLevel, in the same call.
  void Hide() override;

 protected:
  void OnCreate() override;

 private:
  // The button may outlive the panel; a click must not reach a panel that is gone.
  eng::Connection click_;
};
