// The scene level provider through the real frame loop: level scenes from tests/data/levels
// (the main scene and ten levels), each with a recorder of its components' hooks, so every
// entry of the journal says in which frame it happened.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/save_load_system.h"
#include "engine/assets.h"
#include "engine/scene_manager.h"
#include "fixture.h"
#include "game/game_c.h"
#include "game/level_script.h"
#include "game/levels_controller.h"
#include "game/qa_console.h"
#include "game/scene_levels_provider.h"

namespace {

using Journal = std::vector<std::string>;

// Lives in the level scenes of the test data: "<frame> <scene>.<hook>".
class LevelHookRecorder : public eng::Component {
  BR_COMPONENT(LevelHookRecorder)

 public:
  static inline Journal* journal = nullptr;

 protected:
  void OnCreate() override { Record("OnCreate"); }
  void OnFirstFrame() override { Record("OnFirstFrame"); }
  void OnDestroy() override { Record("OnDestroy"); }

 private:
  void Record(const char* hook) {
    if (!journal) return;
    journal->push_back(std::to_string(world().frameCount()) + " " + sceneObject().scene()->name() +
                       "." + hook);
  }
};

// Runs a test's action from inside a frame (frame step 4), as a player's tap would.
class FrameHook : public eng::Component {
  BR_COMPONENT(FrameHook)

 public:
  std::function<void(uint64_t frame)> action;

 protected:
  void OnFrame() override {
    if (action) action(world().frameCount());
  }
};

std::filesystem::path TestData(const char* set) {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / set;
}

class SceneLevels : public spine_test::SpineTest {
 protected:
  SceneLevels() {
    eng::ComponentRegistry::Global().Add<LevelHookRecorder>();
    LevelHookRecorder::journal = &journal;
    Reboot();
  }
  ~SceneLevels() override {
    world.reset();
    LevelHookRecorder::journal = nullptr;
  }

  // A fresh run on the test build list, with the level controller and a scene provider
  // beside the game controller, and the controller's events in the journal.
  void Reboot(bool activateNewScene = false) {
    world.reset();
    spine_test::ResetProcessState();
    prefs.DeleteKey(SaveLoadSystem::DataKey);
    journal.clear();
    world = std::make_unique<eng::World>(
        eng::Services{&prefs, &analytics, &social, &logWindow, &assets});
    main = Boot();
    eng::SceneObject& levels = main.scene->CreateObject("Levels");
    provider = &levels.AddComponent<SceneLevelsProvider>();
    provider->activateNewScene = activateNewScene;
    controller = &levels.AddComponent<LevelsController>();
    controller->OnLevelLoadingStart.Subscribe([this] { Note("loading start"); });
    controller->OnLevelLoaded.Subscribe([this] { Note("loaded"); });
    hook = &main.scene->CreateObject("Driver").AddComponent<FrameHook>();
  }

  void Note(const char* what) { journal.push_back(std::to_string(Frame()) + " " + what); }
  eng::SceneManager& Scenes() { return world->sceneManager(); }
  int BuildIndexAt(int position) {
    eng::Scene* s = Scenes().GetSceneAt(position);
    return s ? s->buildIndex() : -1;
  }

