// The player's coins survive the game being killed at any moment. A child process runs the
// game on the shipped main scene and a real data folder, adding coins to the saved total
// every frame; it reports on a pipe each total before it is set ("S n") and each total the
// preference file holds once a write has completed ("W n"). The parent kills it with SIGKILL
// at a random moment, then reads the folder back: the file must parse, and the total must be
// one the child showed, never below the last completed write. The next run continues on the
// same folder, so a kill also lands during start-up, on the files the last kill left. Every
// fourth run is stopped inside a write (its temp file written, not yet renamed) and killed
// there; the test counts the kills that landed while the game played and inside a write.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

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

void Say(int fd, char kind, int coins) {
  char line[32];
  const int n = std::snprintf(line, sizeof line, "%c %d\n", kind, coins);
  // One write per line: a pipe keeps writes this small whole.
  if (::write(fd, line, static_cast<size_t>(n)) != n) ::_exit(4);
}

// The total in the document under "Data" of `prefs`, or -1 when there is none.
int SavedCoins(const eng::PreferenceStore& prefs) {
  const std::string text = prefs.GetString(SaveLoadSystem::DataKey, "");
  if (text.empty()) return -1;
  SaveLoadData data;
  return SaveDocument::Read(text, data).ok() ? data.Game.Coins.Value() : -2;
}

// The child: counts coins until it is killed (or, as a safety net, for at most 30 s). Its
// file layer says "B" when a write opens its temp file; with `pauseInWrite` k > 0 the k-th
// write stops before its rename ("P"), so the kill lands inside it.
[[noreturn]] void CountCoins(const fs::path& dir, int out, int pauseInWrite) {
  eng::ScopedLogCapture quiet;
  eng_test::FaultyFileCalls files;
  int renames = 0;
  files.watch = [&](eng_test::FaultyFileCalls::Call call, const char* path) {
    using Call = eng_test::FaultyFileCalls::Call;
    if (!path || !std::strstr(path, ".tmp")) return;
    if (call == Call::Open) Say(out, 'B', 0);
    if (call == Call::Rename && ++renames == pauseInWrite) {
      Say(out, 'P', 0);
      ::poll(nullptr, 0, 5000);  // the parent kills at once
    }
  };
  GameSession session(dir, eng::AssetDatabase::DefaultRoot(), -1, files);
  if (!session.Start()) ::_exit(3);
  StoredValue<int>& coins = SLS::Data().Game.Coins;
  Say(out, 'S', coins.Value());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int frame = 0; std::chrono::steady_clock::now() < end; ++frame) {
    const int next = coins.Value() + 1 + frame % 7;
    Say(out, 'S', next);  // shown before it can reach the file
    coins.SetValue(next);
    const bool dirty = session.prefs().IsDirty();
    // A tenth of a second per frame: a write every ten frames, so kills often land in one.
    session.world().Frame(0.1f);
    if (dirty && !session.prefs().IsDirty()) Say(out, 'W', SavedCoins(session.prefs()));
  }
  ::_exit(0);
}

struct ChildRun {
  std::set<int> shown;
  int first = -1;        // the total the run started from
  int lastWritten = -1;  // the last total reported written, -1: none
  int writes = 0;
  bool inWrite = false;  // a write had opened its temp file and was not reported done
  bool paused = false;
};

// Reads the child's lines until `stop` says so, or until it exits. False on a timeout.
template <class Stop>
bool ReadLines(int fd, std::string& pending, ChildRun& run, Stop stop) {
  char buffer[4096];
  while (!stop(run)) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return true;  // the child is gone
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      char kind = 0;
      int coins = 0;
      if (std::sscanf(pending.c_str() + start, "%c %d", &kind, &coins) != 2) continue;
      if (kind == 'S') {
        if (run.shown.empty()) run.first = coins;
        run.shown.insert(coins);
      } else if (kind == 'W') {
        run.lastWritten = coins;
        ++run.writes;
        run.inWrite = false;
      } else if (kind == 'B') {
        run.inWrite = true;
      } else if (kind == 'P') {
        run.paused = true;
      }
    }
    pending.erase(0, start);
  }
  return true;
}

