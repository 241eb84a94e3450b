// The level controller with the providers that are ready at once: object templates built in
// code (three levels), the custom provider, and no provider at all. Every level start goes
// through the real game controller and save system.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/save_load_system.h"
#include "engine/assets.h"
#include "fixture.h"
#include "game/custom_levels_provider.h"
#include "game/game_c.h"
#include "game/levels_controller.h"
#include "game/prefab_levels_provider.h"

namespace {

using Journal = std::vector<std::string>;

// Sits on each level template. Its created hook says whether the level copy that the
// provider held until now was already marked destroyed: "old: none", "old: destroyed" or
// "old: alive".
class LevelCopyRecorder : public eng::Component {
  BR_COMPONENT(LevelCopyRecorder)

 public:
  static inline Journal* journal = nullptr;
  static inline PrefabLevelsProvider* provider = nullptr;

 protected:
  void OnCreate() override {
    if (!journal) return;
    const eng::SceneObject* old = provider ? provider->currentLevel.get() : nullptr;
    journal->push_back(std::to_string(world().frameCount()) + " " + sceneObject().name() +
                       " made, old: " +
                       (!old               ? "none"
                        : old->destroyed() ? "destroyed"
                                           : "alive"));
  }
};

enum class Provider { Templates, NoTemplates, Custom, None };

class LevelsFlow : public spine_test::SpineTest {
 protected:
  LevelsFlow() { LevelCopyRecorder::journal = &journal; }
  ~LevelsFlow() override {
    world.reset();  // before the templates go
    LevelCopyRecorder::journal = nullptr;
    LevelCopyRecorder::provider = nullptr;
  }

  // The main scene with a "Levels" object holding `kind` and the controller, which records
  // its events. The test's own level-start subscriber comes after the controller's.
  void BootLevels(Provider kind, int savedIndex = 0) {
    main = Boot();
    SLS::Data().Game.Level.Load(savedIndex);
    eng::SceneObject& levels = main.scene->CreateObject("Levels");
    if (kind == Provider::Templates || kind == Provider::NoTemplates) {
      prefab = &levels.AddComponent<PrefabLevelsProvider>();
      if (kind == Provider::Templates) {
        for (const char* name : {"Level A", "Level B", "Level C"})
          prefab->levels.push_back(Template(name));
      }
      LevelCopyRecorder::provider = prefab;
    } else if (kind == Provider::Custom) {
      levels.AddComponent<CustomLevelsProvider>();
    }
    controller = &levels.AddComponent<LevelsController>();
    controller->OnLevelLoadingStart.Subscribe([this] { Note("loading start"); });
    controller->OnLevelLoaded.Subscribe([this] { Note("loaded"); });
    RunFrames(1);  // the controller joins OnLevelStart before its first frame
    main.game->OnLevelStart.Subscribe([this](int) { Note("level start delivered on"); });
  }

  // A new run with nothing left of the last one.
  void Restart() {
    StartWorld();
    templates.clear();
    journal.clear();
    logged.sink().Clear();
  }

  eng::ObjectTemplate* Template(const char* name) {
    auto scene = std::make_unique<eng::Scene>(name, world.get());
    eng::SceneObject& root = scene->CreateObject(name);
    root.AddComponent<LevelCopyRecorder>();
    scene->CreateObject("Path", &root);
    templates.push_back(std::make_unique<eng::ObjectTemplate>(std::move(scene)));
    return templates.back().get();
  }

  void Note(const char* what) { journal.push_back(std::to_string(Frame()) + " " + what); }
  // Level copies at the root of the main scene that are not marked destroyed.
  std::vector<std::string> LiveLevels() const {
    std::vector<std::string> names;
    for (const eng::SceneObject* root : main.scene->roots()) {
      if (root->GetComponent<LevelCopyRecorder>() && !root->destroyed())
        names.push_back(root->name());
    }
    return names;
  }

