/*
 * Hands the player's entry on to the battle: the event is posted before the stage starts its
 * enemies, and the trigger's own object is destroyed last.
 */
#include "battle/battle_trigger.h"

#include "battle/battle_stage.h"
#include "core/event_aggregator.h"
#include "engine/collider.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "runner/player.h"

void BattleTrigger::OnTriggerEnter(eng::Collider& other) {
  if (destroyed()) return;  // fired already in this step
  // Only the collider's own object is searched, so a collider on a child without a Player does not
  // fire.
  if (!other.sceneObject().GetComponent<Player>()) return;
  GameEvents::BattleTriggerEnteredEvent entered;
  entered.ObjectToLook = _objectLookAt.get();
  entered.RotationDuration = _rotateDuration;
  entered.StopDuration = _stopDuration;
  EventAggregator::Post(this, entered);
  eng::log::Info("Battle started");
  if (BattleStage* stage = _battleStage.get()) stage->StartBattleStage();
  world().Destroy(sceneObject());
}
