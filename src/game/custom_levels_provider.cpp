/*
 * Both calls return only after the OnLevelLoaded listeners have run.
 */
#include "game/custom_levels_provider.h"

void CustomLevelsProvider::LoadLevel(int number) {
  (void)number;
  OnLevelLoaded.Raise();
}

void CustomLevelsProvider::Reload() {
  OnLevelLoaded.Raise();
}
