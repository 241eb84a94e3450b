// The QA console beside the real level flow: the main scene with the game controller, the
// save system, the level controller with a scene provider and a console built in code, on
// the build list of tests/data/qa (the main scene and four levels).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/save_load_system.h"
#include "engine/assets.h"
#include "engine/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "fixture.h"
#include "game/game_c.h"
#include "game/levels_controller.h"
#include "game/qa_console.h"
#include "game/scene_levels_provider.h"

namespace {

std::filesystem::path TestData(const char* set) {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / set;
}

class QAConsoleFlow : public spine_test::SpineTest {
 protected:
  QAConsoleFlow() { Reboot(); }
  ~QAConsoleFlow() override { world.reset(); }

  // A fresh run, five frames in: level 1 (build index 1) is loaded and reported.
  void Reboot() {
    world.reset();
    spine_test::ResetProcessState();
    prefs.DeleteKey(SaveLoadSystem::DataKey);
    world = std::make_unique<eng::World>(
        eng::Services{&prefs, &analytics, &social, &logWindow, &assets});
    main = Boot();
    eng::SceneObject& levels = main.scene->CreateObject("Levels");
    provider = &levels.AddComponent<SceneLevelsProvider>();
    levels.AddComponent<LevelsController>().OnLevelLoadingStart.Subscribe(
        [this] { ++loadingStarts; });
    loadingStarts = 0;
    BuildConsole();
    RunFrames(5);
    logged.sink().Clear();
  }

  // Laid out as in the main scene: the show button, and the hidden panel with the input
  // field and the load button. The canvas starts inactive so that the console is created
  // with its references already set.
  void BuildConsole() {
    eng::SceneObject& canvas = main.scene->CreateObject("QAConsoleCanvas");
    canvas.SetActive(false);
    show =
        &main.scene->CreateObject("ShowQAConsoleButton", &canvas).AddComponent<eng::ui::Button>();
    panel = &main.scene->CreateObject("QAPanel", &canvas);
    panel->SetActive(false);
    input = &main.scene->CreateObject("LevelInputField", panel).AddComponent<eng::ui::InputField>();
    load = &main.scene->CreateObject("LoadLevelButton", panel).AddComponent<eng::ui::Button>();
    console = &canvas.AddComponent<QAConsole>();
    console->showQAConsoleButton = show;
    console->qaPanel = panel;
    console->levelInputField = input;
    console->loadLevelButton = load;
    canvas.SetActive(true);
  }

  // What a tester does: open the console, type, press load.
  void Type(const std::string& text) {
    show->Click();
    input->text = text;
    load->Click();
  }

  eng::SceneManager& Scenes() { return world->sceneManager(); }
  int BuildIndexAt(int position) {
    eng::Scene* s = Scenes().GetSceneAt(position);
    return s ? s->buildIndex() : -1;
  }
  int SavedLevel() { return SLS::Data().Game.Level.Value(); }

  eng::AssetDatabase assets{TestData("qa")};
  MainScene main;
  SceneLevelsProvider* provider = nullptr;
  QAConsole* console = nullptr;
  eng::ui::Button* show = nullptr;
  eng::ui::Button* load = nullptr;
  eng::ui::InputField* input = nullptr;
  eng::SceneObject* panel = nullptr;
  int loadingStarts = 0;
};

// The jump bypasses the level flow; the flow picks up from the new saved index afterwards.
TEST_F(QAConsoleFlow, JumpingToThreeReplacesTheLevelSceneAndSavesTheIndex) {
  ASSERT_EQ(BuildIndexAt(1), 1);
  ASSERT_FALSE(prefs.HasKey(SaveLoadSystem::DataKey));

  Type("3");
  EXPECT_FALSE(console->isOpen);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(SavedLevel(), 3);
  // The save request wrote at once: no save window was open.
  EXPECT_NE(Stored(SaveLoadSystem::DataKey).find(R"("Level":{"Value":3})"), std::string::npos);

  RunFrames(1);  // the unload and the load take effect at the end of the frame
  EXPECT_EQ(Scenes().sceneCount(), 2);
  EXPECT_EQ(BuildIndexAt(1), 3);
  EXPECT_EQ(loadingStarts, 1);  // only the first start of the run
  EXPECT_EQ(provider->currentScene, 1);

  // A restart now loads build index (3 modulo 4) + 1.
  main.game->RestartLevel();
  RunFrames(5);
  EXPECT_EQ(Scenes().sceneCount(), 2);
  EXPECT_EQ(BuildIndexAt(1), 4);
}

TEST_F(QAConsoleFlow, NumbersThatNameNoLevelSceneAreRefusedAndChangeNothing) {
  struct Case {
    const char* typed;
    int buildIndex;  // 0: refused
  };
  const Case cases[] = {
      {"0", 0},   {"-1", 0},          {"5", 0},   {"abc", 0}, {"", 0},
      {"2.5", 0}, {"99999999999", 0}, {" 2 ", 2}, {"+4", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    Reboot();
    Type(c.typed);
    RunFrames(1);
    EXPECT_FALSE(panel->activeSelf());
    if (c.buildIndex == 0) {
      EXPECT_EQ(LoggedContaining(eng::LogLevel::Warning, "no level scene"), 1);
      EXPECT_EQ(SavedLevel(), 0);
      EXPECT_FALSE(prefs.HasKey(SaveLoadSystem::DataKey));
      EXPECT_EQ(BuildIndexAt(1), 1);
    } else {
      EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Warning), 0);
      EXPECT_EQ(SavedLevel(), c.buildIndex);
      EXPECT_EQ(BuildIndexAt(1), c.buildIndex);
    }
    EXPECT_EQ(Scenes().sceneCount(), 2);
  }
}

TEST_F(QAConsoleFlow, TheShowButtonTogglesThePanelAndLoadingClosesIt) {
  struct Step {
    bool onShowButton;  // otherwise the load button
    bool open;
  };
  const Step steps[] = {{true, true}, {true, false}, {true, true}, {false, false}, {true, true}};
  input->text = "2";
  ASSERT_FALSE(panel->activeSelf());
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    EXPECT_TRUE((s.onShowButton ? show : load)->Click());
    EXPECT_EQ(console->isOpen, s.open);
    EXPECT_EQ(panel->activeSelf(), s.open);
  }
}

}  // namespace
