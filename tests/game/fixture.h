// A small world for tests of the game's spine: platform services that keep what they were
// given (preferences in memory, analytics events, the log window), frames at a fixed 1/60 s,
// and a reset of the state that outlives a world (the analytics flag and the event hub's
// lists), so that the tests pass run one per process and all in one process alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/main_scene.h"
#include "core/event_aggregator.h"
#include "core/game_events.h"
#include "engine/analytics.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/world.h"
#include "game/analytics_helper.h"

namespace spine_test {

inline constexpr float kFrameTime = 1.f / 60.f;

template <class T>
void ClearHubList() {
  EventAggregator::EventHolder<T>::Event.Clear();
}

// What a previous test may have left behind in process-wide state.
inline void ResetProcessState() {
  AnalyticsHelper::_levelWasStarted = false;
  ClearHubList<GameEvents::PimpleTouchedEvent>();
  ClearHubList<GameEvents::EnemyPopItDeathEvent>();
  ClearHubList<GameEvents::EnemyDeathBurstEvent>();
  ClearHubList<GameEvents::AllEnemiesOnCurrentBattleStageDead>();
  ClearHubList<GameEvents::BattleTriggerEnteredEvent>();
  ClearHubList<GameEvents::CoinAddedEvent>();
  ClearHubList<GameEvents::OnFirstScreenTouchEvent>();
}

class SpineTest : public ::testing::Test {
 protected:
  SpineTest() {
    ResetProcessState();
    StartWorld();
  }
  ~SpineTest() override {
    world.reset();  // its teardown still uses the services and may log
    ResetProcessState();
  }

  // A new run of the game on the same services; the old world goes first (one at a time).
  eng::World& StartWorld() {
    world.reset();
    liveScene = nullptr;
    world = std::make_unique<eng::World>(eng::Services{&prefs, &analytics, &social, &logWindow});
    return *world;
  }
  MainScene Boot() { return BuildMainScene(*world); }

  // An object of a live scene of its own, for tests that need no main scene: components
  // added to it are created at once.
  eng::SceneObject& LiveObject(std::string name) {
    if (!liveScene) {
      liveScene = &world->CreateScene("Test");
      world->ActivateScene(*liveScene);
    }
    return liveScene->CreateObject(std::move(name));
  }

  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) world->Frame(kFrameTime);
  }
  uint64_t Frame() const { return world->frameCount(); }

  std::string Stored(std::string_view key) const { return prefs.GetString(key, ""); }
  // The int that reached storage under `key`, or `fallback` when none did.
  int PersistedInt(const std::string& key, int fallback) const {
    auto it = prefs.Persisted().find(key);
    if (it == prefs.Persisted().end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
  }
  // Lines logged at `level` that contain `part`.
  int LoggedContaining(eng::LogLevel level, std::string_view part) const {
    int n = 0;
    for (const auto& line : logged.Lines()) {
      if (line.level == level && line.message.find(part) != std::string::npos) ++n;
    }
    return n;
  }

  eng::ScopedLogCapture logged;  // first in, last out: everything below may log
  eng::MemoryPreferenceStore prefs;
  eng::JsonLinesAnalytics analytics{""};
  eng::LocalSocial social;
  eng::LogWindow logWindow;
  std::unique_ptr<eng::World> world;
  eng::Scene* liveScene = nullptr;
};

}  // namespace spine_test
