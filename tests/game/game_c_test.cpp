/*
 * Plays the game controller through whole level sequences in a booted main scene and checks what
 * each one leaves behind. The analytics service and the preference store belong to the fixture and
 * outlive a world, so one test can run several games on them, provided each run first puts back
 * the state it depends on. A win raises the completed-level counter, while moving to the next
 * level raises the saved level index; the two are stored under separate keys and checked
 * separately. Some tests let a frame pass after each call, others call the controller directly to
 * prove that an effect happens within the call.
 */
#include "game/game_c.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "battle/player_coins_manager.h"
#include "core/event_aggregator.h"
#include "core/game_events.h"
#include "core/save_document.h"
#include "core/save_load_system.h"
#include "fixture.h"
#include "game/analytics_helper.h"

namespace {

using eng::ProgressionRecord;
using eng::ProgressionStatus;

// Expected records are compared whole, so the status and both parts of the path must match, as in
// Start, "Game", "Level_1".
ProgressionRecord Start(const char* level) {
  return {ProgressionStatus::Start, {"Game", level}};
}
ProgressionRecord Complete(const char* level) {
  return {ProgressionStatus::Complete, {"Game", level}};
}
ProgressionRecord Fail(const char* level) {
  return {ProgressionStatus::Fail, {"Game", level}};
}

// The calls the win trigger, the battle stage and the result panels make.
enum class Step { Win, Lose, Next, Restart, StayOnLevel };

class LevelFlow : public spine_test::SpineTest {
 protected:
  // Boots and runs to the first level start (frame 2), recording the game's events.
  void BootToFirstLevel() {
    // The handlers are added between building the scene and running its first frame. Added after
    // the two frames, they would miss the first start, index 0.
    main = Boot();
    main.game->OnLevelStart.Subscribe([this](int level) { starts.push_back(level); });
    main.game->OnLevelEnd.Subscribe([this](bool win) {
      ends.push_back(win);
      // Reads what has reached storage, not the live value. The fallback of 1 is also the
      // counter's value while its key is absent.
      counterStoredAtEnd.push_back(PersistedInt(AnalyticsHelper::LevelKey, 1));
      saveCountAtEnd.push_back(prefs.SaveCount());
    });
    RunFrames(2);
  }
  // Makes one call and then runs one frame, so work the call leaves to the frame is finished
  // before the next step.
  void Do(Step step) {
    switch (step) {
      case Step::Win:
        main.game->LevelEnd(true);
        break;
      case Step::Lose:
        main.game->LevelEnd(false);
        break;
      case Step::Next:
        main.game->NextLevel();
        break;
      case Step::Restart:
        main.game->RestartLevel();
        break;
      case Step::StayOnLevel:
        // With false the level is left without advancing: the saved index stays 0 and no second
        // start follows.
        main.game->UnloadLevel(false);
        break;
    }
    RunFrames(1);
  }

