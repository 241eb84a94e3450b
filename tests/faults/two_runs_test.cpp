// Two runs of the game on one data folder, in two processes: the first holds the folder, the
// second reads the saved progress but writes nothing (the headless game refuses to run), so
// the two can never leave a file that holds neither run's progress.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game_session.h"
#include "core/save_data.h"
#include "core/save_document.h"
#include "core/save_load_system.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

int FileCoins(const fs::path& dir) {
  SaveLoadData data;
  eng::PreferenceMap values;
  std::string problem;
  eng::ParsePreferences(ReadFile(dir / "prefs.json"), values, problem);
  const auto it = values.find(SaveLoadSystem::DataKey);
  if (it == values.end()) return -1;
  return SaveDocument::Read(std::get<std::string>(it->second), data).ok() ? data.Game.Coins.Value()
                                                                          : -1;
}

TEST(TwoRuns, ASecondRunOnAFolderInUseReadsTheProgressAndNeverWrites) {
  const TempFolder folder("two");
  ASSERT_TRUE(folder.made());
  const fs::path& dir = folder.path();
  {
    eng::ScopedLogCapture quiet;
    GameSession first(dir, eng::AssetDatabase::DefaultRoot());
    ASSERT_TRUE(first.Start());
    SLS::Data().Game.Coins.SetValue(10);
  }
  ASSERT_EQ(FileCoins(dir), 10);

  // The first run: holds the folder until told to go on, then earns a coin and quits.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    eng::ScopedLogCapture quiet;
    {
      GameSession session(dir, eng::AssetDatabase::DefaultRoot());
      if (!session.Start() || session.prefs().FolderInUse()) ::_exit(3);
      char byte = 'r';
      if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(4);
      SLS::Data().Game.Coins.SetValue(SLS::Data().Game.Coins.Value() + 1);
    }
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const std::string held = ReadFile(dir / "prefs.json");
  const std::string analytics = ReadFile(dir / "analytics.jsonl");

  {
    eng::ScopedLogCapture logged;
    GameSession second(dir, eng::AssetDatabase::DefaultRoot());
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(second.prefs().FolderInUse());
    ASSERT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 1);
    EXPECT_NE(logged.Lines()[0].message.find("in use by another run"), std::string::npos);
    EXPECT_EQ(SLS::Data().Game.Coins.Value(), 10) << "the progress is read";
    SLS::Data().Game.Coins.SetValue(500);
    for (int frame = 0; frame < 150; ++frame) second.world().Frame(1.f / 60.f);
    second.Quit();
    EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 1) << "said once";
  }
  EXPECT_EQ(ReadFile(dir / "prefs.json"), held);
  EXPECT_EQ(ReadFile(dir / "analytics.jsonl"), analytics);

  // The headless game refuses to run on the folder at all.
  const std::string command =
      std::string(BR_BINARY) + " --headless --frames 5 --data-dir '" + dir.string() + "' 2>&1";
  std::FILE* run = ::popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string said;
  for (int ch; (ch = std::fgetc(run)) != EOF;) said += static_cast<char>(ch);
  const int status = ::pclose(run);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << said;
  EXPECT_NE(said.find("is in use by another run of the game; this run stops"), std::string::npos)
      << said;
  EXPECT_EQ(ReadFile(dir / "prefs.json"), held);

  ASSERT_EQ(::write(go[1], "g", 1), 1);
  int childStatus = 0;
  ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
  EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << childStatus;
  EXPECT_EQ(FileCoins(dir), 11) << "the first run's progress";
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

  // Once the first run is gone, the folder is free again.
  {
    eng::ScopedLogCapture logged;
    GameSession next(dir, eng::AssetDatabase::DefaultRoot());
    EXPECT_FALSE(next.prefs().FolderInUse());
    EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 0);
  }
}

}  // namespace
