/*
 * Turns each call into one parameter change on the Animator that OnCreate looked up, so calls made
 * before creation have no effect.
 */
#include "runner/camera_animation_controller.h"

#include "engine/log.h"

void CameraAnimationController::OnCreate() {
  // Looked up only here: an Animator added to the object later is not picked up, and the calls
  // stay without effect.
  _animator = GetComponent<eng::Animator>();
  if (!_animator) {
    eng::log::Warning("CameraAnimationController on '" + name() + "' has no Animator to drive",
                      {&sceneObject(), this});
  }
}

void CameraAnimationController::Walk() {
  if (eng::Animator* a = _animator.get()) a->SetBool(hashInWalk, true);
}

void CameraAnimationController::Stop() {
  if (eng::Animator* a = _animator.get()) a->SetBool(hashInWalk, false);
}

void CameraAnimationController::Jump() {
  if (eng::Animator* a = _animator.get()) a->SetTrigger(hashInJump);
}

void CameraAnimationController::Land() {
  if (eng::Animator* a = _animator.get()) a->SetTrigger(hashInLand);
}

void CameraAnimationController::RecieveDamage() {
  if (eng::Animator* a = _animator.get()) a->SetTrigger(hashInAttack);
}
