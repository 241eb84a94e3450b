/*
 * Contact with the rig halts its ride and camera before the level ends as won; a missing
 * controller skips just its own step.
 */
#include "runner/win_trigger.h"

#include "engine/collider.h"
#include "engine/scene_object.h"
#include "game/game_c.h"
#include "runner/player.h"

void WinTrigger::OnTriggerEnter(eng::Collider& other) {
  Player* player = other.sceneObject().GetComponent<Player>();
  if (!player) return;
  if (MovementController* movement = player->MovementController()) movement->Stop(1.f);
  if (CameraAnimationController* camera = player->CameraAnimationController()) camera->Stop();
  if (GameC* game = GameC::Instance()) game->LevelEnd(true);
}
