/*
 * Coordinates the rig's movement controller, camera and path follower through battles and level
 * changes. A battle event stops the ride and may turn the rig; the event for a cleared stage
 * starts it again, at once or after a wait and a turn. Level events switch the capsule off during
 * loading, then clear leftover motion and put the rig on the new road. The helpers are tested for
 * null before use, so a rig lacking one still drives the others.
 */
#include "runner/player.h"

#include "core/event_aggregator.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "game/levels_controller.h"

namespace {
using BattleEntered = GameEvents::BattleTriggerEnteredEvent;
using StageCleared = GameEvents::AllEnemiesOnCurrentBattleStageDead;
using LevelHandler = eng::Delegate<void()>;

// The fixed parts of a move-on after a turn: acceleration time and cruising speed.
constexpr float kMoveOnAccelDuration = 3.f;
// Passed as an explicit speed, so a move-on after a turn does not use the controller's _slowSpeed.
constexpr float kMoveOnSpeed = 10.f;
// A move-on without a turn accelerates to the controller's _slowSpeed over this time.
constexpr float kMoveOnDirectAccelDuration = 2.f;
}  // namespace

void Player::OnCreate() {
  if (eng::Material* material = _material.get()) {
    material->textures["_BaseMap"] = _popitTexture;
    material->textures["_ShadowBaseMap"] = _popitShadowTexture;
  }
  stageCleared_ = EventAggregator::Connect<StageCleared>(
      EventAggregator::Callback<StageCleared>::Bind<
          &Player::AllEnemiesOnCurrentBattleStageDeadHandler>(this));
  battleEntered_ = EventAggregator::Connect<BattleEntered>(
      EventAggregator::Callback<BattleEntered>::Bind<&Player::BattleTriggerEnteredEventHandler>(
          this));
  _capsuleCollider = GetComponent<eng::CapsuleCollider>();
  // The follower can begin with a non-zero speed (its default is 5), so a zero-length tween brings
  // the rig to rest.
  if (::MovementController* movement = _movementController.get()) movement->Stop(0.f);
  if (::CameraAnimationController* camera = _cameraAnimationController.get()) camera->Stop();
}

void Player::OnFirstFrame() {
  // LevelsController registers itself when created; by the first frame it has.
  if (LevelsController* levels = LevelsController::Instance()) {
    levelLoadingStart_ = levels->OnLevelLoadingStart.Connect(
        LevelHandler::Bind<&Player::LevelLoadingStartHandler>(this));
    levelLoaded_ =
        levels->OnLevelLoaded.Connect(LevelHandler::Bind<&Player::LevelLoadedHandler>(this));
  }
}

// ---- Battles --------------------------------------------------------------------------

void Player::BattleTriggerEnteredEventHandler(eng::Component*, const BattleEntered& eventData) {
  StopToBattle(eventData.StopDuration, eventData.RotationDuration, eventData.ObjectToLook);
  // After the stop tween is made: that tween reads this 0 as its start.
  if (::PathFollower* follower = _pathFollower.get()) follower->SetSpeed(0.f);
}

void Player::StopToBattle(float stopDuration, float rotationDuration,
                          eng::Transform* objectLookAt) {
  if (::MovementController* movement = _movementController.get()) {
    // This turn has no completion that accelerates, so the rig stays stopped after it until the
    // stage is cleared.
    if (objectLookAt) movement->LookAtObject(objectLookAt, rotationDuration);
    movement->Stop(stopDuration);
  }
  if (::CameraAnimationController* camera = _cameraAnimationController.get()) camera->Stop();
}

// With a target, a wait of 2 s and a turn of 1 s, the rig starts to accelerate about 3 s after the
// event, towards speed 10 over 3 s. Without a target the event's wait and rotation times are not
// used: the rig accelerates at once.
void Player::AllEnemiesOnCurrentBattleStageDeadHandler(eng::Component*,
                                                       const StageCleared& eventData) {
  if (eventData.ObjectToLook) {
    StartRoutine(WaitTimeThenMove(eventData.ObjectToLook, eventData.RotationDuration,
                                  kMoveOnAccelDuration, eventData.WaitTimeBeforeMove));
  } else {
    MoveOn();
  }
}

