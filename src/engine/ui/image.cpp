/*
 * Lists the image's designer fields by name, including the colour and raycast flag inherited from
 * Graphic.
 */
#include "engine/ui/image.h"

#include "engine/component_type.h"

namespace eng::ui {

void Image::DescribeFields(Fields<Image>& f) {
  f.Add<&Image::sprite>("sprite")
      .Add<&Image::color_>("color")
      .Add<&Image::fillAmount>("fillAmount")
      .Add<&Image::raycastTarget>("raycastTarget");
}

}  // namespace eng::ui
