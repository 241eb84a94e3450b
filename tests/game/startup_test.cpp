// The start-up of the main scene in three waves: creation, before the first frame, and the
// frame after it, told by probes that subscribe the way the coin counter, the level text,
// the menu and the tutorial do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/save_load_system.h"
#include "fixture.h"
#include "game/game_c.h"

namespace {

using Journal = std::vector<std::string>;

// Subscribes to OnInitComplite when created (the coin counter, the level text) and, inside
// that handler, to OnLevelStart (the level text's SetLevel).
class CreatedProbe : public eng::Component {
  BR_COMPONENT(CreatedProbe)

 public:
  explicit CreatedProbe(Journal* j = nullptr) : journal(j) {}
  Journal* journal;

 protected:
  void OnCreate() override {
    GameC* game = GameC::Instance();
    SaveLoadSystem* save = SaveLoadSystem::Instance();
    journal->push_back(std::string("created: game ") + (game ? "set" : "unset") + ", tree " +
                       (save && save->Data() ? std::to_string(save->Data()->Game.Level.Value())
                                             : std::string("missing")));
    if (game)
      game->OnInitComplite.Subscribe(eng::Delegate<void()>::Bind<&CreatedProbe::OnInit>(this));
  }

 private:
  void OnInit() {
    Note("init");
    GameC::Instance()->OnLevelStart.Subscribe(
        eng::Delegate<void(int)>::Bind<&CreatedProbe::OnLevelStart>(this));
  }
  void OnLevelStart(int level) { Note("level start " + std::to_string(level)); }
  void Note(const std::string& what) {
    journal->push_back(what + " @" + std::to_string(world().frameCount()) + " after " +
                       std::to_string(world().Logs().Size()) + " log lines");
  }
};

// Subscribes before its first frame (the menu to OnInitComplite, the tutorial to
// OnLevelStart); the tutorial's handler removes itself while the event is delivered.
class FirstFrameProbe : public eng::Component {
  BR_COMPONENT(FirstFrameProbe)

 public:
  explicit FirstFrameProbe(Journal* j = nullptr) : journal(j) {}
  Journal* journal;

 protected:
  void OnFirstFrame() override {
    journal->push_back("first frame: target " + std::to_string(world().targetFrameRate()));
    GameC& game = *GameC::Instance();
    game.OnInitComplite.Subscribe(eng::Delegate<void()>::Bind<&FirstFrameProbe::OnInit>(this));
    game.OnLevelStart.Subscribe(LevelStartOnce());
    game.OnLevelStart.Subscribe(eng::Delegate<void(int)>::Bind<&FirstFrameProbe::Every>(this));
  }

 private:
  eng::Delegate<void(int)> LevelStartOnce() {
    return eng::Delegate<void(int)>::Bind<&FirstFrameProbe::Once>(this);
  }
  void OnInit() { Note("menu init"); }
  void Once(int level) {
    GameC::Instance()->OnLevelStart.Unsubscribe(LevelStartOnce());
    Note("tutorial " + std::to_string(level));
  }
  void Every(int level) { Note("swipe " + std::to_string(level)); }
  void Note(const std::string& what) {
    journal->push_back(what + " @" + std::to_string(world().frameCount()) + " after " +
                       std::to_string(world().Logs().Size()) + " log lines");
  }
};

class StartUp : public spine_test::SpineTest {
 protected:
  Journal journal;
};

// The designer may put the HUD above the controllers; the creation order of the types still
// registers the controller and loads the saved tree first.
TEST_F(StartUp, ControllerAndSavedTreeExistWhenComponentsLaidOutBeforeThemAreCreated) {
  prefs.SetString(SaveLoadSystem::DataKey, R"({"Game":{"Level":{"Value":4}}})");
  eng::Scene& scene = world->CreateScene("Main");
  scene.CreateObject("Hud").AddComponent<CreatedProbe>(&journal);
  scene.CreateObject("GameController").AddComponent<GameC>();
  scene.CreateObject("SaveLoadSystem").AddComponent<SaveLoadSystem>();
  world->ActivateScene(scene);
  EXPECT_EQ(journal, (Journal{"created: game set, tree 4"}));

  RunFrames(2);
  EXPECT_EQ(journal, (Journal{"created: game set, tree 4", "init @2 after 0 log lines",
                              "level start 4 @2 after 2 log lines"}));
}

TEST_F(StartUp, TheThreeWavesRunInOrderAndTheFirstLevelStartsInTheSecondFrame) {
  MainScene main = Boot();
  EXPECT_EQ(GameC::Instance(), main.game);
  EXPECT_EQ(SaveLoadSystem::Instance(), main.saveSystem);
  EXPECT_TRUE(main.saveSystem->sceneObject().survivesSceneLoads());
  eng::SceneObject& hud = main.scene->CreateObject("Hud");
  hud.AddComponent<CreatedProbe>(&journal);
  hud.AddComponent<FirstFrameProbe>(&journal);
  EXPECT_EQ(world->targetFrameRate(), -1);

  RunFrames(1);
  EXPECT_EQ(world->targetFrameRate(), 60);
  EXPECT_TRUE(analytics.Events().empty());
  EXPECT_EQ(journal, (Journal{"created: game set, tree 0", "first frame: target 60"}));

  // Frame 2: the creation-time subscriber, then the analytics initialisation (its log line),
  // then the one subscribed before the first frame; then the level start reaches the
  // subscription made inside an init handler, and the self-removing handler does not stop
  // delivery to the one after it.
  journal.clear();
  RunFrames(1);
  EXPECT_EQ(journal, (Journal{"init @2 after 0 log lines", "menu init @2 after 1 log lines",
                              "tutorial 0 @2 after 2 log lines", "swipe 0 @2 after 2 log lines",
                              "level start 0 @2 after 2 log lines"}));
  EXPECT_EQ(analytics.Events().size(), 1u);

  journal.clear();
  RunFrames(30);
  EXPECT_TRUE(journal.empty());
  main.game->RestartLevel();
  EXPECT_EQ(journal,
            (Journal{"swipe 0 @32 after 3 log lines", "level start 0 @32 after 3 log lines"}));
}

}  // namespace
