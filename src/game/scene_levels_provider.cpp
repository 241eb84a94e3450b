#include "game/scene_levels_provider.h"

#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/world.h"

int SceneLevelsProvider::LevelsCount() const {
  const int scenes = world().sceneManager().buildSceneCount();
  return scenes > 1 ? scenes - 1 : 0;
}

void SceneLevelsProvider::LoadLevel(int number) {
  StartRoutine(LoadLevelCor(number));
}

void SceneLevelsProvider::Reload() {
  if (currentScene < 1) {
    eng::log::Warning("SceneLevelsProvider: no level loaded yet, nothing to reload",
                      {&sceneObject(), this});
    return;
  }
  StartRoutine(ReloadLevelCor());
}

eng::Routine SceneLevelsProvider::LoadLevelCor(int number) {
  co_await StartRoutine(UnloadScenes(1));
  currentScene = number + 1;
  co_await StartRoutine(Load());
  co_await eng::NextFrame{};
  OnLevelLoaded.Raise();
}

eng::Routine SceneLevelsProvider::ReloadLevelCor() {
  co_await StartRoutine(Unload());
  co_await StartRoutine(Load());
  co_await eng::NextFrame{};
  OnLevelLoaded.Raise();
}

eng::Routine SceneLevelsProvider::Load() {
  const std::shared_ptr<eng::SceneOperation> op =
      world().sceneManager().LoadSceneAsync(currentScene);
  co_await *op;
  ActivateLoadedLevel();
}

eng::Routine SceneLevelsProvider::Unload() {
  if (currentScene <= 0) co_return;
  const std::shared_ptr<eng::SceneOperation> op =
      world().sceneManager().UnloadSceneAsync(currentScene);
  co_await *op;
}

eng::Routine SceneLevelsProvider::UnloadScenes(int startFrom) {
  eng::SceneManager& scenes = world().sceneManager();
  while (scenes.sceneCount() > startFrom) {
    const std::shared_ptr<eng::SceneOperation> op =
        scenes.UnloadSceneAsync(*scenes.GetSceneAt(startFrom));
    co_await *op;
  }
}

eng::Routine SceneLevelsProvider::LoadTestScene() {
  co_await StartRoutine(UnloadScenes(2));
  co_await StartRoutine(ReloadTestScene());
}

eng::Routine SceneLevelsProvider::ReloadTestScene() {
  eng::SceneManager& scenes = world().sceneManager();
  eng::Scene* opened = scenes.GetSceneAt(1);
  if (!opened) {
    eng::log::Warning("SceneLevelsProvider: no test scene is open beside the main scene",
                      {&sceneObject(), this});
    co_return;
  }
  const std::string path = opened->path();
  const std::shared_ptr<eng::SceneOperation> unload = scenes.UnloadSceneAsync(*opened);
  co_await *unload;
  const std::shared_ptr<eng::SceneOperation> load = scenes.LoadSceneAsync(path);
  co_await *load;
  ActivateLoadedLevel();
  co_await eng::NextFrame{};
}

void SceneLevelsProvider::ActivateLoadedLevel() {
  if (!activateNewScene) return;
  eng::SceneManager& scenes = world().sceneManager();
  if (eng::Scene* level = scenes.GetSceneAt(1)) scenes.SetActiveScene(*level);
}
