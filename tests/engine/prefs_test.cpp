#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "engine/faulty_file_calls.h"
#include "engine/log.h"
#include "temp_folder.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Every test gets a folder of its own, removed afterwards.
class Prefs : public TempFolderTest {
 protected:
  Prefs() : TempFolderTest("prefs") {}
  fs::path File() const { return dir_ / "prefs.json"; }
};

TEST_F(Prefs, ValuesSurviveAFreshStoreReadingTheSameFolder) {
  ScopedLogCapture capture;
  const fs::path data = dir_ / "nested" / "data";  // a first run: the folders do not exist
  const PreferenceMap expected = {
      {"AH_GA_Level", 7},
      {"min", INT_MIN},
      {"max", INT_MAX},
      {"digits", std::string("42")},  // stays a string, not an int
      {"empty", std::string()},
      {"Data", std::string("{\"Level\":3,\"name\":\"\xc3\xbc \\\"q\\\"\"}\n\t")},
  };
  {
    FilePreferenceStore store(data);
    for (const auto& [key, value] : expected) {
      if (const int* number = std::get_if<int>(&value)) {
        store.SetInt(key, *number);
      } else {
        store.SetString(key, *std::get_if<std::string>(&value));
      }
    }
    store.SetString("gone", "x");
    store.DeleteKey("gone");
    store.Save();
  }
  FilePreferenceStore again(data);
  EXPECT_EQ(again.Values(), expected);
  EXPECT_EQ(again.GetInt("digits", -1), -1);
  EXPECT_FALSE(again.IsDirty());
  EXPECT_EQ(capture.sink().CountAt(LogLevel::Error), 0);
  EXPECT_FALSE(Exists(data / "prefs.json.corrupt"));
}

TEST_F(Prefs, IntAndStringAreSeparateKinds) {
  MemoryPreferenceStore store;
  store.SetInt("n", 5);
  store.SetString("s", "five");
  EXPECT_EQ(store.GetInt("n", -1), 5);
  EXPECT_EQ(store.GetString("n", "default"), "default");
  EXPECT_EQ(store.GetInt("s", -1), -1);
  EXPECT_EQ(store.GetString("s", "default"), "five");
  EXPECT_TRUE(store.HasKey("n"));
  EXPECT_TRUE(store.HasKey("s"));
  EXPECT_FALSE(store.HasKey("absent"));

  // Writing the other kind replaces the value instead of adding a second one.
  store.SetString("n", "text now");
  EXPECT_EQ(store.GetInt("n", -1), -1);
  EXPECT_EQ(store.GetString("n", ""), "text now");
  store.DeleteKey("n");
  EXPECT_FALSE(store.HasKey("n"));
  EXPECT_EQ(store.GetString("n", "default"), "default");
}

TEST_F(Prefs, WritesWithinASecondOfTheFirstUnsavedChange) {
  MemoryPreferenceStore store;
  store.Tick(5.0f);
  EXPECT_EQ(store.PersistCount(), 0) << "nothing changed";

  store.SetInt("a", 1);
  store.Tick(0.6f);
  store.SetInt("b", 2);  // must not postpone the write that "a" scheduled
  store.Tick(0.3f);
  EXPECT_EQ(store.PersistCount(), 0);
  EXPECT_TRUE(store.Persisted().empty());
  store.Tick(0.2f);
  EXPECT_EQ(store.PersistCount(), 1);
  EXPECT_EQ(store.Persisted(), (PreferenceMap{{"a", 1}, {"b", 2}}));
  EXPECT_FALSE(store.IsDirty());

  // Rewriting a value unchanged or deleting an absent key is no change...
  store.SetInt("a", 1);
  store.DeleteKey("absent");
  store.Tick(2.0f);
  store.Flush();
  EXPECT_EQ(store.PersistCount(), 1);

  // ...but the same digits as the other kind are.
  store.SetString("a", "1");
  store.Flush();
  EXPECT_EQ(store.PersistCount(), 2);
  EXPECT_EQ(store.Persisted().at("a"), PreferenceValue(std::string("1")));

  store.Tick(-1.0f);  // a bad frame time must neither write nor rewind the schedule
  store.Save();       // an explicit save writes even when clean
  EXPECT_EQ(store.SaveCount(), 1);
  EXPECT_EQ(store.PersistCount(), 3);
}

