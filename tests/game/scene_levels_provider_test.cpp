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
#include "engine/ui/text.h"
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

  // The cover carries the text that says when a level could not be loaded, hidden.
  auto* levels = w.FindFirst<SceneLevelsProvider>();
  ASSERT_TRUE(levels && levels->coverMessage);
  EXPECT_FALSE(levels->coverMessage->sceneObject().activeInHierarchy());
  EXPECT_EQ(levels->coverMessage->sceneObject().transform().parent()->sceneObject().name(),
            "Cover");

  EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Warning), 0);
  EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 0);
}

// Level scenes that fail to load at run time: a build list held in memory, where a level is
// either a good scene or a file that is not JSON.
class SceneLevelsFallback : public spine_test::SpineTest {
 protected:
  struct Run {
    std::vector<std::string> loaded;  // the level scene loaded, by name, at each report
    int messageFrames = 0;            // frames in which the cover's text showed
    std::string lastMessage;          // the cover's text at the end, if it showed
    int currentScene = 0;
    int savedLevel = 0;
  };

  // Starts the game at saved level `saved` over these levels ("bad" for a broken one) and
  // runs `frames` frames.
  Run Play(const std::vector<std::string>& levels, int saved, int frames) {
    world.reset();
    spine_test::ResetProcessState();
    assets = std::make_unique<eng::AssetDatabase>("/nonexistent");
    std::string list = R"({"scenes": ["scenes/main.json")";
    assets->AddMemoryFile("scenes/main.json", R"({"objects": []})");
    for (size_t i = 0; i < levels.size(); ++i) {
      const std::string path = "scenes/level_" + std::to_string(i + 1) + ".json";
      list += ", \"" + path + "\"";
      assets->AddMemoryFile(path, levels[i] == "bad"
                                      ? "{ not a scene"
                                      : R"({"name": ")" + levels[i] + R"(", "objects": []})");
    }
    assets->AddMemoryFile("build.json", list + "]}");
    world = std::make_unique<eng::World>(
        eng::Services{&prefs, &analytics, &social, &logWindow, assets.get()});
    MainScene main = Boot();
    eng::SceneObject& holder = main.scene->CreateObject("Levels");
    auto* provider = &holder.AddComponent<SceneLevelsProvider>();
    auto* controller = &holder.AddComponent<LevelsController>();
    eng::SceneObject& message = main.scene->CreateObject("Message");
    message.SetActive(false);
    provider->coverMessage = &message.AddComponent<eng::ui::Text>();
    SLS::Data().Game.Level.Load(saved);

    Run run;
    controller->OnLevelLoaded.Subscribe([&run, this] {
      eng::Scene* level = world->sceneManager().GetSceneAt(1);
      run.loaded.push_back(level ? level->name() : "none");
    });
    for (int i = 0; i < frames; ++i) {
      RunFrames(1);
      if (message.activeInHierarchy()) {
        ++run.messageFrames;
        run.lastMessage = provider->coverMessage->text;
      }
    }
    if (!message.activeInHierarchy()) run.lastMessage += " (hidden)";
    run.currentScene = provider->currentScene;
    run.savedLevel = SLS::Data().Game.Level.Value();
    return run;
  }

  std::unique_ptr<eng::AssetDatabase> assets;
};

TEST_F(SceneLevelsFallback, ALevelThatFailsIsPassedOverForTheNextThatLoads) {
  struct Case {
    const char* what;
    std::vector<std::string> levels;
    int saved;
    std::vector<std::string> loaded;
    int currentScene;
    const char* lastMessage;
    int failures;  // error lines of the provider
  };
  const Case cases[] = {
      {"all good", {"L1", "L2", "L3"}, 1, {"L2"}, 2, " (hidden)", 0},
      {"the next one",
       {"L1", "bad", "L3"},
       1,
       {"L3"},
       3,
       "This level could not be loaded (hidden)",
       1},
      {"wrapping past the last",
       {"L1", "L2", "bad"},
       2,
       {"L1"},
       1,
       "This level could not be loaded (hidden)",
       1},
      {"several in a row",
       {"bad", "bad", "L3"},
       0,
       {"L3"},
       3,
       "This level could not be loaded (hidden)",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Run run = Play(c.levels, c.saved, 200);
    EXPECT_EQ(run.loaded, c.loaded);
    EXPECT_EQ(run.currentScene, c.currentScene);
    EXPECT_EQ(run.lastMessage, c.lastMessage);
    EXPECT_EQ(LoggedContaining(eng::LogLevel::Error, "SceneLevelsProvider: level scene"),
              c.failures);
    if (c.failures) {
      // Two seconds at 60 frames a second, give or take the frame the wait ends in.
      EXPECT_GE(run.messageFrames, 119);
      EXPECT_LE(run.messageFrames, 122);
    }
    EXPECT_EQ(run.savedLevel, c.saved);  // the player's progress still names its level
    logged.sink().Clear();
  }
}

TEST_F(SceneLevelsFallback, WhenNoLevelLoadsTheCoverSaysSoAndStays) {
  for (const std::vector<std::string>& levels :
       {std::vector<std::string>{"bad", "bad", "bad"}, std::vector<std::string>{"bad"},
        std::vector<std::string>{}}) {
    SCOPED_TRACE(levels.size());
    const Run run = Play(levels, 0, 600);
    EXPECT_TRUE(run.loaded.empty());
    EXPECT_EQ(run.lastMessage, "No level could be loaded");
    EXPECT_EQ(run.currentScene, -1);
    EXPECT_EQ(world->sceneManager().sceneCount(), 1);
    EXPECT_EQ(run.savedLevel, 0);
  }
}

}  // namespace
