/*
 * Runs a battle from a list of enemies: starting it goes through the list, deaths shorten it, and
 * an empty list ends the stage. Losing depends on the attack count alone and leaves the list as it
 * is.
 */
#include "battle/battle_stage.h"

#include "battle/enemy_pop_it.h"
#include "core/event_aggregator.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "game/game_c.h"

namespace {
using DeathEvent = GameEvents::EnemyPopItDeathEvent;
using DeathCallback = EventAggregator::Callback<DeathEvent>;
}  // namespace

void BattleStage::SetAttacks(int value) {
  _attacks = value;
  // With a limit of 3, a count of 2 is only stored and 3 loses; a limit of 0 loses even on a count
  // of 0.
  if (value >= _attacksToLoose) {
    if (GameC* game = GameC::Instance()) game->LevelEnd(false);
  }
}

void BattleStage::StartBattleStage() {
  for (const eng::Ref<EnemyPopIt>& ref : _enemyPopits) {
    EnemyPopIt* enemy = ref.get();
    if (!enemy) continue;
    enemy->StartRoutine(enemy->MoveToPlayer());
    enemy->StartRoutine(enemy->JumpToPlayer());
  }
}

void BattleStage::OnFirstFrame() {
  enemyDeath_ = EventAggregator::Connect<DeathEvent>(
      DeathCallback::Bind<&BattleStage::OnEnemyPopItDeathEventHandler>(this));
  std::vector<EnemyPopIt*> found;
  sceneObject().GetComponentsInChildren<EnemyPopIt>(found);
  _enemyPopits.assign(found.begin(), found.end());
}

void BattleStage::OnEnemyPopItDeathEventHandler(eng::Component* sender, const DeathEvent&) {
  // Cleared already: the hub still reaches us until the end of the frame.
  if (destroyed()) return;
  EnemyPopIt* enemy = dynamic_cast<EnemyPopIt*>(sender);
  // A sender of another type casts to null and skips the search, but still reaches the empty
  // check. The break matters because erase invalidates the iterator.
  for (auto it = _enemyPopits.begin(); enemy && it != _enemyPopits.end(); ++it) {
    if (it->get() == enemy) {
      _enemyPopits.erase(it);
      break;
    }
  }
  if (!_enemyPopits.empty()) return;

  _enemyPopits.clear();
  GameEvents::AllEnemiesOnCurrentBattleStageDead cleared;
  cleared.ObjectToLook = _objectToLookAtAfterBattleEnd.get();
  cleared.RotationDuration = _rotationDuration;
  cleared.WaitTimeBeforeMove = _waitTimeBeforeMoveOn;
  EventAggregator::Post(this, cleared);
  world().Destroy(sceneObject());
}
