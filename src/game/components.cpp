#include "game/components.h"

#include "core/save_load_system.h"
#include "engine/component_type.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "game/game_c.h"

void RegisterGameComponents() {
  eng::ComponentRegistry& r = eng::ComponentRegistry::Global();
  // Engine components that scenes use directly.
  r.Add<eng::ui::Button>();
  r.Add<eng::ui::InputField>();
  // The game's own.
  r.Add<SaveLoadSystem>();
  r.Add<GameC>();
}
