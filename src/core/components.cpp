/*
 * Adds SaveLoadSystem to the engine's global component registry.
 */
#include "core/components.h"

#include "core/save_load_system.h"
#include "engine/component_type.h"

void RegisterCoreComponents() {
  eng::ComponentRegistry& r = eng::ComponentRegistry::Global();
  r.Add<SaveLoadSystem>();
}
