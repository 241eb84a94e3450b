// The base of everything on screen that has a colour (UI images and texts). Fades and
// tints work on this interface without knowing what draws it.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace eng {

class Graphic : public Component {
 public:
  const Color& color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }

  static void DescribeColor(std::vector<FieldInfo>&);

  // Designer: whether the UI pointer can hit it (ui/event_system.h). Decorations turn it
  // off so that they do not swallow touches meant for what lies beneath.
  bool raycastTarget = true;

 protected:
  Color color_{};
};

}  // namespace eng
