/*
 * Fills the global component registry from a plain list, one Add per type, so a new component
 * needs both its include and its own line here.
 */
#include "runner/components.h"

#include "engine/component_type.h"
#include "runner/camera_animation_controller.h"
#include "runner/camera_parallax.h"
#include "runner/hands_animation_controller.h"
#include "runner/input_system.h"
#include "runner/jump_trigger.h"
#include "runner/land_trigger.h"
#include "runner/level_path.h"
#include "runner/lift_trigger.h"
#include "runner/movement_controller.h"
#include "runner/path_follower.h"
#include "runner/player.h"
#include "runner/pointing_hand.h"
#include "runner/view_change_trigger.h"
#include "runner/win_trigger.h"

void RegisterRunnerComponents() {
  // Has to stay a reference: types added to a copy would never reach the registry that others get
  // from Global().
  eng::ComponentRegistry& r = eng::ComponentRegistry::Global();
  r.Add<Player>();
  r.Add<PathFollower>();
  r.Add<MovementController>();
  r.Add<LevelPath>();
  r.Add<JumpTrigger>();
  r.Add<LandTrigger>();
  r.Add<ViewChangeTrigger>();
  r.Add<WinTrigger>();
  r.Add<LiftTrigger>();
  r.Add<CameraAnimationController>();
  r.Add<HandsAnimationController>();
  r.Add<PointingHand>();
  r.Add<CameraParallax>();
  r.Add<InputSystem>();
}