TEST_F(Prefs, FileStoreWritesOnTheScheduleAndAtFlush) {
  FilePreferenceStore store(dir_);
  store.SetInt("a", 1);
  store.Tick(0.9f);
  EXPECT_FALSE(Exists(File()));
  store.Tick(0.2f);
  ASSERT_TRUE(Exists(File()));
  EXPECT_EQ(FilePreferenceStore(dir_).GetInt("a", 0), 1);

  store.SetInt("a", 2);
  store.Flush();
  EXPECT_EQ(FilePreferenceStore(dir_).GetInt("a", 0), 2);
}

TEST_F(Prefs, FileIsSortedJsonAndNoTempFileIsLeftBehind) {
  // A crash during an earlier write left a torn temp file; it must be ignored and replaced.
  WriteFile(dir_ / "prefs.json.tmp", "{\"a\": 9");
  FilePreferenceStore store(dir_);
  EXPECT_TRUE(store.Values().empty());
  store.SetInt("c", -3);
  store.SetString("a", "x");
  store.SetInt("b", 2);
  store.Save();
  EXPECT_EQ(ReadFile(File()), "{\n  \"a\": \"x\",\n  \"b\": 2,\n  \"c\": -3\n}\n");
  EXPECT_FALSE(Exists(dir_ / "prefs.json.tmp"));

  // Invalid UTF-8 must not stop the write or leave an unparsable file.
  store.SetString("b", "\xff\xfe");
  store.Save();
  EXPECT_FALSE(nlohmann::json::parse(ReadFile(File()), nullptr, false).is_discarded());
  EXPECT_FALSE(Exists(dir_ / "prefs.json.tmp"));
}

