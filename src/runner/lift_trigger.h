// A trigger volume on the path that raises a platform to the height of another, the one
// the rig stands on. On the entry of a collider whose object carries a Player a routine
// starts on this trigger; each step, one per frame and the first inside the contact:
// with a the world height of `_platformToMove` and b that of `_platformIStand`, it ends if
// a > b, and otherwise sets the moving platform's height to a + (b - a) x min(1, 1.5 x
// frame time), keeping its x and z. The approach is exponential at 1.5 per second and never
// overshoots; once started it keeps the platform at the other's height, following it if it
// moves, until the trigger is destroyed or deactivated. A platform that starts above the
// goal is left alone. The trigger stays, and each new entry starts another routine beside
// the running ones.
//
// Designer fields:
//   _platformIStand  the platform whose height is the goal
//   _platformToMove  the platform that is raised; without either the routine ends at once
#pragma once

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/routine.h"

class LiftTrigger : public eng::Component {
  BR_COMPONENT(LiftTrigger)

 public:
  eng::TransformRef _platformIStand;  // designer
  eng::TransformRef _platformToMove;  // designer

  static void DescribeFields(eng::Fields<LiftTrigger>& f) {
    f.Add<&LiftTrigger::_platformIStand>("_platformIStand")
        .Add<&LiftTrigger::_platformToMove>("_platformToMove");
  }

 protected:
  void OnTriggerEnter(eng::Collider& other) override;

 private:
  eng::Routine LiftPlatform();
};
