#include "app/main_scene.h"

#include "core/save_load_system.h"
#include "engine/log.h"
#include "game/game_c.h"

MainScene BuildMainScene(eng::World& world) {
  MainScene main;
  eng::Scene& scene = world.CreateScene("Main");
  scene.SetBuildIndex(0);
  main.scene = &scene;

  // Added in the order a designer would lay them out; the creation order of the types,
  // not this order, decides that the save system and the controller come first.
  eng::SceneObject& game = scene.CreateObject("GameController");
  main.game = &game.AddComponent<GameC>();
  eng::SceneObject& save = scene.CreateObject("SaveLoadSystem");
  main.saveSystem = &save.AddComponent<SaveLoadSystem>();

  world.ActivateScene(scene);
  return main;
}

MainScene LoadMainScene(eng::World& world) {
  MainScene main;
  eng::SceneManager& scenes = world.sceneManager();
  if (scenes.buildSceneCount() == 0) {
    eng::log::Error("The build list (build.json) names no scenes");
    return main;
  }
  main.scene = scenes.LoadSceneNow(scenes.BuildScenePath(0), 0);
  if (!main.scene) return main;
  main.game = GameC::Instance();
  main.saveSystem = SaveLoadSystem::Instance();
  return main;
}
