// The receiver of the enemy clips' movement events, on the enemy model next to EnemyPopIt and
// the Animator. The clips call these by name; no component does. They move and turn the
// enemy root (the model's parent) and, at an attack's landing, hurt the player.
//
// Before its first frame it takes the EnemyPopIt of its object and the model's world heading.
#pragma once

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/math.h"
#include "engine/tracked.h"

class EnemyPopIt;

class AddforceToJump : public eng::Component {
  BR_COMPONENT(AddforceToJump)

 public:
  float _stepRotation = 25.f;  // designer: yaw swing of a leg step, degrees

  static void DescribeFields(eng::Fields<AddforceToJump>& f) {
    f.Add<&AddforceToJump::_stepRotation>("_stepRotation");
  }
  static void DescribeMethods(eng::Methods<AddforceToJump>& m) {
    m.Add<&AddforceToJump::Jump>("Jump")
        .Add<&AddforceToJump::Landed>("Landed")
        .Add<&AddforceToJump::RightLegStep>("RightLegStep")
        .Add<&AddforceToJump::LeftLegStep>("LeftLegStep")
        .Add<&AddforceToJump::AngryJumpLanded>("AngryJumpLanded");
  }

  // Take-off: IsInAir set, and the root hops 4 units along the model's forward (height 5,
  // 0.7 s, linear); "Land" fires when the arc ends. Only a landing collision clears IsInAir.
  void Jump();
  // Nothing: the landing clip's event needs a receiver.
  void Landed();
  // The root turns to the starting heading +/- _stepRotation of yaw over half the current
  // state's length; a newer step overrides one still turning.
  void RightLegStep();
  void LeftLegStep();
  // "Attack" off, the camera's hit reaction, the enemy's attack particles.
  void AngryJumpLanded();

 protected:
  void OnFirstFrame() override;

 private:
  void LegStep(float yaw);
  void OnJumpDone();

  eng::Ref<EnemyPopIt> _popit;
  eng::Vec3 _initializeRotation{0.f};
};
