// Turns level start, completion and failure into progression events of the analytics
// service, and initialises the analytics and social SDKs.
//
// Levels are named by a counter of its own, the preference "AH_GA_Level": 1 on a fresh
// install, raised by 1 at each reported completion, never lowered. It is not the saved
// level index; the two stay in step (counter = index + 1) while every win is followed by
// the next level.
//
// A completion or failure is reported only after a reported start (`_levelWasStarted`);
// a level end without one sends nothing and counts nothing.
#pragma once

#include <string>

class AnalyticsHelper {
 public:
  static constexpr const char* LevelKey = "AH_GA_Level";

  static void Init();
  static void StartLevel();
  static void CompleteLevel();
  static void FailLevel();

  static int GetCurrentLevelIndex();
  static std::string GetCurrentLevelName();
  // Stores the counter + 1 and makes the preference store write to storage at once.
  static void IncrementLevel();

  // A start was reported and not yet closed. Lives for the process only.
  static inline bool _levelWasStarted = false;

 private:
  static void LogLine(const char* key, const std::string& value);
};
