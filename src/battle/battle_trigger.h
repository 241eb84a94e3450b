// The volume on the path that starts a battle stage when the player rig rides into it.
//
// On the entry of a collider whose object carries a Player, inside the contact: posts
// BattleTriggerEnteredEvent (the rig halts and turns to _objectLookAt), logs "Battle started",
// starts _battleStage and destroys its own object, so it fires once. Anything else that
// enters is ignored and the trigger stays armed.
//
// Designer fields: _objectLookAt (may be empty), _rotateDuration, _stopDuration (seconds),
// _battleStage.
#pragma once

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/tracked.h"

class BattleStage;

class BattleTrigger : public eng::Component {
  BR_COMPONENT(BattleTrigger)

 public:
  eng::TransformRef _objectLookAt;     // designer, may be empty
  float _rotateDuration = 0.f;         // designer, seconds
  float _stopDuration = 0.f;           // designer, seconds
  eng::Ref<BattleStage> _battleStage;  // designer

  static void DescribeFields(eng::Fields<BattleTrigger>& f) {
    f.Add<&BattleTrigger::_objectLookAt>("_objectLookAt")
        .Add<&BattleTrigger::_rotateDuration>("_rotateDuration")
        .Add<&BattleTrigger::_stopDuration>("_stopDuration")
        .Add<&BattleTrigger::_battleStage>("_battleStage");
  }

 protected:
  void OnTriggerEnter(eng::Collider& other) override;
};
