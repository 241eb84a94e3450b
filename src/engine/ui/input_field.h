// A single-line text input. The frontends type into `text`; components read it.
#pragma once

#include <string>

#include "engine/component.h"

namespace eng::ui {

class InputField : public Component {
  BR_COMPONENT(InputField)

 public:
  std::string text;  // designer: the initial text
  static void DescribeFields(Fields<InputField>& f);
};

}  // namespace eng::ui
