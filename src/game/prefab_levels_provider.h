// The template level provider: every level is a copy of an object template, made in the
// active scene and ready at once, so OnLevelLoaded is raised inside the LoadLevel call.
//
// Designer fields:
//   levels   one object template per level, in level order; LevelsCount() is their number
//
// A level load destroys the current copy (removed at the end of the frame) and copies
// levels[index] to the root of the active scene, placed as the template stores it. An index
// that names no template (none given, or an empty entry) is logged as an error and loads
// nothing: the current copy stays and no OnLevelLoaded follows.
#pragma once

#include <vector>

#include "engine/assets.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/tracked.h"
#include "game/level_provider.h"

class PrefabLevelsProvider : public eng::Component, public ILevelProvider {
  BR_COMPONENT(PrefabLevelsProvider)

 public:
  std::vector<eng::AssetRef<eng::ObjectTemplate>> levels;  // designer
  static void DescribeFields(eng::Fields<PrefabLevelsProvider>& f) {
    f.Add<&PrefabLevelsProvider::levels>("levels");
  }

  eng::Ref<eng::SceneObject> currentLevel;  // the copy that exists now, or null
  int currentLevelIndex = 0;                // the index last passed to LoadLevel
  eng::Event<> OnLevelLoaded;

  void SubscribeOnLevelLoaded(Handler handler) override { OnLevelLoaded.Subscribe(handler); }
  void UnsubscribeOnLevelLoaded(const Handler& handler) override {
    OnLevelLoaded.Unsubscribe(handler);
  }
  eng::Connection ConnectOnLevelLoaded(Handler handler) override {
    return OnLevelLoaded.Connect(handler);
  }
  int LevelsCount() const override { return static_cast<int>(levels.size()); }
  // Remembers `number`, replaces the copy with one of levels[number], reports it loaded.
  void LoadLevel(int number) override;
  // Rebuilds the level at currentLevelIndex, without asking anyone for a level number.
  void Reload() override;

 private:
  // Replaces the current copy; false (with an error logged) when `index` names no template.
  bool Load(int index);
};
