// The player rig: the first-person camera with two animated hands and a pointing finger that
// rides the level's path. It is the scene's single player (`Player::Instance()`), and other
// components reach the rig's parts through it. It reacts to the two battle events of the
// event hub: a battle trigger halts the ride and turns the view towards the battle; a
// cleared stage sends the rig on, first turning it when the stage names a target. Nothing
// else starts the ride: the rig stands at every level start until a stage is cleared.
//
// When created, in this order: the material gets the two pop-it textures ("_BaseMap", then
// "_ShadowBaseMap"; a shared asset, so everything drawn with it changes), the handlers join
// the hub (AllEnemiesOnCurrentBattleStageDead, then BattleTriggerEnteredEvent), the capsule
// collider on the rig's own object is taken, the movement controller gets Stop(0) and the
// camera Stop(). The camera controller takes its Animator earlier in the same batch (its
// creation order), so the Stop reaches it.
//
// Battle stop, inside the trigger's contact: a turn towards ObjectToLook over
// RotationDuration (when there is one), Stop(StopDuration), the camera's Stop, and then the
// follower's speed is set to 0 at once. The stop tween reads its start only at its first
// update, so it runs from 0 to 0 and the rig advances no further after the contact, however
// long StopDuration is. An older speed tween still running (the last move-on's
// acceleration) writes before it in that update; then the stop starts from the speed just
// written and slows the rig over StopDuration, and if the stop ends first the older tween
// goes on.
//
// Moving on: with ObjectToLook, a routine on this component waits WaitTimeBeforeMove (0
// still waits for the next frame), then LookAtObjectThanMove(target, RotationDuration, 3,
// 10): a 0.1 s stop, the turn, and only when it completes the camera walks and the speed
// goes to 10 over 3 s. Without one, at once: Accelerate(2) (to the controller's _slowSpeed)
// and the camera walks. Destroying or deactivating the rig cancels a waiting move.
//
// The rig on each level (BindToLevel). The rig lives in the main scene for the whole run;
// each level scene brings its own road, a BezierPath with a LevelPath marker. When a level
// begins to load (LevelsController's OnLevelLoadingStart) the rig's capsule leaves the
// physics, so nothing of the old level or of the level half-loaded can be touched. Once it
// has loaded (OnLevelLoaded), at every start and restart, the rig binds to the level's road
// and starts afresh. Both subscriptions are made before the first frame.
//
// Designer fields:
//   _material, _popitTexture, _popitShadowTexture  the pop-it textures (texture paths) put
//                               into the material; without a material nothing is touched
//   _finger                     the pointing finger; the touch ray casting moves it
//   _pathFollower, _movementController, _cameraAnimationController, _handsAnimationController
//                               the rig's parts (missing ones make their calls do nothing)
//   _coinsManager               the rig's PlayerCoinsManager, held for the win panel
// Not designer-set: the capsule collider, taken at creation.
#pragma once

#include <string>

#include "core/game_events.h"
#include "core/singleton.h"
#include "engine/assets.h"
#include "engine/collider.h"
#include "engine/component_type.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/tracked.h"
#include "runner/camera_animation_controller.h"
#include "runner/hands_animation_controller.h"
#include "runner/level_path.h"
#include "runner/movement_controller.h"
#include "runner/path_follower.h"

class PlayerCoinsManager;

class Player : public Singleton<Player> {
  BR_COMPONENT(Player)

 public:
  eng::AssetRef<eng::Material> _material;                            // designer
  std::string _popitTexture;                                         // designer
  std::string _popitShadowTexture;                                   // designer
  eng::TransformRef _finger;                                         // designer
  eng::Ref<::PathFollower> _pathFollower;                            // designer
  eng::Ref<::MovementController> _movementController;                // designer
  eng::Ref<::CameraAnimationController> _cameraAnimationController;  // designer
  eng::Ref<::HandsAnimationController> _handsAnimationController;    // designer
  // The rig's PlayerCoinsManager; only held and handed out (to the win panel).
  eng::Ref<eng::Component> _coinsManager;  // designer

  static void DescribeFields(eng::Fields<Player>& f) {
    f.Add<&Player::_material>("_material")
        .Add<&Player::_popitTexture>("_popitTexture")
        .Add<&Player::_popitShadowTexture>("_popitShadowTexture")
        .Add<&Player::_finger>("_finger")
        .Add<&Player::_pathFollower>("_pathFollower")
        .Add<&Player::_movementController>("_movementController")
        .Add<&Player::_cameraAnimationController>("_cameraAnimationController")
        .Add<&Player::_handsAnimationController>("_handsAnimationController")
        .Add<&Player::_coinsManager>("_coinsManager");
  }

  // The parts of the rig, or null when missing. The capsule is what enters trigger volumes;
  // triggers recognise the rig by this component on the capsule's object.
  eng::CapsuleCollider* CapsuleCollider() const { return _capsuleCollider.get(); }
  eng::Transform* Finger() const { return _finger.get(); }
  ::CameraAnimationController* CameraAnimationController() const {
    return _cameraAnimationController.get();
  }
  ::HandsAnimationController* HandsAnimationController() const {
    return _handsAnimationController.get();
  }
  ::PathFollower* PathFollower() const { return _pathFollower.get(); }
  ::MovementController* MovementController() const { return _movementController.get(); }
  // The rig's coin manager, or null. A template so that only its callers, who know the
  // manager's type, need its header.
  template <class T = PlayerCoinsManager>
  T* CoinsManager() const {
    return dynamic_cast<T*>(_coinsManager.get());
  }

  // Puts the rig at the start of a level's road, as if it had never ridden before:
  //   1. what the old level left running on the rig ends: the routines of this component
  //      (a waiting move-on) and of the movement controller (its turns), the speed tweens
  //      (owned by the movement controller) and every tween of the rig's transform (a view
  //      change);
  //   2. the follower rides `level`'s path from its startDistance under its end rule, at
  //      speed 0, and the rig stands on that point now, facing along the path there;
  //   3. the camera stops walking;
  //   4. the capsule is taken out of the physics and put back, so that the first physics
  //      step after this call reports whatever encloses the start point (the level's first
  //      battle trigger) once, as a fresh contact.
  // A null level (or one without a path) logs a warning; the rig still resets and stands.
  void BindToLevel(const LevelPath* level);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void BattleTriggerEnteredEventHandler(eng::Component* sender,
                                        const GameEvents::BattleTriggerEnteredEvent& eventData);
  void AllEnemiesOnCurrentBattleStageDeadHandler(
      eng::Component* sender, const GameEvents::AllEnemiesOnCurrentBattleStageDead& eventData);
  void StopToBattle(float stopDuration, float rotationDuration, eng::Transform* objectLookAt);
  void MoveOn();
  eng::Routine WaitTimeThenMove(eng::TransformRef objectToLook, float rotationDuration,
                                float accelDuration, float waitTime);
  eng::Routine MoveAfterWait(eng::TransformRef objectToLook, float rotationDuration,
                             float accelDuration);
  // LevelsController's events: the capsule leaves the physics at a load's start; the rig
  // binds to the first LevelPath of the loaded scenes once the level is ready.
  void LevelLoadingStartHandler();
  void LevelLoadedHandler();

  eng::Ref<eng::CapsuleCollider> _capsuleCollider;
  // Undone when the rig goes, so a destroyed rig hears nothing more.
  eng::Connection stageCleared_;
  eng::Connection battleEntered_;
  eng::Connection levelLoadingStart_;
  eng::Connection levelLoaded_;
};
