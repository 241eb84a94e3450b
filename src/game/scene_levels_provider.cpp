/*
 * Loads, reloads and replaces level scenes with routines that wait for one another. LoadLevel and
 * Reload only start a routine, which unloads, hands over to LoadOrNext and raises OnLevelLoaded a
 * frame later. currentScene tells Load and Unload which build index to work on, and loadFailed_
 * carries the result back to the waiting routine. Both are shared by all routines of this
 * component, so overlapping loads would overwrite each other's state.
 */
#include "game/scene_levels_provider.h"

#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/world.h"

int SceneLevelsProvider::LevelsCount() const {
  const int scenes = world().sceneManager().buildSceneCount();
  // Without the guard an empty build list would count as -1 levels.
  return scenes > 1 ? scenes - 1 : 0;
}

void SceneLevelsProvider::LoadLevel(int number) {
  StartRoutine(LoadLevelCor(number));
}

void SceneLevelsProvider::Reload() {
  // Also true after a load that found no usable scene, since LoadOrNext then sets currentScene
  // back to -1.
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
  co_await StartRoutine(LoadOrNext());
  // No level is loaded at this point, so listeners must not be told that one is.
  if (loadFailed_) co_return;
  co_await eng::NextFrame{};
  OnLevelLoaded.Raise();
}

eng::Routine SceneLevelsProvider::ReloadLevelCor() {
  co_await StartRoutine(Unload());
  co_await StartRoutine(LoadOrNext());
  if (loadFailed_) co_return;
  co_await eng::NextFrame{};
  OnLevelLoaded.Raise();
}

eng::Routine SceneLevelsProvider::Load() {
  // The operation is held past the wait because failed() is read from it afterwards.
  const std::shared_ptr<eng::SceneOperation> op =
      world().sceneManager().LoadSceneAsync(currentScene);
  co_await *op;
  loadFailed_ = op->failed();
  if (!loadFailed_) ActivateLoadedLevel();
}

eng::Routine SceneLevelsProvider::LoadOrNext() {
  co_await StartRoutine(Load());
  if (!loadFailed_) co_return;
  const int count = LevelsCount();
  // Reads currentScene when called, so each report names the scene just tried.
  const auto report = [&] {
    eng::log::Error("SceneLevelsProvider: level scene " + std::to_string(currentScene) + " ('" +
                        world().sceneManager().BuildScenePath(currentScene) +
                        "') could not be loaded",
                    {&sceneObject(), this});
  };
  report();
  // With a single level there is nothing to fall back on, so the message and the wait are skipped.
  if (count > 1) {
    ShowCoverMessage(kLevelFailed);
    co_await eng::WaitSeconds{kFailureMessageSeconds};
    // The others in build order from the one after it, wrapping; the first that loads stands.
    const int failed = currentScene;
    for (int step = 1; step < count; ++step) {
      // Subtracting 1 makes the build index zero-based for the modulo, and adding 1 turns it back.
      // With count 4 and failed 3, the steps give 4, 1, 2, so the failed scene is not tried again.
      currentScene = (failed - 1 + step) % count + 1;
      co_await StartRoutine(Load());
      if (!loadFailed_) {
        ShowCoverMessage(nullptr);
        co_return;
      }
      report();
    }
  }
  currentScene = -1;
  ShowCoverMessage(kNoLevel);
  loadFailed_ = true;
}

void SceneLevelsProvider::ShowCoverMessage(const char* message) {
  eng::ui::Text* text = coverMessage.get();
  if (!text) return;
  // Null only hides the object and leaves the old text in it.
  if (message) text->SetText(message);
  text->sceneObject().SetActive(message != nullptr);
}

eng::Routine SceneLevelsProvider::Unload() {
  if (currentScene <= 0) co_return;
  const std::shared_ptr<eng::SceneOperation> op =
      world().sceneManager().UnloadSceneAsync(currentScene);
  co_await *op;
}

eng::Routine SceneLevelsProvider::UnloadScenes(int startFrom) {
  eng::SceneManager& scenes = world().sceneManager();
  // The same position is unloaded each time, because later scenes move down when one goes. With
  // three scenes loaded and startFrom 1, the loop runs twice.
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
  // Copied before the unload, because the scene that holds the path is about to go.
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
  // Position 1 holds the new level only because the earlier ones were unloaded first.
  if (eng::Scene* level = scenes.GetSceneAt(1)) scenes.SetActiveScene(*level);
}