  MainScene main;
  std::vector<int> starts;
  std::vector<bool> ends;
  // What storage held, and how often the store had been told to write, when OnLevelEnd ran.
  std::vector<int> counterStoredAtEnd;
  std::vector<int> saveCountAtEnd;
};

TEST_F(LevelFlow, LevelSequencesReportProgressionAndKeepTheCounters) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<ProgressionRecord> events;
    int counter;  // "AH_GA_Level", 1 while absent
    // Zero-based, unlike the names in the events: after one win and a move on, the index is 1
    // while the level is reported as "Level_2".
    int savedLevel;
    std::vector<int> starts;
    std::vector<bool> ends;
  };
  using S = Step;
  // In the case with three ends, the first win reports Complete and raises the counter from 1 to
  // 2. The later win and loss still reach the OnLevelEnd handlers, but add no event and leave the
  // counter at 2. The saved index remains 0, as nothing asked for the next level.
  const Case cases[] = {
      {"fresh install", {}, {Start("Level_1")}, 1, 0, {0}, {}},
      {"win, then next level",
       {S::Win, S::Next},
       {Start("Level_1"), Complete("Level_1"), Start("Level_2")},
       2,
       1,
       {0, 1},
       {true}},
      {"two wins in a row",
       {S::Win, S::Next, S::Win, S::Next},
       {Start("Level_1"), Complete("Level_1"), Start("Level_2"), Complete("Level_2"),
        Start("Level_3")},
       3,
       2,
       {0, 1, 2},
       {true, true}},
      {"loss, then restart",
       {S::Lose, S::Restart},
       {Start("Level_1"), Fail("Level_1"), Start("Level_1")},
       1,
       0,
       {0, 0},
       {false}},
      {"a second end without a load is not reported",
       {S::Win, S::Win, S::Lose},
       {Start("Level_1"), Complete("Level_1")},
       2,
       0,
       {0},
       {true, true, false}},
      {"restart in the middle of a level",
       {S::Restart},
       {Start("Level_1"), Start("Level_1")},
       1,
       0,
       {0, 0},
       {}},
      {"unload without advancing", {S::StayOnLevel}, {Start("Level_1")}, 1, 0, {0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.DeleteKey(AnalyticsHelper::LevelKey);
    prefs.DeleteKey(SaveLoadSystem::DataKey);
    // Events pile up across the cases, so each case compares only those from this position on. The
    // fresh install leaves one event, so the case after it starts at position 1.
    const size_t before = analytics.Events().size();
    starts.clear();
    ends.clear();
    StartWorld();
    // This flag is process-wide and a new world does not clear it. A case such as the fresh
    // install ends with its level still running.
    AnalyticsHelper::_levelWasStarted = false;
    BootToFirstLevel();
    for (Step s : c.steps) Do(s);

    const std::vector<ProgressionRecord> events(analytics.Events().begin() + before,
                                                analytics.Events().end());
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(AnalyticsHelper::GetCurrentLevelIndex(), c.counter);
    EXPECT_EQ(SLS::Data().Game.Level.Value(), c.savedLevel);
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(ends, c.ends);
  }
}

// Saved counters at the int limit stay there: one more coin, level or completed level used to
// wrap the saved value to a negative number.
TEST_F(LevelFlow, SavedCountersStopAtTheIntLimit) {
  struct Case {
    const char* name;
    int coins, level, counter;  // as saved
    int coinArriving;           // 0: none
    std::vector<Step> steps;
    int wantCoins, wantLevel, wantCounter;
  };
  constexpr int kMax = INT_MAX;
  using S = Step;
  // A total of INT_MAX - 2 plus a coin of five would pass the limit by 3, and must stop at
  // INT_MAX. In the level case only the index is at its limit, so the win still raises the counter
  // from 1 to 2.
  const Case cases[] = {
      {"a coin onto the largest total", kMax, 0, 1, 1, {}, kMax, 0, 1},
      {"a coin just below the limit", kMax - 1, 0, 1, 1, {}, kMax, 0, 1},
      {"a coin of five across the limit", kMax - 2, 0, 1, 5, {}, kMax, 0, 1},
      {"the next level after the last index", 0, kMax, 1, 0, {S::Win, S::Next}, 0, kMax, 2},
      {"a win with the counter at the limit", 0, 3, kMax, 0, {S::Win}, 0, 3, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveLoadData saved;
    saved.Game.Coins.Load(c.coins);
    saved.Game.Level.Load(c.level);
    // Both keys are filled before the boot, because the new run takes its starting values from
    // them.
    prefs.SetString(SaveLoadSystem::DataKey, SaveDocument::Write(saved));
    prefs.SetInt(AnalyticsHelper::LevelKey, c.counter);
    StartWorld();
    AnalyticsHelper::_levelWasStarted = false;
    BootToFirstLevel();
    if (c.coinArriving) {
      LiveObject("Rig").AddComponent<PlayerCoinsManager>();
      RunFrames(1);  // it joins the hub before its first frame
      EventAggregator::Post(nullptr, GameEvents::CoinAddedEvent{c.coinArriving});
    }
    for (Step s : c.steps) Do(s);
    EXPECT_EQ(SLS::Data().Game.Coins.Value(), c.wantCoins);
    EXPECT_EQ(SLS::Data().Game.Level.Value(), c.wantLevel);
    EXPECT_EQ(AnalyticsHelper::GetCurrentLevelIndex(), c.wantCounter);
    SaveLoadData stored;
    // No frame runs after a coin is posted, so the new total must already be in the store when
    // Post returns.
    ASSERT_TRUE(SaveDocument::Read(Stored(SaveLoadSystem::DataKey), stored).ok());
    EXPECT_EQ(stored.Game.Coins.Value(), c.wantCoins);
    EXPECT_EQ(stored.Game.Level.Value(), c.wantLevel);
  }
}

// The counter must be in storage before the win panel (an OnLevelEnd handler) shows, and the
// next level's index is saved at once.
TEST_F(LevelFlow, AWinStoresTheRaisedCounterBeforeOnLevelEndAndNextLevelSavesTheIndex) {
  BootToFirstLevel();
  // Taken after the boot, so that saves made while starting do not count. The win must then cause
  // exactly one save before the handler runs.
  const int savesBefore = prefs.SaveCount();
  main.game->LevelEnd(true);
  EXPECT_EQ(counterStoredAtEnd, (std::vector<int>{2}));
  EXPECT_EQ(saveCountAtEnd, (std::vector<int>{savesBefore + 1}));

  main.game->NextLevel();
  EXPECT_NE(Stored(SaveLoadSystem::DataKey).find(R"("Level":{"Value":1})"), std::string::npos);
  // No frame has run since the call, so the start of level 1 was delivered inside NextLevel
  // itself.
  EXPECT_EQ(starts, (std::vector<int>{0, 1}));
}

TEST_F(LevelFlow, ALevelEndBeforeAnyStartIsNotReportedButStillRaised) {
  main = Boot();
  main.game->OnLevelEnd.Subscribe([this](bool win) { ends.push_back(win); });
  // No frame has run yet, so no level has started. The unreported win must not raise the counter
  // either, which is why the first start below is still "Level_1".
  main.game->LevelEnd(true);
  main.game->LevelEnd(false);
  EXPECT_TRUE(analytics.Events().empty());
  EXPECT_FALSE(prefs.HasKey(AnalyticsHelper::LevelKey));
  EXPECT_EQ(ends, (std::vector<bool>{true, false}));

  RunFrames(2);
  EXPECT_EQ(analytics.Events(), (std::vector<ProgressionRecord>{Start("Level_1")}));
}

TEST_F(LevelFlow, EveryReportGoesToTheLogWindowInGreen) {
  BootToFirstLevel();
  main.game->LevelEnd(true);
  main.game->NextLevel();
  main.game->LevelEnd(false);

  struct Line {
    const char* key;
    const char* value;
  };
  const Line expected[] = {{"Init", ""},
                           {"StartLevel", "Level_1"},
                           {"CompleteLevel", "Level_1"},
                           {"StartLevel", "Level_2"},
                           {"FailLevel", "Level_2"}};
  // A fatal check, because the loop uses the window's size to index the expected lines.
  ASSERT_EQ(logWindow.Size(), std::size(expected));
  for (size_t i = 0; i < logWindow.Size(); ++i) {
    const eng::LogWindowLine& line = logWindow.At(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(line.key, expected[i].key);
    EXPECT_EQ(line.value, expected[i].value);
    EXPECT_EQ(line.category, "Analytics");
    EXPECT_EQ(line.r, 0.f);
    EXPECT_EQ(line.g, 1.f);
    EXPECT_EQ(line.b, 0.f);
    EXPECT_EQ(line.a, 1.f);
  }
  EXPECT_TRUE(social.IsInitialized());
  EXPECT_EQ(social.Activations(), 1);
}

TEST_F(LevelFlow, AnAlreadyInitialisedSocialServiceIsOnlyActivated) {
  social.Init({});
  BootToFirstLevel();
  EXPECT_EQ(social.Activations(), 1);
  EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Warning), 0);
}

TEST_F(LevelFlow, ASecondControllerDoesNotReplaceTheRegisteredOne) {
  main = Boot();
  GameC& second = world->CreateObject("SecondController").AddComponent<GameC>();
  EXPECT_EQ(GameC::Instance(), main.game);

  // A destroyed controller counts as unset: the next one created registers.
  world->Destroy(main.game->sceneObject());
  // Destroyed objects are removed by the frame that follows, so Instance() is checked only after
  // it. With the second controller gone too, the third is created with no other controller alive.
  world->Destroy(second.sceneObject());
  world->Frame(spine_test::kFrameTime);
  EXPECT_EQ(GameC::Instance(), nullptr);
  GameC& third = world->CreateObject("ThirdController").AddComponent<GameC>();
  EXPECT_EQ(GameC::Instance(), &third);
}

}  // namespace
