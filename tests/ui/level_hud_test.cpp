// The HUD's level view: the loading text from the first frame of the shipped game until
// each level is up, and the stage progress of a level driven by its loads, battle starts
// and cleared stages.
#include "ui/level_hud.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_scene.h"
#include "battle/battle_stage.h"
#include "core/event_aggregator.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/fixture.h"
#include "game/game_c.h"
#include "game/levels_controller.h"
#include "ui/menu_ui.h"

namespace {

using GameEvents::AllEnemiesOnCurrentBattleStageDead;
using GameEvents::BattleTriggerEnteredEvent;

// The widgets wired as the shipped HUD wires them, built in code: kEntries stage entries
// along a bar of kSpan units, and levels of any number of stages.
class LevelHudStages : public spine_test::SpineTest {
 protected:
  static constexpr int kEntries = 4;
  static constexpr float kSpan = 400.f;

  LevelHudStages() {
    eng::SceneObject& root = LiveObject("StageProgress");
    progress = &root.AddComponent<StageProgress>();
    for (int i = 0; i < kEntries; ++i) {
      eng::SceneObject& entry = LiveObject("Stage" + std::to_string(i + 1));
      entry.transform().SetParent(&root.transform());
      entry.AddComponent<eng::ui::RectTransform>();
      StageProgress::Stage& s = progress->stages.emplace_back();
      s.image = &entry.AddComponent<eng::ui::Image>();
      s.inactiveSprite = "ring";
      s.inProgressSprite = "circle";
      s.doneSprite = "star";
    }
    eng::SceneObject& fill = LiveObject("Fill");
    fillImage = &fill.AddComponent<eng::ui::Image>();
    eng::SceneObject& owner = LiveObject("LevelHud");
    owner.SetActive(false);  // wired before its hooks run, as a loaded scene is
    hud = &owner.AddComponent<LevelHud>();
    hud->stageProgress = progress;
    hud->progressBar = &fill.AddComponent<Morvek::UI::ProgressBar>();
    hud->progressBar->bar = fillImage;
    hud->stageSpan = kSpan;
    owner.SetActive(true);
  }

  // A level of `n` stages has loaded; the stages of the level before are gone.
  void LoadLevel(int n) {
    for (eng::SceneObject* s : stageObjects) world->Destroy(*s);
    stageObjects.clear();
    RunFrames(1);
    for (int i = 0; i < n; ++i) {
      eng::SceneObject& s = LiveObject("Stage " + std::to_string(i + 1));
      s.AddComponent<BattleStage>();
      stageObjects.push_back(&s);
    }
    hud->OnLevelLoaded();
  }
  static void BeginBattle() { EventAggregator::Post(nullptr, BattleTriggerEnteredEvent{}); }
  static void ClearStage() { EventAggregator::Post(nullptr, AllEnemiesOnCurrentBattleStageDead{}); }

  // The entries as the player sees them: "-" hidden, "o" inactive, ">" in progress, "*" done.
  std::string Entries() const {
    std::string out;
    for (const StageProgress::Stage& s : progress->stages) {
      if (!s.image->sceneObject().activeInHierarchy()) {
        out += '-';
      } else {
        const std::string& sprite = s.image->sprite;
        out += sprite == "ring" ? 'o' : sprite == "circle" ? '>' : sprite == "star" ? '*' : '?';
      }
    }
    return out;
  }
  float EntryX(int i) const {
    return progress->stages[static_cast<size_t>(i)]
        .image->GetComponent<eng::ui::RectTransform>()
        ->anchoredPosition.x;
  }

  StageProgress* progress = nullptr;
  eng::ui::Image* fillImage = nullptr;
  LevelHud* hud = nullptr;
  std::vector<eng::SceneObject*> stageObjects;
};

TEST_F(LevelHudStages, ALevelShowsOneEntryPerStageAlongTheBarAndTheStagesAsTheyAreCleared) {
  struct Case {
    int stages;
    const char* loaded;   // the entries once the level is up
    const char* begun;    // after the first battle began
    const char* cleared;  // after the first stage was cleared
    float fillAfterOne;   // the bar then
  };
  const Case cases[] = {
      {1, ">---", ">---", "*---", 1.f},
      {3, ">oo-", ">oo-", "*>o-", 1.f / 3.f},
      {4, ">ooo", ">ooo", "*>oo", 0.25f},
      {6, ">ooo", ">ooo", "*>oo", 1.f / 6.f},  // more stages than entries: the bar counts all
      {2, ">o--", ">o--", "*>--", 0.5f},       // after a bigger level, the extra entries go
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stages);
    LoadLevel(c.stages);
    EXPECT_EQ(hud->stageCount(), c.stages);
    EXPECT_TRUE(progress->sceneObject().activeInHierarchy());
    EXPECT_EQ(Entries(), c.loaded);
    EXPECT_EQ(fillImage->fillAmount, 0.f);
    // Entry k of n at k / n of the bar, centred: the last shown one at its end.
    for (int i = 0; i < std::min(c.stages, kEntries); ++i) {
      EXPECT_NEAR(EntryX(i), kSpan * (static_cast<float>(i + 1) / c.stages - 0.5f), 1e-3f) << i;
    }
    BeginBattle();
    EXPECT_EQ(Entries(), c.begun);
    ClearStage();
    EXPECT_EQ(Entries(), c.cleared);
    EXPECT_FLOAT_EQ(fillImage->fillAmount, c.fillAfterOne);
  }
}

