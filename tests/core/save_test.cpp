/*
 * Checks how stored text becomes the SLS::Data tree and goes back to text, and when that text is
 * written. SavedData boots a world over a store the test may have filled, then compares what
 * SLS::Save writes with the complete expected document; damaged texts must also leave an error and
 * a backup. SaveWindow boots in its constructor and steps frames: a change outside a window is
 * written at once and opens one, a change inside waits for its end, and SLS::Save or quitting does
 * not wait. Whole documents are compared as exact strings, so member order and spacing count.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "../game/fixture.h"
#include "core/save_data.h"
#include "core/save_document.h"
#include "core/save_load_system.h"

namespace {

// The default tree exactly as it is written out, without whitespace. WithCoins edits this text, so
// the coin member must keep the spelling it searches for.
constexpr const char* kFresh =
    R"({"Game":{"Level":{"Value":0},"Coins":{"Value":0},"TutorialShown":{"Value":false}},)"
    R"("Settings":{"SoundEnabled":{"Value":true},"VibrationEnabled":{"Value":true}},)"
    R"("TutorialData":{"Passed":{"Value":[]}}})";

// The fresh document with the coin total replaced.
std::string WithCoins(int coins) {
  std::string doc = kFresh;
  const std::string from = R"("Coins":{"Value":0})";
  // The search text includes the key because Level holds the same {"Value":0} earlier in the
  // document. If nothing matched, find would return npos and replace would throw, so a changed
  // kFresh cannot slip through unedited.
  doc.replace(doc.find(from), from.size(), R"("Coins":{"Value":)" + std::to_string(coins) + "}");
  return doc;
}

class SavedData : public spine_test::SpineTest {
 protected:
  // Boots a run whose store holds `text` under "Data".
  MainScene BootWith(const std::string& text) {
    // Has to come before Boot, because the document is loaded during it.
    prefs.SetString(SaveLoadSystem::DataKey, text);
    return Boot();
  }
  GameData& Game() { return SLS::Data().Game; }
};

TEST_F(SavedData, AFreshInstallHasTheDefaultTreeAndStoresNothingUntilTheFirstChange) {
  Boot();
  // Two seconds at 60 frames per second, twice the default save window, so a write that was merely
  // delayed would show up too.
  RunFrames(120);
  EXPECT_FALSE(prefs.HasKey(SaveLoadSystem::DataKey));
  EXPECT_EQ(prefs.PersistCount(), 0);

  SLS::Save();
  EXPECT_EQ(Stored(SaveLoadSystem::DataKey), kFresh);
}

// Every readable document loads without a word, writes nothing while loading, and comes out
// as the complete tree at the next write.
TEST_F(SavedData, ReadableDocumentsLoadWhatTheyHoldAndDefaultTheRest) {
  // `stored` is the text found at boot, `written` what the next save must produce from it; they
  // differ where defaults are filled in or unknown members dropped.
  struct Case {
    const char* name;
    std::string stored;
    std::string written;
  };
  // Each value differs from its default, so a member lost on the way in or out changes the result.
  // The coin total is the largest 32-bit int, the top of the accepted range.
  const std::string full =
      R"({"Game":{"Level":{"Value":7},"Coins":{"Value":2147483647},"TutorialShown":{"Value":true}},)"
      R"("Settings":{"SoundEnabled":{"Value":false},"VibrationEnabled":{"Value":false}},)"
      R"("TutorialData":{"Passed":{"Value":[0,2,5]}}})";
  const Case cases[] = {
      {"round trip of every value", full, full},
      {"no Settings: both switches on",
       R"({"Game":{"Level":{"Value":3},"Coins":{"Value":-5}},"TutorialData":{"Passed":{"Value":[1]}}})",
       R"({"Game":{"Level":{"Value":3},"Coins":{"Value":-5},"TutorialShown":{"Value":false}},)"
       R"("Settings":{"SoundEnabled":{"Value":true},"VibrationEnabled":{"Value":true}},)"
       R"("TutorialData":{"Passed":{"Value":[1]}}})"},
      {"no TutorialData: nothing passed", R"({"Settings":{"SoundEnabled":{"Value":false}}})",
       R"({"Game":{"Level":{"Value":0},"Coins":{"Value":0},"TutorialShown":{"Value":false}},)"
       R"("Settings":{"SoundEnabled":{"Value":false},"VibrationEnabled":{"Value":true}},)"
       R"("TutorialData":{"Passed":{"Value":[]}}})"},
      {"unknown members are dropped",
       R"({"Extra":1,"Game":{"Coins":{"Value":9,"Old":true},"Gems":{"Value":4}},"Shop":{}})",
       WithCoins(9)},
      {"an empty object", "{}", kFresh},
      {"a value holder without Value", R"({"Game":{"Coins":{}}})", kFresh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    logged.sink().Clear();
    // The store outlives StartWorld, so the count is compared with a baseline taken just before
    // the boot.
    const int persisted = prefs.PersistCount();
    BootWith(c.stored);
    // Gives a write put off to a later frame the chance to happen before the store is checked.
    RunFrames(2);
    EXPECT_EQ(Stored(SaveLoadSystem::DataKey), c.stored);
    EXPECT_EQ(prefs.PersistCount(), persisted);
    EXPECT_FALSE(prefs.HasKey(SaveLoadSystem::UnreadableKey));
    EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 0);

    SLS::Save();
    EXPECT_EQ(Stored(SaveLoadSystem::DataKey), c.written);
  }
}

// What cannot be read keeps its default, what can is kept; the error says what was wrong and
// the original text stays in the store for a human to look at.
TEST_F(SavedData, UnreadableTextsGiveDefaultsAnErrorAndABackup) {
  struct Case {
    std::string stored;
    const char* problem;
    std::string written;
    // Differs from `stored` only for the invalid UTF-8 case: the byte ff is kept as ef bf bd, the
    // replacement character U+FFFD. The damaged key is then no longer Level, so the level stays 0
    // while the coins load as 7.
    std::string kept = {};  // under "Data.unreadable"; empty: `stored` as it is
  };
  // A bad member costs only itself: [1,"a",3] loads as [1,3], and a wrong Level leaves the coins
  // at 7. Numbers beyond int must be reported, not wrapped: cut to 32 bits, 4294967296 would
  // become 0, 18446744073709551615 would become -1 and -2147483649 would become 2147483647. 1e400
  // does not even fit a double.
  const Case cases[] = {
      {"Level 3, coins 10", "is not a JSON object", kFresh},
      {R"({"Game":{"Level":{"Value":4},"Coins":{"Value":1e400}},"Settings":{"SoundEnabled":{"Value":false}}})",
       "Game.Coins.Value is a number out of range, expected an integer",
       R"({"Game":{"Level":{"Value":4},"Coins":{"Value":0},"TutorialShown":{"Value":false}},)"
       R"("Settings":{"SoundEnabled":{"Value":false},"VibrationEnabled":{"Value":true}},)"
       R"("TutorialData":{"Passed":{"Value":[]}}})"},
      {"{\"Game\":{\"Le\xffvel\":{\"Value\":4},\"Coins\":{\"Value\":7}}}",
       "the text is not valid UTF-8", WithCoins(7),
       "{\"Game\":{\"Le\xef\xbf\xbdvel\":{\"Value\":4},\"Coins\":{\"Value\":7}}}"},
      {"[1,2,3]", "is not a JSON object", kFresh},
      {"\"Data\"", "is not a JSON object", kFresh},
      {R"({"Game":{"Level":{"Value":"x"},"Coins":{"Value":7}}})",
       "Game.Level.Value is a string, expected an integer", WithCoins(7)},
      {R"({"Game":{"Level":{"Value":2.5}}})",
       "Game.Level.Value is a number with a fraction, expected an integer", kFresh},
      {R"({"Game":{"Coins":{"Value":4294967296}}})", "Game.Coins.Value is out of the integer range",
       kFresh},
      {R"({"Game":{"Coins":{"Value":18446744073709551615}}})",
       "Game.Coins.Value is out of the integer range", kFresh},
      {R"({"Game":{"Coins":{"Value":-2147483649}}})",
       "Game.Coins.Value is out of the integer range", kFresh},
      {R"({"Settings":{"SoundEnabled":{"Value":0}}})",
       "Settings.SoundEnabled.Value is an integer, expected a flag", kFresh},
      {R"({"Settings":[],"Game":{"Coins":{"Value":3}}})",
       "Settings is an array, expected an object", WithCoins(3)},
      {R"({"Game":{"Coins":null}})", "Game.Coins is null, expected an object", kFresh},
      {R"({"TutorialData":{"Passed":{"Value":4}}})",
       "TutorialData.Passed.Value is an integer, expected an array of integers", kFresh},
      {R"({"TutorialData":{"Passed":{"Value":[1,"a",3]}}})",
       "TutorialData.Passed.Value[1] is a string, expected an integer",
       R"({"Game":{"Level":{"Value":0},"Coins":{"Value":0},"TutorialShown":{"Value":false}},)"
       R"("Settings":{"SoundEnabled":{"Value":true},"VibrationEnabled":{"Value":true}},)"
       R"("TutorialData":{"Passed":{"Value":[1,3]}}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    StartWorld();
    // A backup left by the previous case would push this one to a numbered key, and the checks
    // below would read the old text.
    prefs.DeleteKey(SaveLoadSystem::UnreadableKey);
    logged.sink().Clear();
    BootWith(c.stored);

    EXPECT_EQ(LoggedContaining(eng::LogLevel::Error, c.problem), 1);
    EXPECT_EQ(LoggedContaining(eng::LogLevel::Error, SaveLoadSystem::UnreadableKey), 1);
    const std::string kept = c.kept.empty() ? c.stored : c.kept;
    EXPECT_EQ(Stored(SaveLoadSystem::UnreadableKey), kept);
    // The backup must be persisted during the boot itself, before any save has run.
    EXPECT_NE(prefs.Persisted().find(SaveLoadSystem::UnreadableKey), prefs.Persisted().end());

    SLS::Save();
    EXPECT_EQ(Stored(SaveLoadSystem::DataKey), c.written);
    // The save replaces the damaged document but leaves the backup alone.
    EXPECT_EQ(Stored(SaveLoadSystem::UnreadableKey), kept);
  }
}

TEST_F(SavedData, ALaterDifferentUnreadableTextDoesNotOverwriteTheFirstBackup) {
  const std::string first = "first damage";
  // Valid JSON of the wrong shape, whereas the first text is not JSON at all; both kinds of damage
  // share one series of backup keys.
  const std::string second = R"({"Game":5})";
  BootWith(first);
  StartWorld();
  BootWith(second);
  EXPECT_EQ(Stored("Data.unreadable"), first);
  EXPECT_EQ(Stored("Data.unreadable.1"), second);

  StartWorld();  // the first text again: already kept, no third copy
  BootWith(first);
  EXPECT_EQ(Stored("Data.unreadable"), first);
  EXPECT_EQ(Stored("Data.unreadable.1"), second);
  EXPECT_FALSE(prefs.HasKey("Data.unreadable.2"));
}

// A huge damaged text would be rewritten with every save: the store keeps only its start, and
// the whole text once in a copy of its own.
TEST_F(SavedData, AHugeUnreadableTextIsKeptInPartAndWholeInOneCopy) {
  std::string huge = R"({"Game":{"Coins":{"Value":)";
  while (huge.size() < 3 * SaveLoadSystem::kMaxUnreadableBytes) huge += "\xc3\xbc";  // 2-byte ü
  BootWith(huge);
  const std::string kept = Stored(SaveLoadSystem::UnreadableKey);
  EXPECT_LE(kept.size(), SaveLoadSystem::kMaxUnreadableBytes);
  // The opening is 26 bytes long, so each two-byte character starts at an even offset. An even
  // limit is filled exactly; an odd one would split a character, so the cut falls one byte
  // earlier.
  EXPECT_GE(kept.size(), SaveLoadSystem::kMaxUnreadableBytes - 1);
  EXPECT_EQ(huge.compare(0, kept.size(), kept), 0) << "the start, cut between characters";
  EXPECT_EQ(prefs.KeptAside(), std::vector<std::string>{huge});
  EXPECT_EQ(LoggedContaining(eng::LogLevel::Error, "whole in copy 1"), 1);

  StartWorld();  // the same text again, as when the player quits before the next save
  BootWith(huge);
  // The backup holds only the start of the text, so comparing the two for equality would miss the
  // repeat. It has to be recognised all the same, or each boot would add another copy.
  EXPECT_EQ(prefs.KeptAside().size(), 1u) << "one copy";
  EXPECT_FALSE(prefs.HasKey("Data.unreadable.1"));
}

// Starts each test from an empty store with no window open, so the first change is written
// immediately.
class SaveWindow : public SavedData {
 protected:
  SaveWindow() { main = Boot(); }
  // Goes through SetValue, which is what sets off saving; a non-zero n makes it a real change.
  void AddCoins(int n) { Game().Coins.SetValue(Game().Coins.Value() + n); }
  std::string StoredDoc() const { return Stored(SaveLoadSystem::DataKey); }

  // Comes from the constructor's boot and is not updated when a test calls StartWorld and boots
  // again.
  MainScene main;
};

// Leading-edge throttling with the designer default of 1 s at 60 frames per second.
TEST_F(SaveWindow, AChangeInsideTheWindowIsWrittenWhenItClosesAndThatWriteOpensTheNext) {
  RunFrames(5);
  AddCoins(1);  // after frame 5
  EXPECT_EQ(StoredDoc(), WithCoins(1));
  EXPECT_GT(main.saveSystem->delay, 0.f);

  RunFrames(18);  // 0.3 s later
  AddCoins(1);
  EXPECT_TRUE(main.saveSystem->needSave);
  EXPECT_EQ(StoredDoc(), WithCoins(1));

  // Zero means not written yet. The limit of 200 frames ends the loop if the write never comes,
  // and the lower bound below then fails.
  uint64_t writtenIn = 0;
  while (writtenIn == 0 && Frame() < 200) {
    RunFrames(1);
    if (StoredDoc() == WithCoins(2)) writtenIn = Frame();
  }
  EXPECT_GE(writtenIn, 5u + 60u);  // about 1 s after the first write
  // One frame of leeway, since sixty float steps of 1/60 s need not add up to exactly 1 s. The
  // first write was in frame 5, so the second is due in frame 65 or 66.
  EXPECT_LE(writtenIn, 5u + 61u);
  EXPECT_FALSE(main.saveSystem->needSave);

  // That write opened a window of its own.
  EXPECT_GT(main.saveSystem->delay, 0.f);
  AddCoins(1);
  EXPECT_EQ(StoredDoc(), WithCoins(2));
  RunFrames(62);
  EXPECT_EQ(StoredDoc(), WithCoins(3));
}

TEST_F(SaveWindow, WritingTheHeldValueNeitherSavesNorNotifies) {
  struct Case {
    const char* name;
    void (*write)(SaveLoadData&);
    bool saves;
  };
  // Numbers and switches are compared by value, the list by identity. Handing back the held list
  // is no change even after 3 was pushed into it, while a new empty vector is one although the
  // held list is empty too.
  const Case cases[] = {
      {"the same level", [](SaveLoadData& d) { d.Game.Level.SetValue(0); }, false},
      {"the same switch", [](SaveLoadData& d) { d.Settings.SoundEnabled.SetValue(true); }, false},
      {"the held list after an in-place change",
       [](SaveLoadData& d) {
         d.TutorialData.Passed.ValueInPlace().push_back(3);
         d.TutorialData.Passed.SetValue(d.TutorialData.Passed.Value());
       },
       false},
      {"another list with the same items",
       [](SaveLoadData& d) { d.TutorialData.Passed.SetValue(std::vector<int>{}); }, true},
      {"a different switch", [](SaveLoadData& d) { d.Settings.VibrationEnabled.SetValue(false); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    // The store outlives the world: a document saved by an earlier case would be loaded at boot
    // and would make HasKey true without any write.
    prefs.DeleteKey(SaveLoadSystem::DataKey);
    Boot();
    SaveLoadData& data = SLS::Data();
    int notified = 0;
    int* n = &notified;
    data.Game.Level.OnValueChanged.Subscribe([n](int) { ++*n; });
    data.Settings.SoundEnabled.OnValueChanged.Subscribe([n](bool) { ++*n; });
    data.Settings.VibrationEnabled.OnValueChanged.Subscribe([n](bool) { ++*n; });
    data.TutorialData.Passed.OnValueChanged.Subscribe([n](std::vector<int>) { ++*n; });

    c.write(data);
    EXPECT_EQ(prefs.HasKey(SaveLoadSystem::DataKey), c.saves);
    // One counter serves all four subscriptions, so 1 also shows that no unrelated value notified.
    EXPECT_EQ(notified, c.saves ? 1 : 0);
  }
}

TEST_F(SaveWindow, ASubscriberSeesTheNewValueAlreadyInTheStoredDocument) {
  std::string seen;
  std::string* out = &seen;
  // Reads the store at the moment of notification. If subscribers ran before the write, the five
  // coins would be missing from `seen`.
  Game().Coins.OnValueChanged.Subscribe([this, out](int) { *out = StoredDoc(); });
  AddCoins(5);
  EXPECT_EQ(seen, WithCoins(5));
}

TEST_F(SaveWindow, AnInPlaceChangeIsWrittenOnlyBySaveWhichWritesEvenInsideAWindow) {
  std::vector<int>& passed = SLS::Data().TutorialData.Passed.ValueInPlace();
  passed.push_back(4);
  // Longer than a whole window, which shows that the change is not just waiting: ValueInPlace
  // bypasses the change detection in SetValue.
  RunFrames(90);
  EXPECT_FALSE(prefs.HasKey(SaveLoadSystem::DataKey));
  SLS::Save();
  EXPECT_NE(StoredDoc().find(R"("Passed":{"Value":[4]})"), std::string::npos);

  passed.push_back(6);
  RunFrames(10);
  ASSERT_GT(main.saveSystem->delay, 0.f);  // the window of that write is still open
  EXPECT_NE(StoredDoc().find(R"("Passed":{"Value":[4]})"), std::string::npos);
  SLS::Save();
  EXPECT_NE(StoredDoc().find(R"("Passed":{"Value":[4,6]})"), std::string::npos);
}

// Save inside a window starts a second window routine on the shared `delay`: both count it
// down, so the window closes after about half its length.
TEST_F(SaveWindow, SaveInsideAWindowClosesItSooner) {
  AddCoins(1);
  RunFrames(18);
  // Sets `delay` back to 1 s in frame 18. Two routines now take off 2/60 s per frame, so it runs
  // out after about 30 frames, near frame 48; a single routine would need until about frame 78.
  SLS::Save();
  RunFrames(2);
  AddCoins(1);  // pending
  uint64_t writtenIn = 0;
  while (writtenIn == 0 && Frame() < 200) {
    RunFrames(1);
    if (StoredDoc() == WithCoins(2)) writtenIn = Frame();
  }
  EXPECT_GE(writtenIn, 18u + 29u);
  EXPECT_LE(writtenIn, 18u + 32u);
}

TEST_F(SaveWindow, WithoutASaveWindowEveryChangeIsWrittenAtOnce) {
  // Set before the first change, so no window of the default length is ever opened.
  main.saveSystem->saveDelay = 0.f;
  for (int coins = 1; coins <= 3; ++coins) {
    AddCoins(1);
    EXPECT_EQ(StoredDoc(), WithCoins(coins));
  }
  RunFrames(1);
  AddCoins(1);
  EXPECT_EQ(StoredDoc(), WithCoins(4));
}

TEST_F(SaveWindow, QuittingWritesAPendingSave) {
  AddCoins(1);
  RunFrames(10);
  AddCoins(1);
  // Confirms that the second change is still pending; otherwise the check after Quit would prove
  // nothing.
  ASSERT_EQ(StoredDoc(), WithCoins(1));
  world->Quit();
  EXPECT_EQ(StoredDoc(), WithCoins(2));
  auto it = prefs.Persisted().find(SaveLoadSystem::DataKey);
  ASSERT_NE(it, prefs.Persisted().end());
  // Persisted values are variants; get_if gives null if the entry is not a string.
  const std::string* persisted = std::get_if<std::string>(&it->second);
  ASSERT_NE(persisted, nullptr);
  EXPECT_EQ(*persisted, WithCoins(2));
}

}  // namespace
