// The base of tutorial items: something shown to teach the player, played by itself or by
// the tutorial controller. Only derived items exist in a scene.
#pragma once

#include "core/extensions.h"
#include "engine/component.h"
#include "engine/scene_object.h"

namespace Morvek::UI {

class TutorialItem : public eng::Component {
 public:
  // Shows the item: activates its own scene object.
  virtual void Play();

 protected:
  TutorialItem() = default;
};

}  // namespace Morvek::UI
