/*
 * Runs the level cycle: LevelEnd reports the result, then NextLevel or RestartLevel leads back to
 * LoadLevel. LevelEnd leaves the saved index alone; UnloadLevel moves it.
 */
#include "game/game_c.h"

#include "core/coroutine_template.h"
#include "core/save_load_system.h"
#include "engine/math.h"
#include "engine/world.h"
#include "game/analytics_helper.h"

void GameC::OnCreate() {
  RegisterFirstInstance(this);
}

void GameC::OnFirstFrame() {
  world().SetTargetFrameRate(60);
  // Subscribed before InitComplete raises the event, so analytics is initialised before LoadLevel
  // reports the first start.
  OnInitComplite.Subscribe(&AnalyticsHelper::Init);
  CoroutineTemplate::DoAfterNextFrameCoroutine(this, [this] { InitComplete(); });
}

void GameC::InitComplete() {
  OnInitComplite.Raise();
  LoadLevel();
}

void GameC::LoadLevel() {
  const int level = SLS::Data().Game.Level.Value();
  AnalyticsHelper::StartLevel();
  OnLevelStart.Raise(level);
}

void GameC::UnloadLevel(bool nextLvl) {
  if (!nextLvl) return;
  StoredValue<int>& level = SLS::Data().Game.Level;
  level.SetValue(eng::SaturatingAdd(level.Value(), 1));
}

void GameC::LevelEnd(bool playerWin) {
  if (playerWin) {
    AnalyticsHelper::CompleteLevel();
  } else {
    AnalyticsHelper::FailLevel();
  }
  OnLevelEnd.Raise(playerWin);
}

void GameC::NextLevel() {
  // Must come before the load, which reads the saved index: 4 becomes 5, and OnLevelStart carries
  // 5.
  UnloadLevel(true);
  LoadLevel();
}

void GameC::RestartLevel() {
  LoadLevel();
}