void Player::MoveOn() {
  if (::MovementController* movement = _movementController.get()) {
    movement->Accelerate(kMoveOnDirectAccelDuration);
  }
  // Accelerate() leaves the camera alone, so the walk is switched on here. On the route with a
  // turn, AccelerateToSpeed() does it when the turn ends.
  if (::CameraAnimationController* camera = _cameraAnimationController.get()) camera->Walk();
}

// The arguments are taken by value because this coroutine outlives the handler and its event
// reference. If the target is gone after the wait, the turn keeps the current rotation and the
// acceleration still follows.
eng::Routine Player::WaitTimeThenMove(eng::TransformRef objectToLook, float rotationDuration,
                                      float accelDuration, float waitTime) {
  co_await eng::WaitSeconds{waitTime};
  co_await StartRoutine(MoveAfterWait(objectToLook, rotationDuration, accelDuration));
}

// Ends one frame after starting the turn, without waiting for it. The turn is a routine of the
// movement controller, so stopping this component's routines does not end it.
eng::Routine Player::MoveAfterWait(eng::TransformRef objectToLook, float rotationDuration,
                                   float accelDuration) {
  if (::MovementController* movement = _movementController.get()) {
    movement->LookAtObjectThanMove(objectToLook.get(), rotationDuration, accelDuration,
                                   kMoveOnSpeed);
  }
  co_await eng::NextFrame{};
}

// ---- Levels ---------------------------------------------------------------------------

void Player::LevelLoadingStartHandler() {
  // The capsule is off from here until BindToLevel() has placed the rig on the new level's road.
  if (eng::CapsuleCollider* capsule = _capsuleCollider.get()) capsule->SetEnabled(false);
}

void Player::LevelLoadedHandler() {
  BindToLevel(world().FindFirst<LevelPath>());
}

// The order matters: pending routines and tweens end first, then the speed and place are set, and
// the capsule comes on last. Work left from the previous level could otherwise overwrite the new
// state.
void Player::BindToLevel(const LevelPath* level) {
  eng::TweenSystem& tweens = world().tweens();
  // A WaitTimeThenMove() still waiting would otherwise set the rig moving in the new level.
  StopAllRoutines();
  ::MovementController* movement = _movementController.get();
  if (movement) {
    // An unfinished turn would keep writing the rotation, and its completion could start a new
    // acceleration.
    movement->StopAllRoutines();
    // A surviving speed tween would write over the 0 set below at its next update.
    tweens.KillTarget(*movement);
  }
  tweens.KillTarget(sceneObject());

  eng::BezierPath* path = level ? level->Path() : nullptr;
  if (!path) {
    eng::log::Warning(level ? "The level's LevelPath has no BezierPath: the rig stands"
                            : "The level has no LevelPath: the rig stands",
                      {&sceneObject(), this});
  }
  if (::PathFollower* follower = _pathFollower.get()) {
    follower->SetSpeed(0.f);
    if (path) {
      follower->Follow(path, level->startDistance, level->end);
      // Follow() sets only the position, so the heading at the start distance is set separately.
      follower->transform().SetRotation(path->RotationAtDistance(level->startDistance, level->end));
    } else {
      // Clears the path of the previous level, so OnFrame() neither moves the rig nor adds
      // distance; the end rule is kept.
      follower->Follow(nullptr, 0.f, follower->end);
    }
  }
  if (::CameraAnimationController* camera = _cameraAnimationController.get()) camera->Stop();

  if (eng::CapsuleCollider* capsule = _capsuleCollider.get()) {
    // Switching off first makes the next call a real change from off to on, even if the capsule
    // was still enabled.
    capsule->SetEnabled(false);
    capsule->SetEnabled(true);
  }
}