  eng::AssetDatabase assets{TestData("levels")};
  Journal journal;
  MainScene main;
  SceneLevelsProvider* provider = nullptr;
  LevelsController* controller = nullptr;
  FrameHook* hook = nullptr;
};

// The first level of a run, then the same level again from inside frame 6: the old scene
// goes at the end of that frame, the new one is built a frame later, its first-frame hooks
// run before the one-frame wait ends, and the report comes once per load.
TEST_F(SceneLevels, FirstStartAndLoadingAgainRunFrameByFrameAndReportOnce) {
  struct Case {
    const char* name;
    bool throughGame;  // otherwise the level controller's Reload
  };
  const Case cases[] = {
      {"restart through the game controller", true},
      {"reload through the level controller", false},
  };
  const Journal expected = {
      "2 loading start",    "2 Level 1.OnCreate",     "3 Level 1.OnFirstFrame",
      "4 loaded",           "6 loading start",        "6 Level 1.OnDestroy",
      "7 Level 1.OnCreate", "8 Level 1.OnFirstFrame", "9 loaded",
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reboot();
    hook->action = [this, &c](uint64_t frame) {
      if (frame != 6) return;
      if (c.throughGame) {
        main.game->RestartLevel();
      } else {
        controller->Reload();
      }
    };
    RunFrames(12);
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(Scenes().sceneCount(), 2);
    EXPECT_EQ(BuildIndexAt(1), 1);
    EXPECT_EQ(provider->currentScene, 1);
  }
}

TEST_F(SceneLevels, ScenesLoadedBesideTheMainSceneAreUnloadedOneAtATimeBeforeTheLevel) {
  Scenes().LoadSceneNow("scenes/level_05.json", 5);
  Scenes().LoadSceneNow("scenes/level_07.json", 7);
  RunFrames(8);
  const Journal expected = {
      "0 Level 5.OnCreate",     "0 Level 7.OnCreate",
      "1 Level 5.OnFirstFrame", "1 Level 7.OnFirstFrame",
      "2 loading start",        "2 Level 5.OnDestroy",
      "3 Level 7.OnDestroy",    "4 Level 1.OnCreate",
      "5 Level 1.OnFirstFrame", "6 loaded",
  };
  EXPECT_EQ(journal, expected);
  EXPECT_EQ(Scenes().sceneCount(), 2);
  EXPECT_EQ(BuildIndexAt(1), 1);
}

TEST_F(SceneLevels, ActivateNewSceneDecidesWhichSceneIsActiveOnceTheLevelHasLoaded) {
  struct Case {
    bool activateNewScene;
    std::vector<std::string> activeAfterFrames;  // after frames 1, 2, ...
  };
  const Case cases[] = {
      {false, {"Main", "Main", "Main", "Main", "Main"}},
      // The load finishes at the end of frame 2; the provider's routine resumes in frame 3.
      {true, {"Main", "Main", "Level 1", "Level 1", "Level 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.activateNewScene ? "on" : "off");
    Reboot(c.activateNewScene);
    std::vector<std::string> active;
    for (size_t i = 0; i < c.activeAfterFrames.size(); ++i) {
      RunFrames(1);
      active.push_back(world->activeScene()->name());
    }
    EXPECT_EQ(active, c.activeAfterFrames);
  }
}

TEST_F(SceneLevels, ElevenBuildScenesAreTenLevelsAndSavedIndicesCycleThroughThem) {
  struct Case {
    int saved;
    int buildIndex;
    const char* scene;
  };
  const Case cases[] = {
      {0, 1, "Level 1"},
      {9, 10, "Level 10"},
      {10, 1, "Level 1"},
      {19, 10, "Level 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    Reboot();
    SLS::Data().Game.Level.Load(c.saved);
    EXPECT_EQ(controller->LevelsCount(), 10);
    RunFrames(4);
    EXPECT_EQ(BuildIndexAt(1), c.buildIndex);
    EXPECT_EQ(Scenes().GetSceneAt(1)->name(), c.scene);
    EXPECT_EQ(provider->currentScene, c.buildIndex);
  }
}

TEST_F(SceneLevels, ReloadBeforeAnyLevelWarnsAndLoadsNothing) {
  provider->Reload();
  RunFrames(1);  // before the game controller's first level start
  EXPECT_EQ(LoggedContaining(eng::LogLevel::Warning, "nothing to reload"), 1);
  EXPECT_EQ(Scenes().sceneCount(), 1);
}

// The shipped main scene wires the level flow, the sky boxes and the QA console together.
TEST_F(SceneLevels, TheShippedMainSceneStartsTheFirstLevelQuietly) {
  eng::World& w = StartWorld();  // the shipped assets folder
  eng::SceneManager& scenes = w.sceneManager();
  eng::Scene* mainScene = LoadMainScene(w).scene;
  ASSERT_NE(mainScene, nullptr);
  RunFrames(4);

  ASSERT_EQ(scenes.sceneCount(), 2);
  EXPECT_EQ(scenes.GetSceneAt(1)->buildIndex(), 1);
  ASSERT_NE(w.FindFirst<LevelScript>(), nullptr);
  EXPECT_EQ(w.FindFirst<LevelScript>()->sceneObject().scene(), scenes.GetSceneAt(1));
  EXPECT_EQ(LevelsController::Instance()->LevelsCount(), scenes.buildSceneCount() - 1);
  EXPECT_EQ(w.activeScene(), mainScene);
  ASSERT_NE(w.skyBox(), nullptr);
  EXPECT_EQ(w.skyBox()->path(), "materials/sky_day.json");

  QAConsole* qa = w.FindFirst<QAConsole>();
  ASSERT_NE(qa, nullptr);
  ASSERT_TRUE(qa->qaPanel && qa->levelInputField && qa->loadLevelButton);
  EXPECT_FALSE(qa->qaPanel->activeSelf());
  EXPECT_TRUE(qa->showQAConsoleButton->Click());
  EXPECT_TRUE(qa->qaPanel->activeSelf());

  EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Warning), 0);
  EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 0);
}

}  // namespace
