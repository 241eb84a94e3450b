// The right hand as the player's own pointing hand. Its finger model (the Player's Finger:
// a hand with the index finger out, the fingertip at the model's origin) is what the touch
// ray casting puts on the touched point; this component, on the right hand beside its
// Animator and HandsAnimationController, makes the rest of the reach look right:
//   - Facing: every frame, once the touches of the frame have moved the model, it turns the
//     model about its fingertip so that the camera sees it as it sees the hand at rest,
//     only moved out to the touch: a hand reaching up for a high touch, across for one on
//     the left. At rest the turn is none, and the model keeps its rest rotation.
//   - Coming home: once a touch has left the model away from its rest pose and nothing has
//     moved it for _restDelay seconds (a finger lifted, or held still), it calls
//     RightHandFingerOut. "Detouch" plays the hand's release clip, which must end with the
//     model on its rest pose. A finger that keeps moving on the glass keeps the hand out.
// The rest pose is the model's local position and rotation when this component is created.
// The hand's clips animate a child of the model (its poke and idle sway), so they add to
// the facing rather than overwrite it.
//
// Designer fields:
//   _hands      the hands controller whose RightHandFingerOut it calls
//   _finger     the finger model, a child of the right hand
//   _restDelay  seconds the model stays where a touch left it (0.25); at least the touch
//               clip's length, so that a poke plays out before the hand goes back
#pragma once

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/math.h"
#include "engine/tracked.h"

class HandsAnimationController;

class PointingHand : public eng::Component {
  BR_COMPONENT(PointingHand)

 public:
  eng::Ref<HandsAnimationController> _hands;  // designer
  eng::TransformRef _finger;                  // designer
  float _restDelay = 0.25f;                   // designer, seconds
  static void DescribeFields(eng::Fields<PointingHand>& f) {
    f.Add<&PointingHand::_hands>("_hands")
        .Add<&PointingHand::_finger>("_finger")
        .Add<&PointingHand::_restDelay>("_restDelay");
  }

  // The finger model's local position at rest.
  eng::Vec3 RestPosition() const { return restPosition_; }
  // Whether the finger model is at its rest position now (true without a model).
  bool AtRest() const;

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  void Face(eng::Transform& finger) const;

  eng::Vec3 restPosition_{0.f};
  eng::Quat restRotation_{eng::kQuatIdentity};
  eng::Vec3 last_{0.f};  // where the model was at the last frame
  float still_ = 0.f;    // seconds it has not moved, away from rest
  bool sent_ = false;    // RightHandFingerOut called since it last moved
};
