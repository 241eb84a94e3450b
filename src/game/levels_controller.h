// The level controller: turns each level start of the game controller into the loading of
// a level through a level provider, and tells the menus when a load begins and ends.
//
// Start-up: when created, the first controller registers as `Instance` and takes the first
// ILevelProvider on its own scene object as `levelProvider`, subscribing to its loaded
// report. Without one it logs the warning "Провайдер не выбран! Так это не работает" (with
// the controller as context) once, and from then on only raises OnLevelLoadingStart.
// Before its first frame it subscribes LoadLevel to GameC's OnLevelStart, so every start and
// restart of a level arrives here with the saved level index.
//
// Events (multicast, subscription order):
//   OnLevelLoadingStart()  a load or reload begins; raised before the provider is asked
//   OnLevelLoaded()        the provider reported the level ready: in the same call for the
//                          template and custom providers, frames later for level scenes
#pragma once

#include "core/singleton.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/tracked.h"
#include "game/level_provider.h"

class LevelsController : public eng::Component {
  BR_COMPONENT(LevelsController)

 public:
  static LevelsController* Instance() { return RegisteredInstance<LevelsController>(); }

  eng::Event<> OnLevelLoadingStart;
  eng::Event<> OnLevelLoaded;

  // Found at creation, never designer-set; reads null when there is none (or it is gone).
  eng::Ref<ILevelProvider> levelProvider;

  // The provider's level count, or 0 without a provider.
  int LevelsCount() const;
  // Raises OnLevelLoadingStart, then asks the provider for levelNumber modulo LevelsCount(),
  // taken afresh each call so saved indices past the last level cycle through the levels.
  // The remainder is never negative; with no levels the provider is asked for 0.
  void LoadLevel(int levelNumber);
  // Raises OnLevelLoadingStart, then asks the provider to load its current level again.
  void Reload();
  // Raises OnLevelLoaded: the handler subscribed to the provider's report.
  void TriggerEvent();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  eng::Connection levelStart_;   // to the controller's OnLevelStart
  eng::Connection levelLoaded_;  // to the provider's loaded report
};