TEST_F(Prefs, UnreadableFileIsMovedAsideAndWhatCanBeReadIsKept) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // part of the error line
    PreferenceMap kept;
  };
  const Case cases[] = {
      {"garbage", "this is not json {", "not valid JSON", {}},
      {"nested deeper than the reader goes", std::string(100000, '['), "nests too deep", {}},
      {"empty file", "", "not valid JSON", {}},
      {"not an object", "[1, 2, 3]", "no JSON object", {}},
      {"one array member", R"({"a": 1, "bad": [1], "s": "x"})", "\"bad\"", {{"a", 1}, {"s", "x"}}},
      {"a number too large for a double",
       R"({"AH_GA_Level": 1e400, "Data": "{}", "low": -1e400})",
       "\"AH_GA_Level\", \"low\"",
       {{"Data", "{}"}}},
      {"a bad UTF-8 byte in a key and in a value",
       "{\"AH_GA_\xffLevel\": 3, \"Data\": \"{\\\"Game\\\":\xc3\"}",
       "not valid UTF-8 (\"AH_GA_\xef\xbf\xbdLevel\", \"Data\")",
       {{"AH_GA_\xef\xbf\xbdLevel", 3}, {"Data", "{\"Game\":\xef\xbf\xbd"}}},
      {"other kinds and ints out of range",
       R"({"f": 1.5, "t": true, "n": null, "o": {}, "big": 2147483648, "low": -2147483649,
           "min": -2147483648})",
       "\"big\", \"f\", \"low\", \"n\", \"o\", \"t\"",
       {{"min", INT_MIN}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / c.name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    WriteFile(dir / "prefs.json", c.bytes);

    ScopedLogCapture capture;
    FilePreferenceStore store(dir);
    ASSERT_EQ(capture.sink().CountAt(LogLevel::Error), 1);
    const std::string& error = capture.Lines()[0].message;
    EXPECT_NE(error.find((dir / "prefs.json").string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(ReadFile(dir / "prefs.json.corrupt"), c.bytes);
    EXPECT_EQ(store.Values(), c.kept);

    // What was recovered reaches a fresh file without waiting for a change.
    EXPECT_TRUE(store.IsDirty());
    store.Tick(1.0f);
    EXPECT_EQ(FilePreferenceStore(dir).Values(), c.kept);
    EXPECT_EQ(capture.sink().CountAt(LogLevel::Error), 1);
  }
}

// A good file that the disk fails to hand over for a moment is read on a later try; one that
// never comes is left alone for the whole run, so the next start still finds the progress.
TEST_F(Prefs, ReadErrorsAreRetriedAndAFileNeverReadIsNeverWrittenOver) {
  using Call = eng_test::FaultyFileCalls::Call;
  struct Case {
    const char* name;
    Call call;
    int err;
    int times;  // failing calls; -1: all
    bool read;  // the values were read in the end
  };
  const Case cases[] = {
      {"EIO on one read", Call::Read, EIO, 1, true},
      {"EMFILE on two opens", Call::Open, EMFILE, 2, true},
      {"EINTR on two reads", Call::Read, EINTR, 2, true},
      {"EINTR on one open", Call::Open, EINTR, 1, true},
      {"EIO on every read", Call::Read, EIO, -1, false},
      {"EMFILE on every open", Call::Open, EMFILE, -1, false},
  };
  const std::string good = FormatPreferences({{"AH_GA_Level", 4}, {"Data", "progress"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / c.name;
    fs::create_directories(dir);
    WriteFile(dir / "prefs.json", good);
    eng_test::FaultyFileCalls files;
    files.Fail(c.call, c.err, c.times, c.call == Call::Open ? "prefs.json" : "");
    int tries = 0;
    files.watch = [&tries](Call call, const char* path) {
      if (call == Call::Open && fs::path(path).filename() == "prefs.json") ++tries;
    };
    ScopedLogCapture capture;
    {
      FilePreferenceStore store(dir, files);
      files.watch = nullptr;
      EXPECT_EQ(tries, c.read ? c.times + 1 : FilePreferenceStore::kReadTries);
      EXPECT_EQ(store.GetInt("AH_GA_Level", 0), c.read ? 4 : 0);
      EXPECT_EQ(store.LeavesFileAlone(), !c.read);
      ASSERT_EQ(capture.sink().CountAt(LogLevel::Error), c.read ? 0 : 1);
      if (!c.read) {
        EXPECT_NE(capture.Lines()[0].message.find(std::strerror(c.err)), std::string::npos);
        EXPECT_NE(capture.Lines()[0].message.find("does not write over it"), std::string::npos);
      }
      files.Clear();
      store.SetInt("AH_GA_Level", 1);  // a fresh start in memory must not reach the disk
      store.Save();
      store.Tick(5.0f);
    }
    EXPECT_EQ(ReadFile(dir / "prefs.json"),
              c.read ? FormatPreferences({{"AH_GA_Level", 1}, {"Data", "progress"}}) : good);
    EXPECT_FALSE(Exists(dir / "prefs.json.corrupt")) << "a read error is no damage";
    EXPECT_EQ(capture.sink().CountAt(LogLevel::Error), c.read ? 0 : 1) << "said once";
  }
}

// A file far larger than the game's own is not parsed (a damaged 50 MB file took seconds and
// gigabytes): it is moved aside whole with one error line.
TEST_F(Prefs, AFileOverTheSizeLimitIsMovedAsideUnread) {
  std::string big = R"({"AH_GA_Level": 3, "Data": ")";
  big.append(FilePreferenceStore::kMaxFileSize, 'x');
  big += "\"}";
  WriteFile(File(), big);
  ScopedLogCapture capture;
  FilePreferenceStore store(dir_);
  EXPECT_TRUE(store.Values().empty());
  ASSERT_EQ(capture.sink().CountAt(LogLevel::Error), 1);
  EXPECT_NE(capture.Lines()[0].message.find("larger than 1 MB"), std::string::npos);
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt"), big);
  store.Flush();
  EXPECT_EQ(ReadFile(File()), "{}\n");
}

TEST_F(Prefs, TextKeptAsideGoesToANewFileNextToThePreferences) {
  FilePreferenceStore store(dir_);
  std::string where;
  ASSERT_TRUE(store.KeepAside("first", where));
  EXPECT_EQ(where, (dir_ / "prefs.json.unreadable").string());
  ASSERT_TRUE(store.KeepAside("second", where));
  EXPECT_EQ(where, (dir_ / "prefs.json.unreadable.1").string());
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.unreadable"), "first");
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.unreadable.1"), "second");
}

// Names planted in the folder are never followed: not a link where the temp file of older
// builds went, nor anything under this process's own temp names. A prefs.json that is a link
// stays a link, and its target gets the new file.
TEST_F(Prefs, WritesFollowNoPlantedNameAndKeepALinkedFileALink) {
  const fs::path victim = dir_ / "victim";
  WriteFile(victim, "not the game's");
  fs::create_directories(dir_ / "data");
  const fs::path data = dir_ / "data";
  fs::create_symlink(victim, data / "prefs.json.tmp");
  for (int n = 1; n <= 4; ++n) {
    fs::create_symlink(victim, data / ("prefs.json." + std::to_string(getpid()) + "." +
                                       std::to_string(n) + ".tmp"));
  }
  {
    FilePreferenceStore store(data);
    store.SetInt("a", 1);
    store.Save();
    EXPECT_FALSE(store.IsDirty());
  }
  EXPECT_EQ(ReadFile(victim), "not the game's");
  EXPECT_EQ(FilePreferenceStore(data).GetInt("a", 0), 1);

  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path linked = dir_ / "linked";
  fs::create_directories(linked);
  WriteFile(elsewhere / "saved.json", FormatPreferences({{"a", 2}}));
  fs::create_symlink("../elsewhere/saved.json", linked / "prefs.json");
  {
    FilePreferenceStore store(linked);
    EXPECT_EQ(store.GetInt("a", 0), 2);
    store.SetInt("a", 3);
    store.Save();
  }
  EXPECT_TRUE(fs::is_symlink(linked / "prefs.json"));
  EXPECT_EQ(ReadFile(elsewhere / "saved.json"), FormatPreferences({{"a", 3}}));
  for (const auto& entry : fs::directory_iterator(elsewhere)) {
    EXPECT_EQ(entry.path().filename(), "saved.json") << "no temp file left next to the target";
  }
}

TEST_F(Prefs, MovingAsideKeepsEarlierCorruptFiles) {
  WriteFile(dir_ / "prefs.json.corrupt", "first");
  WriteFile(File(), "second");
  ScopedLogCapture capture;
  FilePreferenceStore store(dir_);
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt"), "first");
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt.1"), "second");
}

TEST_F(Prefs, UnwritableFolderLogsOnceAndRetriesLater) {
  const fs::path blocker = dir_ / "blocker";
  WriteFile(blocker, "a regular file where a folder should be");
  ScopedLogCapture capture;
  FilePreferenceStore store(blocker / "data");
  EXPECT_EQ(capture.sink().CountAt(LogLevel::Error), 0) << "a missing folder is a first run";

  store.SetInt("a", 1);
  store.Save();
  ASSERT_EQ(capture.sink().CountAt(LogLevel::Error), 1);
  EXPECT_NE(capture.Lines()[0].message.find(store.FilePath().string()), std::string::npos);
  EXPECT_TRUE(store.IsDirty());

  store.Tick(0.5f);
  store.Tick(0.6f);  // the retry fails again, without a second error line
  EXPECT_EQ(capture.sink().CountAt(LogLevel::Error), 1);
  EXPECT_TRUE(store.IsDirty());

  fs::remove(blocker);
  store.Tick(0.5f);
  EXPECT_TRUE(store.IsDirty()) << "retries wait a full delay, not every frame";
  store.Tick(0.5f);
  EXPECT_FALSE(store.IsDirty());
  EXPECT_EQ(capture.sink().CountAt(LogLevel::Error), 1);
  EXPECT_EQ(capture.sink().CountAt(LogLevel::Info), 1) << "says that writing works again";
  EXPECT_EQ(FilePreferenceStore(blocker / "data").GetInt("a", 0), 1);
}

TEST_F(Prefs, DefaultDataDirFollowsTheEnvironment) {
  struct Case {
    const char* xdg;  // null: unset
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/p", "/x/data/bubbleride"},
      {"", "/home/p", "/home/p/.local/share/bubbleride"},
      {"relative/data", "/home/p", "/home/p/.local/share/bubbleride"},
      {nullptr, "/home/p", "/home/p/.local/share/bubbleride"},
      {nullptr, nullptr, "./bubbleride-data"},
  };
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  auto put = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  const auto xdg = saved("XDG_DATA_HOME");
  const auto home = saved("HOME");
  for (const Case& c : cases) {
    put("XDG_DATA_HOME", c.xdg);
    put("HOME", c.home);
    EXPECT_EQ(FilePreferenceStore::DefaultDataDir(), fs::path(c.expected))
        << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
  }
  put("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
  put("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
}  // namespace eng
