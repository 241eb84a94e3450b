/*
 * Checks the reporting side of the engine: progression events go out as JSON lines to a file and
 * to the engine log, the local social service runs its callback inside Init, and the log window
 * keeps a bounded tail of recent lines. A ScopedLogCapture in each test collects what reaches the
 * engine log, so the log is compared like any other result. The tests that need files work inside
 * the fixture's temporary folder.
 */
#include "engine/analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "temp_folder.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Keeps the captured order, so comparing the result with a vector checks the sequence of messages
// as well as their text.
std::vector<std::string> MessagesAt(const ScopedLogCapture& capture, LogLevel level) {
  std::vector<std::string> messages;
  for (const auto& line : capture.Lines()) {
    if (line.level == level) messages.push_back(line.message);
  }
  return messages;
}

// Every test gets a folder of its own, removed afterwards.
class Analytics : public TempFolderTest {
 protected:
  Analytics() : TempFolderTest("analytics") {}
};

TEST_F(Analytics, EventsAreAppendedAsJsonLinesAndLogged) {
  const std::vector<std::string> lines = {
      R"({"event":"init"})",
      R"({"event":"progression","status":"start","progression":["Game","Level_1"]})",
      R"({"event":"progression","status":"complete","progression":["Game","Boss"]})",
      R"({"event":"progression","status":"fail","progression":["Say \"hi\""]})",
      R"({"event":"progression","status":"fail","progression":[]})",
      // Bytes that are not UTF-8 are replaced, not a reason to drop the report.
      "{\"event\":\"progression\",\"status\":\"fail\",\"progression\":[\"Lev\xEF\xBF\xBD"
      "el\"]}",
  };
  std::string text;
  for (const auto& line : lines) text += line + "\n";

  ScopedLogCapture capture;
  const fs::path file = dir_ / "data" / "analytics.jsonl";  // the folder is made on demand
  {
    // The block ends this object's life before a second one opens the same file for the append
    // check below.
    JsonLinesAnalytics analytics(file);
    ASSERT_TRUE(analytics.WritesFile());
    analytics.Initialize();
    analytics.ProgressionEvent(ProgressionStatus::Start, "Game", "Level_1");
    // An empty part is left out rather than written as "", so this reports ["Game","Boss"].
    analytics.ProgressionEvent(ProgressionStatus::Complete, "Game", "", "Boss");
    analytics.ProgressionEvent(ProgressionStatus::Fail, "Say \"hi\"");
    // With its one part empty, the event is still reported, with an empty array.
    analytics.ProgressionEvent(ProgressionStatus::Fail, "");
    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // of "el" is one.
    analytics.ProgressionEvent(ProgressionStatus::Fail,
                               "Lev\xFF"
                               "el");
    // Read while still open: each line must be on disk as soon as it is reported.
    EXPECT_EQ(ReadFile(file), text);
    // The records keep the names as they were passed, including the raw 0xFF byte; the replacement
    // character appears just in the written text. Initialize adds no record.
    EXPECT_EQ(analytics.Events(), (std::vector<ProgressionRecord>{
                                      {ProgressionStatus::Start, {"Game", "Level_1"}},
                                      {ProgressionStatus::Complete, {"Game", "Boss"}},
                                      {ProgressionStatus::Fail, {"Say \"hi\""}},
                                      {ProgressionStatus::Fail, {}},
                                      {ProgressionStatus::Fail,
                                       {"Lev\xFF"
                                        "el"}},
                                  }));
  }
  std::vector<std::string> logged;
  for (const auto& line : lines) logged.push_back("Analytics: " + line);
  EXPECT_EQ(MessagesAt(capture, LogLevel::Info), logged);
  EXPECT_TRUE(MessagesAt(capture, LogLevel::Error).empty());

  // The next run adds to the history rather than replacing it.
  JsonLinesAnalytics(file).Initialize();
  EXPECT_EQ(ReadFile(file), text + lines[0] + "\n");
}