TEST(KillWhileSaving, EveryKillLeavesAParsableFileWithATotalThatWasShown) {
  constexpr int kRuns = 40;
  const TempFolder folder("kill");
  ASSERT_TRUE(folder.made());
  const fs::path& dir = folder.path();
  const fs::path file = dir / "prefs.json";
  std::mt19937 random(static_cast<unsigned>(testing::UnitTest::GetInstance()->random_seed()));

  int expectedStart = 0;                      // what the previous run left on disk
  std::chrono::microseconds startUp{200000};  // as last measured
  int killedAfterWrites = 0;
  int completedWrites = 0;
  int killedWhilePlaying = 0;  // after the run had shown its first total
  int killedInsideWrites = 0;  // between a write's temp file and its report
  int aimed = 0;
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Every fourth run is killed inside its first, second or third write.
    const int pauseInWrite = i % 4 == 3 ? 1 + (i / 4) % 3 : 0;
    if (child == 0) {
      ::close(fds[0]);
      CountCoins(dir, fds[1], pauseInWrite);
    }
    ::close(fds[1]);

    // The others: kill during start-up, or once the run has written 0 to 3 times, at a random
    // moment within the start-up or within a write's interval.
    const int writes = i % 5 - 1;
    ChildRun run;
    std::string pending;
    const auto forked = std::chrono::steady_clock::now();
    bool answered = true;
    std::chrono::microseconds span = startUp;
    if (pauseInWrite > 0) {
      ++aimed;
      answered = ReadLines(fds[0], pending, run, [](const ChildRun& r) { return r.paused; });
      span = std::chrono::microseconds(0);
    } else if (writes >= 0) {
      answered = ReadLines(fds[0], pending, run, [&](const ChildRun& r) {
        return writes == 0 ? !r.shown.empty() : r.writes >= writes;
      });
      const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - forked);
      if (writes == 0) startUp = waited;
      span = writes == 0 ? waited / 10 : waited / (writes + 1);
    }
    std::uniform_int_distribution<long long> pause(0, span.count());
    std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
    ::kill(child, SIGKILL);
    const bool drained = ReadLines(fds[0], pending, run, [](const ChildRun&) { return false; });
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(answered && drained) << "the child stopped answering";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended by itself, status " << status;
    if (!run.shown.empty()) ++killedWhilePlaying;
    if (run.shown.empty()) {
      run.shown.insert(expectedStart);  // killed while starting: the old total stands
    } else {
      EXPECT_EQ(run.first, expectedStart) << "the run did not start from what the file held";
    }
    if (run.writes > 0) ++killedAfterWrites;
    if (run.inWrite) ++killedInsideWrites;
    EXPECT_TRUE(pauseInWrite == 0 || run.inWrite) << "an aimed kill missed its write";
    completedWrites += run.writes;
    // A killed write leaves its temp file; the next start removes it.
    int leftovers = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == ".tmp") ++leftovers;
    }
    EXPECT_LE(leftovers, 1);

    // The folder as the next start finds it.
    if (!fs::exists(file)) {
      ASSERT_EQ(run.writes, 0) << "a completed write left no file";
      ASSERT_EQ(expectedStart, 0);
      continue;
    }
    const std::string text = ReadFile(file);
    ASSERT_FALSE(nlohmann::json::parse(text, nullptr, false).is_discarded()) << text;
    eng::ScopedLogCapture logged;
    const eng::FilePreferenceStore prefs(dir);
    EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 0) << text;
    const int coins = SavedCoins(prefs);
    ASSERT_GE(coins, 0) << text;
    EXPECT_TRUE(run.shown.count(coins)) << coins << " was never shown";
    EXPECT_GE(coins, run.lastWritten) << "lower than a completed write";
    expectedStart = coins;
  }
  // The runs must have killed the game while it played and saved, not only at start-up, and
  // some inside a write.
  EXPECT_GE(killedWhilePlaying, kRuns / 2);
  EXPECT_GE(killedAfterWrites, kRuns / 2);
  EXPECT_GE(killedInsideWrites, aimed);
  std::printf(
      "%d kills: %d while playing, %d after writes had completed, %d inside a write (%d aimed "
      "there); %d completed writes in %.1f s; the total read back at the end: %d\n",
      kRuns, killedWhilePlaying, killedAfterWrites, killedInsideWrites, aimed, completedWrites,
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
      expectedStart);
}

}  // namespace
