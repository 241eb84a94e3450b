/*
 * Swaps the level in play for a fresh copy of a template. LoadLevel and Reload both go through
 * Load, and only its true result raises OnLevelLoaded.
 */
#include "game/prefab_levels_provider.h"

#include <string>

#include "engine/log.h"
#include "engine/world.h"

void PrefabLevelsProvider::LoadLevel(int number) {
  // Kept even when Load refuses the number, so a later Reload asks for this index again.
  currentLevelIndex = number;
  if (Load(number)) OnLevelLoaded.Raise();
}

void PrefabLevelsProvider::Reload() {
  if (Load(currentLevelIndex)) OnLevelLoaded.Raise();
}

bool PrefabLevelsProvider::Load(int index) {
  // Checked before the old copy goes, so a bad index leaves the level being played alone.
  const bool inRange = index >= 0 && index < LevelsCount();
  // The range test comes first, so levels is never read outside its bounds.
  if (!inRange || !levels[static_cast<size_t>(index)]) {
    eng::log::Error("PrefabLevelsProvider: no level template at index " + std::to_string(index),
                    {&sceneObject(), this});
    return false;
  }
  if (eng::SceneObject* old = currentLevel.get()) world().Destroy(*old);
  currentLevel = &world().Instantiate(levels[static_cast<size_t>(index)]->root());
  return true;
}
