// The only thing that changes the rig's speed, and the rig's turns towards a target.
//
// Every speed change is a float tween of the path follower's `Speed` (the same tween in all
// four speed operations): from the speed read at the tween's first update, not at the call,
// to the operation's end value over its duration, eased by the designer's `curve`. Tweens
// are never stopped or replaced by later ones; while several overlap they all write, in the
// order they were made, so the newest one's value stands each frame, and an older one that
// outlives a newer one takes over again. Reading the start late is what makes a stop
// requested before the follower is known work, and what lets a battle stop halt the rig on
// the spot (player.h).
//
// A turn is a stepped routine on this component, one step per frame, the first inside the
// starting call. Its first step samples the target's and the rig's world positions and aims
// `to` along the line between them with world up; later movement of either does not re-aim
// it. Each step adds frame time / duration to the progress and sets the whole world rotation
// (yaw, pitch and roll) to the shorter-arc normalised blend from `from` to `to`. The first
// step that finds the progress at 1 calls the completion, one frame after the step that
// reached `to`. Turns do not exclude each other: two at once both write every frame. A turn
// ends without its completion when this component's object is destroyed or deactivated.
//
// The follower is taken from the scene's Player before the first frame (not designer-set).
// The speed tweens are owned by this component: they end silently with it, and the rig's
// level binding kills them through it.
//
// Designer fields:
//   _slowSpeed  the cruising speed of Accelerate (default 20)
//   _jumpSpeed  the speed of Jump (default 30)
//   curve       the ease of every speed tween, read over its own time span; without keys
//               the tween system's default ease
#pragma once

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/curve.h"
#include "engine/delegate.h"
#include "engine/routine.h"
#include "engine/tracked.h"
#include "runner/path_follower.h"

class MovementController : public eng::Component {
  BR_COMPONENT(MovementController)

 public:
  float _slowSpeed = 20.f;    // designer
  float _jumpSpeed = 30.f;    // designer
  eng::AnimationCurve curve;  // designer

  static void DescribeFields(eng::Fields<MovementController>& f) {
    f.Add<&MovementController::_slowSpeed>("_slowSpeed")
        .Add<&MovementController::_jumpSpeed>("_jumpSpeed")
        .Add<&MovementController::curve>("curve");
  }

  // Tweens the speed to `_slowSpeed` over `duration`.
  void Accelerate(float duration);
  // Switches the camera's walking state on (Player's camera controller), then tweens the
  // speed to `speed` over `duration`.
  void AccelerateToSpeed(float duration, float speed);
  // Tweens the speed to 0 over `duration`; with 0 the speed is exactly 0 at the next tween
  // update, never inside this call.
  void Stop(float duration);
  // Tweens the speed to `_jumpSpeed` over `duration`. Only a speed change: the rig's height
  // always comes from the path.
  void Jump(float duration);
  // Starts a turn towards `objectLookAt` over `rotationDuration` seconds, with no completion.
  void LookAtObject(eng::Transform* objectLookAt, float rotationDuration);
  // Stop(0.1), then a turn towards `objectLookAt` over `rotationDuration`, whose completion
  // calls AccelerateToSpeed(accelerateDuration, speed). With a turn shorter than 0.1 s the
  // acceleration is made while the stop still runs, and wins because it is newer.
  void LookAtObjectThanMove(eng::Transform* objectLookAt, float rotationDuration,
                            float accelerateDuration, float speed);

  // The follower whose speed the tweens drive, or null before it is known.
  PathFollower* Follower() const { return _pathFollower.get(); }

 protected:
  void OnFirstFrame() override;

 private:
  // The turn as a routine, not started. `rotationSpeed` is the turn's duration in seconds
  // (0 or less turns at the first step). A target gone by the first step leaves the
  // rotation as it is, and the completion still comes, so a rig waiting on it rides on.
  eng::Routine LookAtTarget(eng::TransformRef target, float rotationSpeed,
                            eng::Delegate<void()> onComplete);
  void TweenSpeed(float speed, float duration);
  // The tweens' getter and setter. A tween that first updates before the first frame (a rig
  // copied in mid-frame) takes the follower from Player itself.
  float ReadSpeed();
  void WriteSpeed(float speed);
  PathFollower* ResolveFollower();
  void TakeFollower();

  eng::Ref<PathFollower> _pathFollower;
};
