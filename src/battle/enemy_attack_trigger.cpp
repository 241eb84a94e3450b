/*
 * Passes a collider's entry on to the EnemyPopIt on that same object, ending its approach.
 */
#include "battle/enemy_attack_trigger.h"

#include "battle/enemy_pop_it.h"
#include "engine/collider.h"
#include "engine/scene_object.h"

void EnemyAttackTrigger::OnTriggerEnter(eng::Collider& other) {
  EnemyPopIt* enemy = other.sceneObject().GetComponent<EnemyPopIt>();
  if (enemy && !enemy->IsAttacking()) enemy->StartAttacking();
}
