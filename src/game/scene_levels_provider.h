// The scene level provider: every level is a scene of its own, loaded beside the main
// scene, which is first in the build's scene list and stays loaded. Provider index i is
// build index i + 1, so LevelsCount() is the length of the build list minus one.
//
// A level load runs as stepped routines on this component, each asynchronous scene
// operation waited for before the next step:
//   1. every scene at loaded position 1 or later is unloaded, one at a time, in order;
//   2. currentScene = number + 1, and that build index is loaded additively;
//   3. with activateNewScene, the scene at loaded position 1 (the one just loaded) becomes
//      the active scene;
//   4. one frame passes, so the level's own first-frame hooks have run, then OnLevelLoaded.
// Frame by frame, for a request made in frame N with no level loaded: the load takes effect
// at the end of N (the level's created hooks run there), its first-frame hooks run in N + 1,
// and OnLevelLoaded is raised in N + 2. Each unload before it adds one frame.
//
// Nothing guards against a second load begun while one runs: the menus disable the restart
// button until OnLevelLoaded.
//
// A level scene that fails to load (step 2, or a reload) is logged and passed over: the
// loading cover says "This level could not be loaded" for 2 seconds, then the next level
// scene of the build list that loads is loaded instead (wrapping past the last), and the
// flow goes on from step 3 with it as currentScene. The saved level is not touched, so the
// player's progress still names the level that failed. When no level scene loads, the
// cover says "No level could be loaded" and stays: OnLevelLoaded is not raised and
// currentScene is -1.
//
// Designer fields:
//   activateNewScene   make each loaded level the active scene (its sky box and lighting;
//                      new objects go there). Default false: the main scene stays active.
//   coverMessage       a text on the loading cover, kept inactive, that says why a level did
//                      not load; may be empty (then only the log says it)
#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/tracked.h"
#include "engine/ui/text.h"
#include "game/level_provider.h"

class SceneLevelsProvider : public eng::Component, public ILevelProvider {
  BR_COMPONENT(SceneLevelsProvider)

 public:
  bool activateNewScene = false;         // designer
  eng::Ref<eng::ui::Text> coverMessage;  // designer
  static void DescribeFields(eng::Fields<SceneLevelsProvider>& f) {
    f.Add<&SceneLevelsProvider::activateNewScene>("activateNewScene")
        .Add<&SceneLevelsProvider::coverMessage>("coverMessage");
  }

  static constexpr float kFailureMessageSeconds = 2.f;
  static constexpr const char* kLevelFailed = "This level could not be loaded";
  static constexpr const char* kNoLevel = "No level could be loaded";

  int currentScene = -1;  // build index of the level scene loaded last; -1 before any
  eng::Event<> OnLevelLoaded;

  void SubscribeOnLevelLoaded(Handler handler) override { OnLevelLoaded.Subscribe(handler); }
  void UnsubscribeOnLevelLoaded(const Handler& handler) override {
    OnLevelLoaded.Unsubscribe(handler);
  }
  eng::Connection ConnectOnLevelLoaded(Handler handler) override {
    return OnLevelLoaded.Connect(handler);
  }
  // Scenes in the build list minus the main scene; never below 0.
  int LevelsCount() const override;
  // Starts LoadLevelCor(number) and returns at once.
  void LoadLevel(int number) override;
  // Starts ReloadLevelCor() and returns at once. Before any level was loaded there is
  // nothing to reload: a warning, and nothing happens.
  void Reload() override;

  // The routines behind the operations above, each run on this component.
  // The level load (steps 1 to 4 above).
  eng::Routine LoadLevelCor(int number);
  // Unloads currentScene, loads it again, waits one frame, raises OnLevelLoaded.
  eng::Routine ReloadLevelCor();
  // Loads build index currentScene additively; activates position 1 if asked to.
  eng::Routine Load();
  // Load(), and when it fails the next level scene that loads, as described above.
  eng::Routine LoadOrNext();
  // Unloads build index currentScene, if one was loaded.
  eng::Routine Unload();
  // Unloads the scenes at loaded positions startFrom and later, one at a time.
  eng::Routine UnloadScenes(int startFrom);
  // For a level scene opened beside the main scene by hand while testing: keeps positions
  // 0 and 1 only, then reloads position 1 from its file (ReloadTestScene). Raises nothing.
  eng::Routine LoadTestScene();
  // Unloads the scene at loaded position 1 and loads it again from its asset path, then
  // waits one frame. Neither currentScene nor OnLevelLoaded is touched.
  eng::Routine ReloadTestScene();

 private:
  void ActivateLoadedLevel();
  void ShowCoverMessage(const char* message);

  bool loadFailed_ = false;  // the last Load() / LoadOrNext() loaded nothing
};
