// The event records of the event hub. Plain records, made fresh for each post; handlers
// receive them by reference for the duration of the delivery only.
#pragma once

#include "engine/transform.h"

namespace GameEvents {

// Posted by the touch ray caster; the sender is the touched Pimple.
struct PimpleTouchedEvent {};

// Posted by an enemy whose last pimple popped; the sender is the EnemyPopIt.
struct EnemyPopItDeathEvent {};

// Posted by a pop-it's death effect as its body bursts; the sender is the PopitDeath.
struct EnemyDeathBurstEvent {};

// Posted by a battle stage whose last enemy died; the sender is the BattleStage.
struct AllEnemiesOnCurrentBattleStageDead {
  eng::Transform* ObjectToLook = nullptr;  // may be null: no turn after the battle
  float RotationDuration = 0.f;
  float WaitTimeBeforeMove = 0.f;
};

// Posted by a battle trigger the rig entered; the sender is the BattleTrigger.
struct BattleTriggerEnteredEvent {
  eng::Transform* ObjectToLook = nullptr;
  float RotationDuration = 0.f;
  float StopDuration = 0.f;
};

// Posted by a flying coin that reached the counter; the sender is the CoinMove.
struct CoinAddedEvent {
  int CoinsAdded = 0;
};

// Posted by the touch ray caster while a touch is over a UI target.
struct OnFirstScreenTouchEvent {};

}  // namespace GameEvents
