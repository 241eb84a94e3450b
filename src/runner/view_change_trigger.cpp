/*
 * The turn belongs to the world's tweens and aims at a position read on entry, so it outlives this
 * object, destroyed straight after.
 */
#include "runner/view_change_trigger.h"

#include "engine/collider.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "runner/player.h"

void ViewChangeTrigger::OnTriggerEnter(eng::Collider& other) {
  Player* player = other.sceneObject().GetComponent<Player>();
  if (!player) return;
  if (const eng::Transform* point = _objectLookAt.get()) {
    world().tweens().LookAt(player->transform(), point->position(), _rotateDuration);
  }
  world().Destroy(sceneObject());
}
