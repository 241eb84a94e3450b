// The provider for builds whose level is already in the scene: it loads nothing and reports
// every load and reload as done at once. It has no levels to count, so LevelsCount() is 0
// and the level number it is given means nothing to it.
#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "game/level_provider.h"

class CustomLevelsProvider : public eng::Component, public ILevelProvider {
  BR_COMPONENT(CustomLevelsProvider)

 public:
  eng::Event<> OnLevelLoaded;

  void SubscribeOnLevelLoaded(Handler handler) override { OnLevelLoaded.Subscribe(handler); }
  void UnsubscribeOnLevelLoaded(const Handler& handler) override {
    OnLevelLoaded.Unsubscribe(handler);
  }
  eng::Connection ConnectOnLevelLoaded(Handler handler) override {
    return OnLevelLoaded.Connect(handler);
  }
  int LevelsCount() const override { return 0; }
  // Raises OnLevelLoaded inside the call; `number` is ignored.
  void LoadLevel(int number) override;
  // Raises OnLevelLoaded inside the call.
  void Reload() override;
};
