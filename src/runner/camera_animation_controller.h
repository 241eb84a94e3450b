// The camera's animation: its walking sway while the rig rides, and its jump, landing and
// hit reactions. The clips and the state machine are the camera's Animator asset
// (animation/camera.animator.json); this component only sets the machine's parameters:
//
//   "Walk"    bool     Walk() sets it, Stop() clears it; the camera's only lasting state
//   "Jump"    trigger  Jump()
//   "Land"    trigger  Land()
//   "Attack"  trigger  RecieveDamage()
//
// Triggers stay set until a transition of the asset uses them, so a reaction fired between
// two frames plays at the next animation step.
//
// The Animator is taken from the component's own object when the component is created.
// kCreationOrder runs that before the ordinary components of the same batch, because the
// rig calls Stop() from its own created hook.
#pragma once

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/tracked.h"

class CameraAnimationController : public eng::Component {
  BR_COMPONENT(CameraAnimationController)

 public:
  static constexpr int kCreationOrder = -50;

  static inline const int hashInWalk = eng::Animator::StringToHash("Walk");
  static inline const int hashInJump = eng::Animator::StringToHash("Jump");
  static inline const int hashInLand = eng::Animator::StringToHash("Land");
  static inline const int hashInAttack = eng::Animator::StringToHash("Attack");

  // "Walk" <- true: the rig rides. Repeated calls are harmless; the last value counts.
  void Walk();
  // "Walk" <- false: the rig stands.
  void Stop();
  // Fires "Jump".
  void Jump();
  // Fires "Land".
  void Land();
  // Fires "Attack": an enemy's attack reached the player.
  void RecieveDamage();

 protected:
  void OnCreate() override;

 private:
  // Without an Animator on the object (a warning at creation) the calls do nothing.
  eng::Ref<eng::Animator> _animator;
};
