/*
 * On contact with a Player's collider, two routines run in sequence on this trigger: the first
 * changes the rig's speed, with a turn if a target is set, and waits; the second plays the
 * camera's jump and destroys the trigger's object.
 */
#include "runner/jump_trigger.h"

#include "engine/collider.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "runner/player.h"

void JumpTrigger::OnTriggerEnter(eng::Collider& other) {
  if (!other.sceneObject().GetComponent<Player>()) return;
  // A re-entry before the jump starts a second chain: kept, as the jump removes the trigger.
  StartRoutine(JumpChain());
}

eng::Routine JumpTrigger::JumpChain() {
  // Awaiting the started routine holds the chain until its wait is over; otherwise Jump() would
  // destroy the object that runs it.
  co_await StartRoutine(StopBeforeJump());
  co_await StartRoutine(Jump());
}

eng::Routine JumpTrigger::StopBeforeJump() {
  Player* player = Player::Instance();
  MovementController* movement = player ? player->MovementController() : nullptr;
  if (eng::Transform* lookAt = _lookAt.get()) {
    if (movement) {
      movement->LookAtObjectThanMove(lookAt, _rotationDiration, JumpAccelerationDiration,
                                     _jumpSpeed);
    }
    co_await eng::WaitSeconds{_rotationDiration};
    co_await eng::NextFrame{};
  } else {
    if (movement) movement->Jump(_duration);
    co_await eng::NextFrame{};
  }
}

eng::Routine JumpTrigger::Jump() {
  if (Player* player = Player::Instance()) {
    if (CameraAnimationController* camera = player->CameraAnimationController()) camera->Jump();
  }
  world().Destroy(sceneObject());
  co_await eng::NextFrame{};
}
