/*
 * Reports level starts, wins and losses to the analytics service, writing a log line with the same
 * level name before each event. Everything goes through the current world, so one must exist
 * before any call. A start sets the shared flag; completion or failure clears it after reporting,
 * so a second end in a row is dropped.
 */
#include "game/analytics_helper.h"

#include "engine/analytics.h"
#include "engine/math.h"
#include "engine/prefs.h"
#include "engine/world.h"

namespace {
eng::World& W() {
  return *eng::World::Current();
}
}  // namespace

void AnalyticsHelper::LogLine(const char* key, const std::string& value) {
  W().Logs().Add(key, value, "Analytics", 0.f, 1.f, 0.f, 1.f);
}

void AnalyticsHelper::Init() {
  eng::World& w = W();
  w.Analytics().Initialize();
  eng::SocialService& social = w.Social();
  if (social.IsInitialized()) {
    social.ActivateApp();
  } else {
    social.Init([] {
      // Looks the world up again and tests for null: a captured `w` would dangle if the world went
      // before this ran.
      if (eng::World* current = eng::World::Current()) current->Social().ActivateApp();
    });
  }
  LogLine("Init", "");
}

int AnalyticsHelper::GetCurrentLevelIndex() {
  return W().Prefs().GetInt(LevelKey, 1);
}

std::string AnalyticsHelper::GetCurrentLevelName() {
  return "Level_" + std::to_string(GetCurrentLevelIndex());
}

void AnalyticsHelper::IncrementLevel() {
  eng::PreferenceStore& prefs = W().Prefs();
  // Saturates, so a counter at the top of the int range stays there instead of overflowing.
  prefs.SetInt(LevelKey, eng::SaturatingAdd(GetCurrentLevelIndex(), 1));
  prefs.Save();
}

void AnalyticsHelper::StartLevel() {
  _levelWasStarted = true;
  const std::string name = GetCurrentLevelName();
  LogLine("StartLevel", name);
  W().Analytics().ProgressionEvent(eng::ProgressionStatus::Start, "Game", name);
}

void AnalyticsHelper::CompleteLevel() {
  if (!_levelWasStarted) return;
  const std::string name = GetCurrentLevelName();
  LogLine("CompleteLevel", name);
  W().Analytics().ProgressionEvent(eng::ProgressionStatus::Complete, "Game", name);
  // Raised only after the event is sent: with 3 stored, Level_3 is reported complete and 4 is
  // saved.
  IncrementLevel();
  _levelWasStarted = false;
}

void AnalyticsHelper::FailLevel() {
  if (!_levelWasStarted) return;
  const std::string name = GetCurrentLevelName();
  LogLine("FailLevel", name);
  W().Analytics().ProgressionEvent(eng::ProgressionStatus::Fail, "Game", name);
  _levelWasStarted = false;
}
