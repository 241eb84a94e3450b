// One run of the game: the platform services of the desktop (preference file, analytics
// lines, log window), the world and the main scene. Every frontend (window, headless,
// demo, tests of the whole game) starts the game through this, so they all start the same
// game.
#pragma once

#include <filesystem>
#include <memory>

#include "app/main_scene.h"
#include "engine/analytics.h"
#include "engine/assets.h"
#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/world.h"

// Registers component types and asset kinds; once per process, before any session.
void RegisterEverything();

class GameSession {
 public:
  // `startLevel` >= 0 writes that saved level index into a data folder that has no saved
  // document yet (a folder with progress is left as it is, with a warning). The preference
  // file is reached through `files`. A data folder in use by another run of the game is
  // read but not written (`prefs().FolderInUse()`), analytics lines included.
  GameSession(const std::filesystem::path& dataDir, const std::filesystem::path& assets,
              int startLevel = -1, eng::FileCalls& files = eng::FileCalls::System());
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Loads and activates the main scene. False (errors logged) when it cannot.
  bool Start();
  // Every component's OnQuit, then the preference store writes what it holds.
  void Quit();

  eng::World& world() { return *world_; }
  const MainScene& main() const { return main_; }
  eng::FilePreferenceStore& prefs() { return prefs_; }
  eng::JsonLinesAnalytics& analytics() { return analytics_; }
  eng::LogWindow& logWindow() { return logWindow_; }
  eng::AssetDatabase& assets() { return assets_; }

 private:
  eng::FilePreferenceStore prefs_;
  eng::JsonLinesAnalytics analytics_;
  eng::LocalSocial social_;
  eng::LogWindow logWindow_;
  eng::AssetDatabase assets_;
  std::unique_ptr<eng::World> world_;
  MainScene main_;
  bool quit_ = false;
};