  std::vector<std::unique_ptr<eng::ObjectTemplate>> templates;
  Journal journal;
  MainScene main;
  PrefabLevelsProvider* prefab = nullptr;
  LevelsController* controller = nullptr;
};

// A template level is ready inside the level-start delivery: loading start, the copy and
// the report all come before the next subscriber of OnLevelStart hears of the start.
TEST_F(LevelsFlow, TheSavedIndexPicksATemplateInACycleAndReportsWithinTheLevelStart) {
  struct Case {
    int saved;
    const char* level;
  };
  const Case cases[] = {{0, "Level A"},
                        {7, "Level B"},
                        {2, "Level C"},
                        {3, "Level A"},
                        {-1, "Level C"}};  // a damaged save still lands on a level
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    Restart();
    BootLevels(Provider::Templates, c.saved);
    RunFrames(1);
    const Journal expected = {"2 loading start", std::string("2 ") + c.level + " made, old: none",
                              "2 loaded", "2 level start delivered on"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(LiveLevels(), std::vector<std::string>{c.level});
    EXPECT_EQ(controller->LevelsCount(), 3);
  }
}

TEST_F(LevelsFlow, RestartMarksTheOldCopyDestroyedBeforeTheNewOneIsMade) {
  BootLevels(Provider::Templates, 1);
  RunFrames(2);
  eng::Ref<eng::SceneObject> first = prefab->currentLevel;
  journal.clear();

  main.game->RestartLevel();
  const Journal expected = {"3 loading start", "3 Level B made, old: destroyed", "3 loaded",
                            "3 level start delivered on"};
  EXPECT_EQ(journal, expected);
  RunFrames(1);
  EXPECT_FALSE(first);  // removed at the end of the frame
  EXPECT_EQ(LiveLevels(), std::vector<std::string>{"Level B"});
  EXPECT_EQ(main.scene->roots().size(), 4u);  // controller, save system, Levels, the level
}

TEST_F(LevelsFlow, TemplateReloadRebuildsTheLastIndexWithoutReadingTheSave) {
  BootLevels(Provider::Templates, 7);  // index 1
  RunFrames(1);
  SLS::Data().Game.Level.Load(0);
  journal.clear();

  controller->Reload();
  const Journal expected = {"2 loading start", "2 Level B made, old: destroyed", "2 loaded"};
  EXPECT_EQ(journal, expected);
  EXPECT_EQ(prefab->currentLevelIndex, 1);
  RunFrames(1);
  EXPECT_EQ(LiveLevels(), std::vector<std::string>{"Level B"});
}

// The controller's link to its provider undoes itself: once the controller is destroyed, a
// report reaches nothing of it (under the address sanitizer a call into the freed controller
// would fail the test), while the provider goes on loading.
TEST_F(LevelsFlow, ADestroyedControllerHearsNoFurtherReports) {
  BootLevels(Provider::Templates);
  RunFrames(1);
  ASSERT_EQ(prefab->OnLevelLoaded.SubscriberCount(), 1u);
  world->Destroy(*controller);
  RunFrames(1);
  EXPECT_EQ(prefab->OnLevelLoaded.SubscriberCount(), 0u);
  journal.clear();

  prefab->LoadLevel(1);
  EXPECT_EQ(journal, Journal{"3 Level B made, old: destroyed"});
  EXPECT_EQ(LiveLevels(), std::vector<std::string>{"Level B"});
}

// Providers that report no levels: the controller asks for 0 and the provider decides.
TEST_F(LevelsFlow, WithoutLevelsTheProviderDecidesAndWithoutAProviderOnlyLoadingStarts) {
  struct Case {
    const char* name;
    Provider kind;
    Journal expected;  // start, then restart, then reload
    int warnings;
    int errors;
  };
  const Case cases[] = {
      {"custom provider reports at once",
       Provider::Custom,
       {"2 loading start", "2 loaded", "2 level start delivered on", "2 loading start", "2 loaded",
        "2 level start delivered on", "2 loading start", "2 loaded"},
       0,
       0},
      {"template provider without templates loads nothing",
       Provider::NoTemplates,
       {"2 loading start", "2 level start delivered on", "2 loading start",
        "2 level start delivered on", "2 loading start"},
       0,
       3},
      {"no provider",
       Provider::None,
       {"2 loading start", "2 level start delivered on", "2 loading start",
        "2 level start delivered on", "2 loading start"},
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    BootLevels(c.kind);
    RunFrames(1);
    main.game->RestartLevel();
    controller->Reload();
    EXPECT_EQ(journal, c.expected);
    EXPECT_EQ(controller->LevelsCount(), 0);
    EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Warning), c.warnings);
    EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Error), c.errors);
  }
  // The last case: the missing provider is named once, with the controller as context.
  EXPECT_EQ(logged.sink().Count(eng::LogLevel::Warning, "Провайдер не выбран! Так это не работает"),
            1);
  for (const auto& line : logged.Lines()) {
    if (line.level == eng::LogLevel::Warning) {
      EXPECT_EQ(line.context.component, controller);
    }
  }
}

}  // namespace
