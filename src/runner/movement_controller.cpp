/*
 * Drives the rig's speed through tweens and its rotation through a frame-stepped routine. The
 * public speed operations end in TweenSpeed(), which reads and writes through the path follower.
 * The follower is looked up again while it is unknown. The two halves meet in
 * LookAtObjectThanMove(), where the end of the turn starts the acceleration.
 */
#include "runner/movement_controller.h"

#include "engine/math.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "runner/camera_animation_controller.h"
#include "runner/player.h"

namespace {
using SpeedGetter = eng::Delegate<float()>;
using SpeedSetter = eng::Delegate<void(float)>;
}  // namespace

void MovementController::OnFirstFrame() {
  TakeFollower();
}

void MovementController::TakeFollower() {
  if (Player* player = Player::Instance()) _pathFollower = player->PathFollower();
}

PathFollower* MovementController::ResolveFollower() {
  if (!_pathFollower) TakeFollower();
  return _pathFollower.get();
}

// Without a follower the speed reads as 0 and WriteSpeed() drops the value, so a tween can run
// before one exists.
float MovementController::ReadSpeed() {
  const PathFollower* follower = ResolveFollower();
  return follower ? follower->Speed() : 0.f;
}

void MovementController::WriteSpeed(float speed) {
  if (PathFollower* follower = ResolveFollower()) follower->SetSpeed(speed);
}

void MovementController::TweenSpeed(float speed, float duration) {
  eng::TweenOptions options;
  options.curve = &curve;
  options.owner = this;  // the getter and setter reach into this component
  world().tweens().Float(SpeedGetter::Bind<&MovementController::ReadSpeed>(this),
                         SpeedSetter::Bind<&MovementController::WriteSpeed>(this), speed, duration,
                         options);
}

// Changes the speed only; the caller switches the camera's walking state, as Player::MoveOn()
// does.
void MovementController::Accelerate(float duration) {
  TweenSpeed(_slowSpeed, duration);
}

void MovementController::AccelerateToSpeed(float duration, float speed) {
  if (Player* player = Player::Instance()) {
    if (CameraAnimationController* camera = player->CameraAnimationController()) camera->Walk();
  }
  TweenSpeed(speed, duration);
}

void MovementController::Stop(float duration) {
  TweenSpeed(0.f, duration);
}

void MovementController::Jump(float duration) {
  TweenSpeed(_jumpSpeed, duration);
}

void MovementController::LookAtObject(eng::Transform* objectLookAt, float rotationDuration) {
  StartRoutine(LookAtTarget(objectLookAt, rotationDuration, {}));
}

void MovementController::LookAtObjectThanMove(eng::Transform* objectLookAt, float rotationDuration,
                                              float accelerateDuration, float speed) {
  // The stop and the turn start together: with a 1 s turn, the speed tween ends after about 0.1 s
  // and the rig stands for the rest of the turn.
  Stop(0.1f);
  StartRoutine(LookAtTarget(objectLookAt, rotationDuration, [this, accelerateDuration, speed] {
    AccelerateToSpeed(accelerateDuration, speed);
  }));
}

eng::Routine MovementController::LookAtTarget(eng::TransformRef target, float rotationSpeed,
                                              eng::Delegate<void()> onComplete) {
  eng::Transform& self = transform();
  float percent = 0.f;
  const eng::Quat from = self.rotation();
  // Without a target the blend runs from the rotation to itself, so the completion still comes
  // after the full duration.
  eng::Quat to = from;
  if (const eng::Transform* t = target.get()) {
    to = eng::LookRotation(t->position() - self.position(), eng::kVec3Up);
  }
  // With a duration of 1 s and frames of 0.25 s, the steps are 0.25, 0.5, 0.75 and 1; the fifth
  // resume leaves the loop.
  while (percent < 1.f) {
    // A zero duration would make 1 / duration infinite and infinity x a zero frame time NaN.
    percent = rotationSpeed > 0.f ? percent + world().deltaTime() / rotationSpeed : 1.f;
    self.SetRotation(eng::Nlerp(from, to, percent));
    co_await eng::NextFrame{};
  }
  // LookAtObject() passes an empty delegate, hence the test.
  if (onComplete) onComplete();
}
