// A clickable button. Clicks reach the handlers only while the button is interactable
// and active; pointer delivery from the event system comes with the full UI model.
#pragma once

#include "engine/component.h"
#include "engine/event.h"

namespace eng::ui {

class Button : public Component {
  BR_COMPONENT(Button)

 public:
  bool interactable = true;  // designer
  static void DescribeFields(Fields<Button>& f);

  // Handlers in the order they were added; removal by (object, handler).
  Event<> onClick;

  // A click on the button (the event system, or a test standing in for the player).
  // Returns whether the handlers ran.
  bool Click();
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
};

}  // namespace eng::ui
