/*
 * Adds the game's component types to the one global registry, from the controller to the level
 * marker. A new type needs its include and its own Add line here before scenes can name it.
 */
#include "game/components.h"

#include "engine/component_type.h"
#include "game/custom_levels_provider.h"
#include "game/game_c.h"
#include "game/level_script.h"
#include "game/levels_controller.h"
#include "game/prefab_levels_provider.h"
#include "game/qa_console.h"
#include "game/scene_levels_provider.h"
#include "game/sky_box_holder.h"

void RegisterGameComponents() {
  eng::ComponentRegistry& r = eng::ComponentRegistry::Global();
  r.Add<GameC>();
  r.Add<LevelsController>();
  r.Add<SceneLevelsProvider>();
  r.Add<PrefabLevelsProvider>();
  r.Add<CustomLevelsProvider>();
  r.Add<QAConsole>();
  r.Add<SkyBoxHolder>();
  r.Add<LevelScript>();
}
