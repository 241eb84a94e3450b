// The right hand's animation: its finger goes in when the player touches the screen and
// comes out again. The clips and the state machine are the hand's Animator asset
// (animation/right_hand.animator.json), with the triggers "Touch" and "Detouch"; this
// component only fires them.
//
// Designer field:
//   _rightHandAnimator  the right hand's Animator
//
// Both operations are also named operations (DescribeMethods), so clip events and scene
// bindings can call them; nothing in the game's own logic calls RightHandFingerOut.
#pragma once

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/tracked.h"

class HandsAnimationController : public eng::Component {
  BR_COMPONENT(HandsAnimationController)

 public:
  static inline const int hashInTouch = eng::Animator::StringToHash("Touch");
  static inline const int hashInDetouch = eng::Animator::StringToHash("Detouch");

  eng::Ref<eng::Animator> _rightHandAnimator;  // designer

  static void DescribeFields(eng::Fields<HandsAnimationController>& f) {
    f.Add<&HandsAnimationController::_rightHandAnimator>("_rightHandAnimator");
  }
  static void DescribeMethods(eng::Methods<HandsAnimationController>& m) {
    m.Add<&HandsAnimationController::RightHandFingerIn>("RightHandFingerIn")
        .Add<&HandsAnimationController::RightHandFingerOut>("RightHandFingerOut");
  }

  // Fires "Touch" on the right hand. Without an Animator set, nothing happens but one
  // warning, at the first call.
  void RightHandFingerIn();
  // Fires "Detouch" on the right hand.
  void RightHandFingerOut();

 private:
  eng::Animator* Hand();

  bool warned_ = false;
};