TEST_F(LevelHudStages, EveryStageClearedFillsTheBarAndALevelWithoutStagesHidesIt) {
  LoadLevel(3);
  for (int i = 0; i < 3; ++i) {
    BeginBattle();
    ClearStage();
  }
  EXPECT_EQ(Entries(), "***-");
  EXPECT_EQ(fillImage->fillAmount, 1.f);
  EXPECT_EQ(hud->stagesBegun(), 3);
  EXPECT_EQ(hud->stagesCleared(), 3);
  ClearStage();  // a stray clearance past the level's stages changes nothing shown
  EXPECT_EQ(Entries(), "***-");
  EXPECT_EQ(fillImage->fillAmount, 1.f);

  LoadLevel(0);
  EXPECT_FALSE(progress->sceneObject().activeInHierarchy());
  BeginBattle();
  ClearStage();
  EXPECT_FALSE(progress->sceneObject().activeInHierarchy());
  EXPECT_EQ(fillImage->fillAmount, 1.f) << "a hidden bar is left alone";

  LoadLevel(2);  // counts start again with each level
  EXPECT_TRUE(progress->sceneObject().activeInHierarchy());
  EXPECT_EQ(Entries(), ">o--");
  EXPECT_EQ(fillImage->fillAmount, 0.f);
  EXPECT_EQ(hud->stagesCleared(), 0);
}

// The shipped game: the loading text is up from the first frame drawn, stays while the
// first level loads, goes when it is up, and comes back at once for a restart's load.
class LevelHudShipped : public spine_test::SpineTest {
 protected:
  void Boot() {
    main = LoadMainScene(*world);
    ASSERT_TRUE(main.scene && main.game);
    hud = world->FindFirst<LevelHud>();
    ASSERT_TRUE(hud && hud->loadingScreen && hud->loadingScreen->loadingTMP && hud->stageProgress);
    LevelsController::Instance()->OnLevelLoaded.Subscribe([this] { ++loads; });
  }
  bool LoadingShown() const {
    const LoadingScreen& loading = *hud->loadingScreen;
    return loading.sceneObject().activeInHierarchy() &&
           loading.loadingTMP->text.rfind("Loading", 0) == 0 &&
           MenuUI::Instance()->blackImage->color().a == 1.f;
  }
  void RunUntilLoaded() {
    const int before = loads;
    for (int i = 0; i < 30 && loads == before; ++i) {
      RunFrames(1);
      if (loads == before) {
        EXPECT_TRUE(LoadingShown()) << "frame " << Frame();
      }
    }
    ASSERT_GT(loads, before) << "the level never loaded";
  }
  int LiveStages() const {
    std::vector<BattleStage*> stages;
    for (const auto& scene : world->scenes()) {
      for (const eng::SceneObject* root : scene->roots()) root->GetComponentsInChildren(stages);
    }
    return static_cast<int>(stages.size());
  }

  MainScene main;
  LevelHud* hud = nullptr;
  int loads = 0;
};

TEST_F(LevelHudShipped, TheLoadingTextShowsFromTheFirstFrameUntilEachLevelIsUp) {
  Boot();
  RunFrames(1);
  EXPECT_TRUE(LoadingShown()) << "the first frame";
  RunUntilLoaded();
  EXPECT_FALSE(hud->loadingScreen->sceneObject().activeInHierarchy());
  // The level's stages, counted as the level came up.
  ASSERT_GT(LiveStages(), 0);
  EXPECT_EQ(hud->stageCount(), LiveStages());
  int shown = 0;
  for (const StageProgress::Stage& s : hud->stageProgress->stages) {
    shown += s.image && s.image->sceneObject().activeInHierarchy() ? 1 : 0;
  }
  EXPECT_EQ(shown, std::min(LiveStages(), static_cast<int>(hud->stageProgress->stages.size())));

  main.game->RestartLevel();
  EXPECT_TRUE(LoadingShown()) << "in the restart's own call";
  RunUntilLoaded();
  EXPECT_FALSE(hud->loadingScreen->sceneObject().activeInHierarchy());
}

}  // namespace
