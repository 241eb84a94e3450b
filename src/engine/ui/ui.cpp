/*
 * Lists button and input field members under string names, and turns accepted clicks into an
 * event.
 */
#include "engine/component_type.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"

namespace eng::ui {

void Button::DescribeFields(Fields<Button>& f) {
  f.Add<&Button::interactable>("interactable");
}

bool Button::Click() {
  // A refused click returns false before anything is raised; true says only that the event was
  // raised, not that anyone listened.
  if (!IsInteractable()) return false;
  onClick.Raise();
  return true;
}

void InputField::DescribeFields(Fields<InputField>& f) {
  f.Add<&InputField::text>("text");
}

}  // namespace eng::ui
