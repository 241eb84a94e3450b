/*
 * Lands the rig whose collider entered: its camera gets Land before Stop, its speed tweens to 0
 * over 0.5 s, then the trigger's object is destroyed.
 */
#include "runner/land_trigger.h"

#include "engine/collider.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "runner/player.h"

void LandTrigger::OnTriggerEnter(eng::Collider& other) {
  Player* player = other.sceneObject().GetComponent<Player>();
  if (!player) return;
  CameraAnimationController* camera = player->CameraAnimationController();
  if (camera) camera->Land();
  if (MovementController* movement = player->MovementController()) movement->Stop(0.5f);
  if (camera) camera->Stop();
  world().Destroy(sceneObject());
}
