// The game on a data folder that stops taking writes (read-only folder; full disk, failing
// syncs and a file size limit made through the file layer): it plays on, logs one clear error for
// the whole fault rather than one per attempt, leaves the last good file as it was, and writes the
// latest total once storage works again.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../engine/faulty_file_calls.h"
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
  const eng::FilePreferenceStore prefs(dir);
  SaveLoadData data;
  const std::string text = prefs.GetString(SaveLoadSystem::DataKey, "");
  return SaveDocument::Read(text, data).ok() ? data.Game.Coins.Value() : -1;
}

int Logged(const eng::ScopedLogCapture& log, eng::LogLevel level, const std::string& part) {
  int n = 0;
  for (const auto& line : log.Lines()) {
    if (line.level == level && line.message.find(part) != std::string::npos) ++n;
  }
  return n;
}

class DiskFaults : public TempFolderTest {
 protected:
  DiskFaults() : TempFolderTest("disk") {}
};

TEST_F(DiskFaults, TheGamePlaysOnLogsOnceKeepsTheLastGoodFileAndRetries) {
  using Files = eng_test::FaultyFileCalls;
  struct Case {
    const char* name;
    void (*breakFolder)(const fs::path& dir, Files& files);
    void (*repair)(const fs::path& dir, Files& files);
    const char* reason;         // part of the error line
    const char* (*unusable)();  // why the fault cannot be made here, or null
  };
  // Root writes into read-only folders, so that case needs another user.
  auto asRoot = []() -> const char* { return ::geteuid() == 0 ? "root ignores modes" : nullptr; };
  auto always = []() -> const char* { return nullptr; };
  auto heal = [](const fs::path&, Files& files) { files.Clear(); };
  const Case cases[] = {
      {"read-only data folder", [](const fs::path& dir, Files&) { ::chmod(dir.c_str(), 0555); },
       [](const fs::path& dir, Files&) { ::chmod(dir.c_str(), 0755); }, "Permission denied",
       asRoot},
      {"a full disk", [](const fs::path&, Files& files) { files.Fail(Files::Call::Write, ENOSPC); },
       heal, "No space left on device", always},
      {"a disk that fails to sync",
       [](const fs::path&, Files& files) { files.Fail(Files::Call::Fsync, EIO); }, heal,
       "Input/output error", always},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (const char* why = c.unusable()) {
      std::printf("[ SKIPPED  ] %s: %s\n", c.name, why);
      continue;
    }
    const fs::path dir = dir_ / c.name;
    fs::create_directories(dir);
    eng::ScopedLogCapture logged;
    {
      GameSession first(dir, eng::AssetDatabase::DefaultRoot());
      ASSERT_TRUE(first.Start());
      SLS::Data().Game.Coins.SetValue(5);
    }
    const std::string good = ReadFile(dir / "prefs.json");
    ASSERT_EQ(FileCoins(dir), 5);
    ASSERT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 0);

    Files files;
    GameSession session(dir, eng::AssetDatabase::DefaultRoot(), -1, files);
    ASSERT_TRUE(session.Start());
    StoredValue<int>& coins = SLS::Data().Game.Coins;
    c.breakFolder(dir, files);
    bool sawFailure = false;
    for (int frame = 0; frame < 300; ++frame) {  // five seconds, a coin every third of one
      if (frame % 20 == 0) coins.SetValue(coins.Value() + 1);
      session.world().Frame(1.f / 60.f);
      if (!sawFailure && logged.sink().CountAt(eng::LogLevel::Error) > 0) {
        sawFailure = true;
        EXPECT_EQ(ReadFile(dir / "prefs.json"), good) << "the failed write touched the file";
      }
    }
    EXPECT_TRUE(sawFailure);
    EXPECT_EQ(session.world().frameCount(), 300u);
    EXPECT_EQ(coins.Value(), 5 + 15);
    ASSERT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 1) << "one line for the whole fault";
    EXPECT_EQ(Logged(logged, eng::LogLevel::Error, (dir / "prefs.json").string()), 1);
    EXPECT_EQ(Logged(logged, eng::LogLevel::Error, c.reason), 1);
    EXPECT_EQ(Logged(logged, eng::LogLevel::Error, "retried"), 1);

    EXPECT_EQ(ReadFile(dir / "prefs.json"), good);
    EXPECT_EQ(Logged(logged, eng::LogLevel::Info, "written again"), 0);
    c.repair(dir, files);
    // The last coin's save window and the store's write delay: at most two seconds.
    for (int frame = 0; frame < 150; ++frame) session.world().Frame(1.f / 60.f);
    // The store wrote again by itself, without a new change, and said so once.
    EXPECT_FALSE(session.prefs().IsDirty());
    EXPECT_EQ(FileCoins(dir), 5 + 15);
    EXPECT_EQ(Logged(logged, eng::LogLevel::Info, "written again"), 1);
    EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 1);
  }
}

// Under a file size limit of 0 (`ulimit -f 0`) every write fails with EFBIG, and the kernel
// would kill the game with SIGXFSZ at the first one. The game ignores the signal and handles
// the write errors like a full disk: it plays on, one error per file.
TEST_F(DiskFaults, AFileSizeLimitOfZeroIsHandledLikeAFullDisk) {
  const fs::path dir = dir_ / "limited";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit none{0, 0};
    ::getrlimit(RLIMIT_FSIZE, &none);
    none.rlim_cur = 0;
    if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(10);
    eng::ScopedLogCapture logged;
    {
      GameSession session(dir, eng::AssetDatabase::DefaultRoot());
      if (!session.Start()) ::_exit(11);
      for (int frame = 0; frame < 120; ++frame) {
        if (frame % 20 == 0) SLS::Data().Game.Coins.SetValue(SLS::Data().Game.Coins.Value() + 1);
        session.world().Frame(1.f / 60.f);
      }
      if (session.world().frameCount() != 120) ::_exit(12);
    }
    if (Logged(logged, eng::LogLevel::Error, "File too large") != 2) ::_exit(13);
    if (Logged(logged, eng::LogLevel::Error, "Analytics: could not write") != 1) ::_exit(14);
    if (Logged(logged, eng::LogLevel::Error, "Prefs: could not write") != 1) ::_exit(15);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "exit " << WEXITSTATUS(status) << " (see the checks in the child)";
  EXPECT_FALSE(fs::exists(dir / "prefs.json"));
}

}  // namespace