TEST_F(Analytics, WithoutAFileEventsStillReachTheLog) {
  // A regular file cannot serve as a folder, so a path below it can be neither created nor opened.
  const fs::path blocker = dir_ / "blocker";
  std::ofstream(blocker) << "a regular file where a folder should be";
  struct Case {
    const char* name;
    fs::path file;
    // An empty path means that no file is wanted and logs no error, while a path that fails to
    // open logs exactly one.
    int errors;
  };
  const Case cases[] = {
      {"no path", fs::path(), 0},
      {"unopenable", blocker / "analytics.jsonl", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture capture;
    JsonLinesAnalytics analytics(c.file);
    EXPECT_FALSE(analytics.WritesFile());
    analytics.Initialize();
    analytics.ProgressionEvent(ProgressionStatus::Start, "Game", "Level_1");
    EXPECT_EQ(capture.sink().CountAt(LogLevel::Error), c.errors);
    EXPECT_EQ(
        capture.sink().Count(
            LogLevel::Info,
            R"(Analytics: {"event":"progression","status":"start","progression":["Game","Level_1"]})"),
        1);
    EXPECT_EQ(analytics.Events().size(), 1u);
  }
}

TEST_F(Analytics, SocialInitCallsBackAtOnceAndCountsActivations) {
  ScopedLogCapture capture;
  LocalSocial social;
  EXPECT_FALSE(social.IsInitialized());
  int calls = 0;
  bool initializedInCallback = false;
  // The callback must run before Init returns and must already see the service as initialized, so
  // activating from inside it raises no warning.
  social.Init([&] {
    ++calls;
    initializedInCallback = social.IsInitialized();
    social.ActivateApp();
  });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(initializedInCallback);
  social.ActivateApp();
  social.Init(nullptr);  // an empty callback is allowed
  // One activation came from the callback and one from the direct call; the second Init adds none.
  EXPECT_EQ(social.Activations(), 2);
  EXPECT_EQ(capture.sink().Count(LogLevel::Info, "Social: app activated"), 2);
  EXPECT_EQ(capture.sink().CountAt(LogLevel::Warning), 0);

  // The capture above is still running and had no warnings so far, so the single warning counted
  // next belongs to this object.
  LocalSocial early;
  early.ActivateApp();
  EXPECT_EQ(capture.sink().CountAt(LogLevel::Warning), 1) << "activation before Init";
}

TEST_F(Analytics, LogWindowKeepsTheLastLinesOldestFirst) {
  struct Case {
    size_t capacity;
    int adds;
    int firstKept;  // index of the oldest line that must remain
  };
  // The oldest line kept is max(0, adds - capacity): with capacity 3 and 7 adds, k4, k5 and k6
  // remain. Capacity 0 keeps nothing.
  const Case cases[] = {
      {3, 2, 0}, {3, 3, 0}, {3, 4, 1}, {3, 7, 4}, {1, 3, 2}, {0, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", adds " << c.adds);
    ScopedLogCapture capture;
    LogWindow window(c.capacity);
    for (int i = 0; i < c.adds; ++i) {
      // Each colour channel gets its own offset, so swapped channels would show. Quarters are
      // exact in binary, which allows comparing floats for equality.
      const float f = static_cast<float>(i);
      window.Add("k" + std::to_string(i), "v" + std::to_string(i), "Analytics", f, f + 0.25f,
                 f + 0.5f, f + 0.75f);
    }
    const std::vector<LogWindowLine> lines = window.Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.adds - c.firstKept));
    ASSERT_EQ(window.Size(), lines.size());
    for (size_t j = 0; j < lines.size(); ++j) {
      const int i = c.firstKept + static_cast<int>(j);
      const float f = static_cast<float>(i);
      EXPECT_EQ(lines[j].key, "k" + std::to_string(i));
      EXPECT_EQ(lines[j].value, "v" + std::to_string(i));
      EXPECT_EQ(lines[j].category, "Analytics");
      EXPECT_EQ(lines[j].r, f);
      EXPECT_EQ(lines[j].g, f + 0.25f);
      EXPECT_EQ(lines[j].b, f + 0.5f);
      EXPECT_EQ(lines[j].a, f + 0.75f);
      EXPECT_EQ(window.At(j).key, lines[j].key);
    }
    // Every line reaches the engine log, kept or not.
    EXPECT_EQ(capture.sink().CountAt(LogLevel::Info), c.adds);
    EXPECT_EQ(capture.Lines()[0].message, "k0: v0 [Analytics]");
  }

  ScopedLogCapture quiet;
  // The default capacity is 200, so the 201st add pushes out k0 and leaves k1 to k200.
  LogWindow standard;
  for (int i = 0; i < 201; ++i) standard.Add("k" + std::to_string(i), "", "", 0, 1, 0, 1);
  EXPECT_EQ(standard.Size(), 200u);
  EXPECT_EQ(standard.At(0).key, "k1");
  EXPECT_EQ(standard.At(199).key, "k200");
}

}  // namespace
}  // namespace eng
