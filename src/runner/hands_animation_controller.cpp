#include "runner/hands_animation_controller.h"

#include "engine/log.h"

eng::Animator* HandsAnimationController::Hand() {
  eng::Animator* hand = _rightHandAnimator.get();
  // A missing hand shows only as a finger that never moves: say so, but not at every touch.
  if (!hand && !warned_) {
    warned_ = true;
    eng::log::Warning("HandsAnimationController on '" + name() + "' has no right hand Animator",
                      {&sceneObject(), this});
  }
  return hand;
}

void HandsAnimationController::RightHandFingerIn() {
  if (eng::Animator* a = Hand()) a->SetTrigger(hashInTouch);
}

void HandsAnimationController::RightHandFingerOut() {
  if (eng::Animator* a = Hand()) a->SetTrigger(hashInDetouch);
}
