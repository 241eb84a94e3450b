// A trigger volume on the path that turns the rig to face a point while it rides on: on the
// entry of a collider whose object carries a Player, a look-at tween turns that rig's
// transform (its whole world rotation, world up, the tween system's default out-quadratic
// ease) towards where `_objectLookAt` is now, over `_rotateDuration`; the speed is not
// touched. The trigger's object is then destroyed (at the end of the frame); the tween goes
// on. With a duration of 0 the rig faces the point at the next tween update.
//
// Designer fields:
//   _objectLookAt    the point to face; without one the trigger only removes itself
//   _rotateDuration  seconds of the turn (default 0)
#pragma once

#include "engine/component.h"
#include "engine/component_type.h"

class ViewChangeTrigger : public eng::Component {
  BR_COMPONENT(ViewChangeTrigger)

 public:
  eng::TransformRef _objectLookAt;  // designer
  float _rotateDuration = 0.f;      // designer

  static void DescribeFields(eng::Fields<ViewChangeTrigger>& f) {
    f.Add<&ViewChangeTrigger::_objectLookAt>("_objectLookAt")
        .Add<&ViewChangeTrigger::_rotateDuration>("_rotateDuration");
  }

 protected:
  void OnTriggerEnter(eng::Collider& other) override;
};
