#include "runner/pointing_hand.h"

#include "engine/camera.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "runner/hands_animation_controller.h"

namespace {

// The shortest turn that takes direction `from` to direction `to`. The two are the camera's
// view of the fingertip at rest and now, never opposite.
eng::Quat TurnBetween(eng::Vec3 from, eng::Vec3 to) {
  const float lengths = glm::length(from) * glm::length(to);
  if (!(lengths > 0.f)) return eng::kQuatIdentity;
  const float cosine = glm::dot(from, to) / lengths;
  if (cosine > 0.999999f) return eng::kQuatIdentity;
  const eng::Vec3 axis = glm::cross(from, to) / lengths;
  return glm::normalize(eng::Quat{1.f + cosine, axis.x, axis.y, axis.z});
}

}  // namespace

void PointingHand::OnCreate() {
  if (eng::Transform* finger = _finger.get()) {
    restPosition_ = finger->localPosition();
    restRotation_ = finger->localRotation();
  }
  last_ = restPosition_;
}

bool PointingHand::AtRest() const {
  const eng::Transform* finger = _finger.get();
  return !finger || finger->localPosition() == restPosition_;
}

void PointingHand::Face(eng::Transform& finger) const {
  const eng::Camera* camera = eng::Camera::main();
  const eng::Transform* hand = finger.parent();
  if (!camera || !hand) return;
  // At rest the turn is none: leave the transform alone rather than touch it every frame.
  if (finger.localPosition() == restPosition_) {
    if (finger.localRotation() != restRotation_) finger.SetLocalRotation(restRotation_);
    return;
  }
  const eng::Vec3 eye = hand->InverseTransformPoint(camera->transform().position());
  finger.SetLocalRotation(TurnBetween(restPosition_ - eye, finger.localPosition() - eye) *
                          restRotation_);
}

void PointingHand::OnFrame() {
  eng::Transform* finger = _finger.get();
  if (!finger) return;
  // Frame step 4: this frame's physics steps, and with them the touches' moves, are done;
  // the hand's clips pose the model's child after this, at step 7.
  const eng::Vec3 at = finger->localPosition();
  Face(*finger);
  if (at != last_) {
    last_ = at;
    still_ = 0.f;
    sent_ = false;
    return;
  }
  if (sent_ || at == restPosition_) return;
  still_ += world().deltaTime();
  if (still_ < _restDelay) return;
  sent_ = true;
  if (HandsAnimationController* hands = _hands.get()) hands->RightHandFingerOut();
  // The release clip puts the model back at step 7 of this frame: face it as at rest now.
  finger->SetLocalRotation(restRotation_);
}
