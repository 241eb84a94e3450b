// A battle stage: the enemies placed below it, the attacks they land and the end of the
// battle.
//
// Layout: stage object -> one root per enemy (the object that walks) -> the enemy model
// (EnemyPopIt, its Animator and collider) -> the pimples. A BattleTrigger on the path starts
// the stage; from then on every listed enemy walks and hops towards the player.
//
// Before its first frame the stage joins EnemyPopItDeathEvent and lists the EnemyPopIt
// components of its own object and its active descendants, in hierarchy order; enemies that
// are inactive then are never started and their deaths do not count. Every stage hears every
// death in the level: it drops the sender from its list if it holds it, and when the list is
// empty (already empty counts too) it posts AllEnemiesOnCurrentBattleStageDead and destroys
// its object with everything below it. A stage already destroyed (its removal waits for the
// end of the frame) ignores later deaths, so a stage is cleared once.
//
// Designer fields: _attacksToLoose, _objectToLookAtAfterBattleEnd (may be empty),
// _waitTimeBeforeMoveOn, _rotationDuration. No defaults of their own: the scene sets them.
#pragma once

#include <vector>

#include "core/game_events.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/event.h"
#include "engine/tracked.h"

class EnemyPopIt;

class BattleStage : public eng::Component {
  BR_COMPONENT(BattleStage)

 public:
  int _attacksToLoose = 0;                          // designer
  eng::TransformRef _objectToLookAtAfterBattleEnd;  // designer, may be empty
  float _waitTimeBeforeMoveOn = 0.f;                // designer, seconds
  float _rotationDuration = 0.f;                    // designer, seconds

  static void DescribeFields(eng::Fields<BattleStage>& f) {
    f.Add<&BattleStage::_attacksToLoose>("_attacksToLoose", eng::IntRange{0, 1000})
        .Add<&BattleStage::_objectToLookAtAfterBattleEnd>("_objectToLookAtAfterBattleEnd")
        .Add<&BattleStage::_waitTimeBeforeMoveOn>("_waitTimeBeforeMoveOn")
        .Add<&BattleStage::_rotationDuration>("_rotationDuration");
  }

  // Attacks counted on this stage; it never resets.
  int Attacks() const { return _attacks; }
  // Stores the count; at or above _attacksToLoose the running game controller ends the level
  // as lost. Not latched: every further counted attack loses it again.
  void SetAttacks(int value);

  // Starts MoveToPlayer, then JumpToPlayer, as routines on every listed enemy, in list order.
  // Each enemy's own stop flags decide whether it really walks or hops.
  void StartBattleStage();

  // The living enemies (empty until the first frame).
  const std::vector<eng::Ref<EnemyPopIt>>& EnemyPopits() const { return _enemyPopits; }

 protected:
  void OnFirstFrame() override;

 private:
  void OnEnemyPopItDeathEventHandler(eng::Component* sender,
                                     const GameEvents::EnemyPopItDeathEvent& eventData);

  int _attacks = 0;
  std::vector<eng::Ref<EnemyPopIt>> _enemyPopits;
  eng::Connection enemyDeath_;  // every enemy death, for as long as the stage exists
};
