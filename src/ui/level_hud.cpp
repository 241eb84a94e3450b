/*
 * Turns level and battle events into the state of the loading text, the stage entries and the bar.
 * OnLevelLoaded sets the stage count and zeroes the begun and cleared counters; the two battle
 * handlers then advance one counter each and draw from it. Each widget is optional and is checked
 * before use, while the counters advance without them.
 */
#include "ui/level_hud.h"

#include <algorithm>

#include "battle/battle_stage.h"
#include "core/event_aggregator.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"
#include "game/levels_controller.h"

namespace {
using Handler = eng::Delegate<void()>;
using BegunHandler = EventAggregator::Callback<GameEvents::BattleTriggerEnteredEvent>;
using ClearedHandler = EventAggregator::Callback<GameEvents::AllEnemiesOnCurrentBattleStageDead>;
}  // namespace

void LevelHud::OnCreate() {
  // The connections are kept as members because their lifetime is the subscription's: they end
  // with the component, so it needs no OnDestroy to leave the events.
  battleBegun_ = EventAggregator::Connect<GameEvents::BattleTriggerEnteredEvent>(
      BegunHandler::Bind<&LevelHud::OnBattleBegun>(this));
  stageCleared_ = EventAggregator::Connect<GameEvents::AllEnemiesOnCurrentBattleStageDead>(
      ClearedHandler::Bind<&LevelHud::OnStageCleared>(this));
}

void LevelHud::OnFirstFrame() {
  if (LevelsController* levels = LevelsController::Instance()) {
    levelLoadingStart_ =
        levels->OnLevelLoadingStart.Connect(Handler::Bind<&LevelHud::OnLevelLoadingStart>(this));
    levelLoaded_ = levels->OnLevelLoaded.Connect(Handler::Bind<&LevelHud::OnLevelLoaded>(this));
  }
}

void LevelHud::ShowLoading(bool shown) {
  if (LoadingScreen* loading = loadingScreen.get()) loading->sceneObject().SetActive(shown);
}

void LevelHud::OnLevelLoadingStart() {
  ShowLoading(true);
}

void LevelHud::OnLevelLoaded() {
  ShowLoading(false);
  // Counted first, since the layout and the bar below both work from stages_.
  stages_ = CountStages();
  begun_ = 0;
  cleared_ = 0;
  if (StageProgress* progress = stageProgress.get()) {
    progress->sceneObject().SetActive(stages_ > 0);
    LayOutEntries();
    progress->Reset();
  }
  if (Morvek::UI::ProgressBar* bar = progressBar.get(); bar && stages_ > 0) {
    bar->SetProgress(0, stages_);
  }
}

int LevelHud::CountStages() {
  // Emptied once, then filled root by root. The pointers stay in the vector after the count but
  // must not be used later, when their stages may be gone.
  found_.clear();
  for (const auto& scene : world().scenes()) {
    for (const eng::SceneObject* root : scene->roots()) root->GetComponentsInChildren(found_);
  }
  return static_cast<int>(std::count_if(found_.begin(), found_.end(), [](const BattleStage* s) {
    const eng::SceneObject& o = s->sceneObject();
    return o.live() && !o.destroyed() && s->enabled();
  }));
}

void LevelHud::LayOutEntries() {
  StageProgress* progress = stageProgress.get();
  if (!progress) return;
  const int shown = std::min(stages_, static_cast<int>(progress->stages.size()));
  for (int i = 0; i < static_cast<int>(progress->stages.size()); ++i) {
    eng::ui::Image* image = progress->stages[static_cast<size_t>(i)].image.get();
    if (!image) continue;
    image->sceneObject().SetActive(i < shown);
    if (i >= shown) continue;
    if (eng::ui::RectTransform* rect = image->GetComponent<eng::ui::RectTransform>()) {
      // Entry k of n at k / n of the bar: the last one at its end, none at its start.
      const float along = static_cast<float>(i + 1) / static_cast<float>(stages_);
      // With stageSpan 300 and 3 stages, the entries stand at -50, 50 and 150. The divisor is
      // stages_, not the shown count, so entries match the bar's fill: 4 stages with 3 entries
      // give -75, 0 and 75.
      rect->anchoredPosition.x = stageSpan * (along - 0.5f);
    }
  }
}

void LevelHud::OnBattleBegun(eng::Component*, const GameEvents::BattleTriggerEnteredEvent&) {
  // Counted before the checks, so stagesBegun stays right when no entry is left: with 3 entries, a
  // fourth battle makes it 4 and marks nothing. Entry k has index k - 1.
  ++begun_;
  StageProgress* progress = stageProgress.get();
  if (!progress || begun_ > static_cast<int>(progress->stages.size())) return;
  progress->stages[static_cast<size_t>(begun_ - 1)].InProgress();
}

void LevelHud::OnStageCleared(eng::Component*,
                              const GameEvents::AllEnemiesOnCurrentBattleStageDead&) {
  ++cleared_;
  if (StageProgress* progress = stageProgress.get();
      progress && cleared_ <= static_cast<int>(progress->stages.size())) {
    progress->EndStage(cleared_);
  }
  if (Morvek::UI::ProgressBar* bar = progressBar.get(); bar && stages_ > 0) {
    // The clamp keeps the bar at full if more clears arrive than stages were counted; cleared_
    // itself keeps growing.
    bar->SetProgress(std::min(cleared_, stages_), stages_);
  }
}
