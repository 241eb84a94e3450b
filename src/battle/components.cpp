/*
 * Fills the process-wide registry with the battle's types in one run of calls, so it has to come
 * before the loading of the first scene or template that names one.
 */
#include "battle/components.h"

#include "battle/add_force_to_jump.h"
#include "battle/battle_stage.h"
#include "battle/battle_trigger.h"
#include "battle/coin_move.h"
#include "battle/enemy_attack_trigger.h"
#include "battle/enemy_pop_it.h"
#include "battle/pimple.h"
#include "battle/player_coins_manager.h"
#include "battle/popit_death.h"
#include "battle/raycast_controll.h"
#include "engine/component_type.h"

void RegisterBattleComponents() {
  eng::ComponentRegistry& r = eng::ComponentRegistry::Global();
  r.Add<BattleStage>();
  r.Add<BattleTrigger>();
  r.Add<EnemyAttackTrigger>();
  r.Add<EnemyPopIt>();
  r.Add<Pimple>();
  r.Add<AddforceToJump>();
  r.Add<RaycastControll>();
  r.Add<PopitDeath>();
  // CoinFlights has no entry here: it is made from code on first use.
  r.Add<CoinMove>();
  r.Add<PlayerCoinsManager>();
}
