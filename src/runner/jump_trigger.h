// A trigger volume on the path that gives the rig a burst of speed, with or without a turn
// first, and plays the camera's jump. Only a collider whose object carries a Player sets it
// off; the rig itself is reached through Player::Instance().
//
// On entry a chain of routines starts on this trigger:
//   - with `_lookAt`: LookAtObjectThanMove(_lookAt, _rotationDiration,
//     JumpAccelerationDiration, _jumpSpeed), i.e. a 0.1 s stop, the turn, then the camera
//     walks and the speed goes to this trigger's `_jumpSpeed`; the chain waits
//     `_rotationDiration` seconds and one more frame;
//   - without: Jump(_duration) of the movement controller, a tween to the controller's own
//     `_jumpSpeed` (not this trigger's); the chain waits one frame;
//   - then the camera's Jump() fires and the trigger's object is destroyed (at the end of the
//     frame, ending its routines; the tweens and turns it started on the rig go on).
// So the camera jumps one frame after the speed change without a look target, and
// `_rotationDiration` plus a frame after the contact with one. Until the camera's jump,
// every new entry starts another chain.
//
// Designer fields:
//   _duration                 speed tween time without a look target (default 1 s)
//   _lookAt                   the point to turn to before the jump, or none
//   _rotationDiration         the turn's time and the wait before the camera's jump (1 s)
//   _jumpSpeed                the speed after the turn (default 30)
//   JumpAccelerationDiration  the speed tween time after the turn (default 0.5 s)
#pragma once

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/routine.h"

class JumpTrigger : public eng::Component {
  BR_COMPONENT(JumpTrigger)

 public:
  float _duration = 1.f;                  // designer
  eng::TransformRef _lookAt;              // designer
  float _rotationDiration = 1.f;          // designer
  float _jumpSpeed = 30.f;                // designer
  float JumpAccelerationDiration = 0.5f;  // designer

  static void DescribeFields(eng::Fields<JumpTrigger>& f) {
    f.Add<&JumpTrigger::_duration>("_duration")
        .Add<&JumpTrigger::_lookAt>("_lookAt")
        .Add<&JumpTrigger::_rotationDiration>("_rotationDiration")
        .Add<&JumpTrigger::_jumpSpeed>("_jumpSpeed")
        .Add<&JumpTrigger::JumpAccelerationDiration>("JumpAccelerationDiration");
  }

 protected:
  void OnTriggerEnter(eng::Collider& other) override;

 private:
  eng::Routine JumpChain();
  eng::Routine StopBeforeJump();
  eng::Routine Jump();
};
