// A fading panel: shows by fading its canvas group in and hides by fading it out, then
// deactivating its scene object. The result panels (WinUI, LoseUI) build on it.
//
// Each fade starts from the group's current alpha after stopping every routine of this
// component, so a Show during a Hide (or the reverse) turns the fade around smoothly, and
// a stopped Hide never deactivates the panel. Only the alpha and the object's active flag
// change: the group's interactable and raycast flags stay as the layout set them, which is
// why a hidden panel must end inactive (a group at alpha 0 still catches the pointer).
//
// The scene object must also carry a CanvasGroup; it is taken when the component is created.
// Without one the panel still times its fades and deactivates, but nothing fades.
//
// Designer fields:
//   fadeTime   seconds of each fade in and out (0: the alpha jumps within the call)
#pragma once

#include "engine/component.h"
#include "engine/tracked.h"
#include "engine/ui/canvas_group.h"

class CanvasGroupUI : public eng::Component {
  BR_COMPONENT(CanvasGroupUI)

 public:
  float fadeTime = 0.2f;  // designer
  static void DescribeFields(eng::Fields<CanvasGroupUI>& f) {
    f.Add<&CanvasGroupUI::fadeTime>("fadeTime");
  }

  // Activates the panel, then fades its group from the current alpha to 1 over fadeTime.
  virtual void Show();
  // Fades its group from the current alpha to 0 over fadeTime, then deactivates the panel.
  virtual void Hide();

  // The faded group, or null before creation or without one.
  eng::ui::CanvasGroup* CanvasGroup() const { return canvasGroup.get(); }

 protected:
  void OnCreate() override;

  eng::Ref<eng::ui::CanvasGroup> canvasGroup;

 private:
  void WriteAlpha(float alpha);
  void Deactivate();
  float CurrentAlpha() const;
};
