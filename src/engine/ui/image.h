// A UI image: a sprite tinted by a colour, optionally drawn only in part (fillAmount) for
// progress bars and radial timers. With raycastTarget set it catches the pointer over its
// rectangle (event_system.h).
#pragma once

#include <string>

#include "engine/graphic.h"

namespace eng::ui {

class Image : public Graphic {
  BR_COMPONENT(Image)

 public:
  std::string sprite;      // designer: sprite path under the assets folder; empty = plain
  float fillAmount = 1.f;  // designer: 0..1, the part of the image drawn
  static void DescribeFields(Fields<Image>& f);
};

}  // namespace eng::ui
