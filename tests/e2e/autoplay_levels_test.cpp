// The shipped game played by the autoplay bot, as the demo plays it: a fresh data folder, the
// shipped main scene and levels, frames at 60 fps, every touch through the raw input, and the
// win panel's button pressed to go on. Each level is won from its start on a fresh folder (so
// the cases run apart and in parallel); the lazy bot, which never touches, loses each one.
// That the levels also follow one another through the panels on one folder is what the
// headless demo checks on every run (`bubbleride --demo`, exit code 0). The bot's wins also
// pin the pacing a phone player gets: 25 to 60 seconds of play a level (the first, the
// teaching level, may be shorter), and a first level left untouched is lost within 15.
#include <gtest/gtest.h>

#include <string>

#include "app/autoplay_bot.h"
#include "core/event_aggregator.h"
#include "core/save_load_system.h"
#include "e2e/game_run.h"
#include "game/fixture.h"
#include "game/game_c.h"
#include "game/levels_controller.h"

namespace {

constexpr int kLevels = 10;
constexpr int kLevelFrameCap = 60 * 240;
constexpr float kShortestLevel = 25.f;  // seconds of game time from the start to the win
constexpr float kLongestLevel = 60.f;
constexpr float kFirstLevelLostWithin = 15.f;

// One run of the game on a data folder of its own, with the bot in it.
class BotRun : public GameRun {
 public:
  BotRun(const std::string& name, int startLevel, bool lazy)
      : GameRun("autoplay-" + name, startLevel) {
    if (!started()) return;
    coin_ = EventAggregator::Connect<GameEvents::CoinAddedEvent>(CoinHandler());
    AttachBot(lazy);
  }

  int SavedLevel() const { return SLS::Data().Game.Level.Value(); }
  int SavedCoins() const { return SLS::Data().Game.Coins.Value(); }

  int coins = 0;

 private:
  EventAggregator::Callback<GameEvents::CoinAddedEvent> CoinHandler() {
    return EventAggregator::Callback<GameEvents::CoinAddedEvent>::Bind<&BotRun::OnCoin>(this);
  }
  void OnCoin(eng::Component*, const GameEvents::CoinAddedEvent& e) { coins += e.CoinsAdded; }

  eng::Connection coin_;
};

class AutoplayLevel : public ::testing::TestWithParam<int> {};

std::string LevelName(const ::testing::TestParamInfo<int>& level) {
  return "Level" + std::to_string(level.param);
}

// The bot wins the level, the panel leads on to the next, and the saved document holds the
// next index and every coin the level brought; the game says nothing worse than info.
TEST_P(AutoplayLevel, TheBotWinsItAndThePanelLeadsOnWithTheCoinsSaved) {
  const int number = GetParam();
  BotRun run("level" + std::to_string(number), number - 1, /*lazy=*/false);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.RunUntil([&] { return run.starts == 1; }, 600));
  ASSERT_EQ(LevelsController::Instance()->LevelsCount(), kLevels);
  ASSERT_TRUE(run.RunUntil([&] { return run.ends > 0; }, kLevelFrameCap)) << "no end";
  EXPECT_TRUE(run.won) << "lost after " << run.bot().taps() << " taps";
  EXPECT_EQ(run.ends, 1);
  EXPECT_LE(run.LevelSeconds(), kLongestLevel);
  if (number > 1) {
    EXPECT_GE(run.LevelSeconds(), kShortestLevel);
  }
  ASSERT_TRUE(run.RunUntil([&] { return run.starts == 2; }, 60 * 20)) << "the panel never led on";
  EXPECT_EQ(run.bot().panelPresses(), 1);
  EXPECT_EQ(run.SavedLevel(), number);
  EXPECT_GT(run.coins, 0);
  EXPECT_EQ(run.SavedCoins(), run.coins);
  EXPECT_EQ(run.Problems(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, AutoplayLevel, ::testing::Range(1, kLevels + 1), LevelName);

// Never touching: the first stage's enemies attack up to its limit, the lose panel shows and
// stays (the lazy bot does not press it), nothing is won or saved on.
class AutoplayLazy : public ::testing::TestWithParam<int> {};

TEST_P(AutoplayLazy, TheLazyBotLosesTheLevel) {
  const int number = GetParam();
  BotRun run("lazy" + std::to_string(number), number - 1, /*lazy=*/true);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.RunUntil([&] { return run.ends > 0; }, kLevelFrameCap)) << "no end";
  EXPECT_FALSE(run.won);
  EXPECT_EQ(run.bot().taps(), 0);
  if (number == 1) {
    EXPECT_LE(run.LevelSeconds(), kFirstLevelLostWithin);
  }
  run.RunUntil([] { return false; }, 120);
  EXPECT_EQ(run.starts, 1) << "no retry without a press";
  EXPECT_EQ(run.SavedLevel(), number - 1);
  EXPECT_EQ(run.SavedCoins(), 0);
  EXPECT_EQ(run.Problems(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, AutoplayLazy, ::testing::Range(1, kLevels + 1), LevelName);

}  // namespace
