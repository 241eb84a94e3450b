// The HUD's view of the level in play: the loading text while a level loads, and the
// level's battle stages as the player clears them.
//
// Loading. The loading text (a LoadingScreen's object, over the loading cover) is shown at
// every OnLevelLoadingStart of the level controller and hidden at its OnLevelLoaded. Keep
// it active in the scene, so it shows from the first frame, before the first load begins.
//
// Stages. At OnLevelLoaded it counts the battle stages of the loaded level (the live
// BattleStage components) as n, shows the first n entries of stageProgress and hides the
// rest, spreads the shown ones along the bar (entry k at k / n of stageSpan, centred on
// their parent), resets the entries (the first stage in progress) and empties the bar.
// The k-th BattleTriggerEnteredEvent of the level marks entry k in progress; the k-th
// AllEnemiesOnCurrentBattleStageDead ends stage k (done, the next in progress) and fills the
// bar to k / n. A level without stages hides the stage progress; a level with more stages
// than entries shows every entry, and its bar counts all the stages.
//
// It joins the event hub when created and the level controller before its first frame,
// and leaves both when destroyed.
//
// Designer fields:
//   loadingScreen   the loading text's LoadingScreen
//   stageProgress   the stage entries (their images' rectangles are placed here)
//   progressBar     the bar that cleared stages fill
//   stageSpan       canvas units along which the shown entries are spread: the bar's width
#pragma once

#include <vector>

#include "core/game_events.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/event.h"
#include "engine/tracked.h"
#include "ui/loading_screen.h"
#include "ui/progress_bar.h"
#include "ui/stage_progress.h"

class BattleStage;

class LevelHud : public eng::Component {
  BR_COMPONENT(LevelHud)

 public:
  eng::Ref<LoadingScreen> loadingScreen;          // designer
  eng::Ref<StageProgress> stageProgress;          // designer
  eng::Ref<Morvek::UI::ProgressBar> progressBar;  // designer
  float stageSpan = 300.f;                        // designer, canvas units
  static void DescribeFields(eng::Fields<LevelHud>& f) {
    f.Add<&LevelHud::loadingScreen>("loadingScreen")
        .Add<&LevelHud::stageProgress>("stageProgress")
        .Add<&LevelHud::progressBar>("progressBar")
        .Add<&LevelHud::stageSpan>("stageSpan");
  }

  // The level controller's events.
  void OnLevelLoadingStart();
  void OnLevelLoaded();

  // The stages of the level loaded last, and those begun and cleared since.
  int stageCount() const { return stages_; }
  int stagesBegun() const { return begun_; }
  int stagesCleared() const { return cleared_; }

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void OnBattleBegun(eng::Component* sender, const GameEvents::BattleTriggerEnteredEvent& e);
  void OnStageCleared(eng::Component* sender,
                      const GameEvents::AllEnemiesOnCurrentBattleStageDead& e);
  void ShowLoading(bool shown);
  int CountStages();
  void LayOutEntries();

  eng::Connection battleBegun_;
  eng::Connection stageCleared_;
  eng::Connection levelLoadingStart_;
  eng::Connection levelLoaded_;
  std::vector<BattleStage*> found_;  // scratch of CountStages
  int stages_ = 0;
  int begun_ = 0;
  int cleared_ = 0;
};
