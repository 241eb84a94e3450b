/*
 * Drives a started session without a window at a fixed frame time, either for a set number of
 * frames or as a demo in which the bot must win its way through the levels. The demo's LevelWatch
 * turns game events into counters, and RunUntil steps the world until a counter moves or a frame
 * cap is hit. Both modes quit the session before printing the saved document, so the text reflects
 * the state after the quit handlers. The demo also compares its own level and coin totals with the
 * save data to choose the exit code.
 */
#include "app/headless_runner.h"

#include <chrono>
#include <cstring>
#include <string>

#include "app/autoplay_bot.h"
#include "app/game_session.h"
#include "core/event_aggregator.h"
#include "core/save_document.h"
#include "core/save_load_system.h"
#include "game/game_c.h"
#include "game/levels_controller.h"

namespace {

constexpr float kFrameTime = 1.f / 60.f;
// From the game's start to its first level start (one frame after start-up, plus slack).
constexpr int kStartFrameCap = 600;
// From a win to the next level's start: the panel's pause and the press.
constexpr int kContinueFrameCap = 1200;

using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so a change of the system time cannot distort a wall
// time.
double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// What the demo needs to know of the game, as the game raises it.
class LevelWatch {
 public:
  // The delegates hold this object's address, which is why copying is deleted and why the
  // connections are members that end with it.
  explicit LevelWatch(GameC& game) {
    start_ = game.OnLevelStart.Connect(eng::Delegate<void(int)>::Bind<&LevelWatch::OnStart>(this));
    end_ = game.OnLevelEnd.Connect(eng::Delegate<void(bool)>::Bind<&LevelWatch::OnEnd>(this));
    coin_ = EventAggregator::Connect<GameEvents::CoinAddedEvent>(CoinHandler());
    battle_ = EventAggregator::Connect<GameEvents::BattleTriggerEnteredEvent>(BattleHandler());
  }
  LevelWatch(const LevelWatch&) = delete;
  LevelWatch& operator=(const LevelWatch&) = delete;

  int starts = 0;
  int index = -1;  // saved level index of the last start
  int ends = 0;
  bool won = false;
  long coins = 0;   // every arrival since the watch began
  int battles = 0;  // battles begun since the last level start

 private:
  EventAggregator::Callback<GameEvents::CoinAddedEvent> CoinHandler() {
    return EventAggregator::Callback<GameEvents::CoinAddedEvent>::Bind<&LevelWatch::OnCoin>(this);
  }
  EventAggregator::Callback<GameEvents::BattleTriggerEnteredEvent> BattleHandler() {
    return EventAggregator::Callback<GameEvents::BattleTriggerEnteredEvent>::Bind<
        &LevelWatch::OnBattle>(this);
  }
  void OnBattle(eng::Component*, const GameEvents::BattleTriggerEnteredEvent&) { ++battles; }
  // Only the battle count restarts with a level. The other counters keep growing, so callers store
  // a value and compare or subtract later.
  void OnStart(int level) {
    battles = 0;
    ++starts;
    index = level;
  }
  void OnEnd(bool win) {
    ++ends;
    won = win;
  }
  void OnCoin(eng::Component*, const GameEvents::CoinAddedEvent& e) { coins += e.CoinsAdded; }

  // Each takes its entry back when the watch goes.
  eng::Connection start_, end_, coin_, battle_;
};

// The condition is tested before each frame, so one that already holds costs no frame. The last
// call catches a condition met in the final permitted frame; done may therefore run again after
// the loop and should have no side effects.
template <class Done>
bool RunUntil(eng::World& world, Done done, int frameCap) {
  for (int i = 0; i < frameCap && !done(); ++i) world.Frame(kFrameTime);
  return done();
}

// Objects marked destroyed can still sit in a scene's list, so they are skipped; inactive ones are
// counted.
size_t LiveObjects(const eng::World& world) {
  size_t n = 0;
  for (const auto& scene : world.scenes()) {
    for (const auto& object : scene->objects()) {
      if (!object->destroyed()) ++n;
    }
  }
  return n;
}

// "VmHWM" or "VmRSS" of this process in kB from /proc/self/status; -1 where there is none.
long StatusKilobytes(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const size_t keyLength = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    // The colon test rejects longer names that merely begin with the key. For "VmRSS:   1234 kB",
    // strtol skips the blanks and stops before the unit, giving 1234.
    if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
      kb = std::strtol(line + keyLength + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return kb;
}

void PrintAnalytics(GameSession& session, std::FILE* out) {
  std::fprintf(out, "analytics events:\n");
  for (const eng::ProgressionRecord& e : session.analytics().Events()) {
    std::fprintf(out, "  %s", eng::ToString(e.status));
    for (const std::string& p : e.progression) std::fprintf(out, " %s", p.c_str());
    std::fprintf(out, "\n");
  }
}

int RunFrames(GameSession& session, const AppOptions& options, std::FILE* out) {
  eng::World& world = session.world();
  GameC* game = session.main().game;
  game->OnLevelStart.Subscribe([out](int level) {
    // Widening before the addition keeps the shown number from overflowing at the largest int
    // index.
    std::fprintf(out, "  level start: saved index %d, shown as level %lld\n", level,
                 static_cast<long long>(level) + 1);
  });
  game->OnLevelEnd.Subscribe(
      [out](bool win) { std::fprintf(out, "  level end: %s\n", win ? "win" : "loss"); });
  if (options.autoplay) AutoplayBot::Attach(world, AutoplayBot::Settings{});

  const int frames = options.frames > 0 ? options.frames : 120;
  for (int frame = 0; frame < frames; ++frame) world.Frame(kFrameTime);
  session.Quit();

  PrintAnalytics(session, out);
  std::fprintf(out, "saved document: %s\n", SaveDocument::Write(SLS::Data()).c_str());
  std::fprintf(out, "frames: %llu\n", static_cast<unsigned long long>(world.frameCount()));
  return 0;
}

int RunDemo(GameSession& session, const AppOptions& options, std::FILE* out) {
  eng::World& world = session.world();
  GameC* game = session.main().game;
  // The watch is connected before any frame runs here, so the first level start is counted.
  LevelWatch watch(*game);
  AutoplayBot::Attach(world, AutoplayBot::Settings{});
  const Clock::time_point begun = Clock::now();

  if (!RunUntil(
          world, [&] { return watch.starts > 0; }, kStartFrameCap)) {
    std::fprintf(out, "demo: no level started within %d frames\n", kStartFrameCap);
    return 1;
  }
  const LevelsController* levels = LevelsController::Instance();
  // Without a controller the count is 0, which ends the demo below just as an empty level list
  // does.
  const int levelCount = levels ? levels->LevelsCount() : 0;
  const int rounds = options.rounds > 0 ? options.rounds : 1;
  const int planned = levelCount * rounds;
  const int firstIndex = watch.index;
  const int coinsBefore = SLS::Data().Game.Coins.Value();
  if (levelCount <= 0) {
    std::fprintf(out, "demo: the build has no levels\n");
    return 1;
  }

  int won = 0;
  bool failed = false;
  // Each pass begins with its level already started and ends once the next has started, so
  // watch.index is current at the top. This also holds after the last planned level, which must
  // lead on to one more start.
  for (int played = 0; played < planned && !failed; ++played) {
    const int index = watch.index;
    const int number = index + 1;
    const uint64_t startFrame = world.frameCount();
    const long coinsAtStart = watch.coins;
    const int endsBefore = watch.ends;
    const Clock::time_point started = Clock::now();

    const bool ended = RunUntil(
        world, [&] { return watch.ends > endsBefore; }, kLevelFrameCap);
    // Frames, wall time and objects are taken at the level's end, before the win panel runs, while
    // coins are read later and include arrivals during the panel.
    const unsigned long long frames = world.frameCount() - startFrame;
    const double wall = Seconds(started);
    const size_t objects = LiveObjects(world);
    if (!ended) {
      std::fprintf(out,
                   "level %d: loss, no end within %d frames (battle %d), coins %ld, wall %.2f s\n",
                   number, kLevelFrameCap, watch.battles, watch.coins - coinsAtStart, wall);
      failed = true;
      break;
    }
    if (!watch.won) {
      std::fprintf(
          out, "level %d: loss in battle %d, coins %ld, frames %llu, wall %.2f s, objects %zu\n",
          number, watch.battles, watch.coins - coinsAtStart, frames, wall, objects);
      failed = true;
      break;
    }
    // On to the next level through the panel, as a player: its start closes this line.
    const int startsBefore = watch.starts;
    if (!RunUntil(
            world, [&] { return watch.starts > startsBefore; }, kContinueFrameCap)) {
      std::fprintf(out, "level %d: win, but the win panel did not lead on within %d frames\n",
                   number, kContinueFrameCap);
      failed = true;
      break;
    }
    ++won;
    std::fprintf(out, "level %d: win, coins %ld, frames %llu, wall %.2f s, objects %zu\n", number,
                 watch.coins - coinsAtStart, frames, wall, objects);
    // With 10 levels and 2 rounds this holds at played 9 and 19, the last level of each round.
    if (rounds > 1 && (played + 1) % levelCount == 0) {
      std::fprintf(out, "memory after level %d: VmHWM %ld kB, VmRSS %ld kB\n", number,
                   StatusKilobytes("VmHWM"), StatusKilobytes("VmRSS"));
    }
    std::fflush(out);
  }
  // A failed level breaks out of the loop to here, so the document and summary are still printed
  // before the exit code is chosen.
  session.Quit();

  const SaveLoadData& data = SLS::Data();
  const int level = data.Game.Level.Value();
  const int coins = data.Game.Coins.Value();
  std::fprintf(out, "saved document: %s\n", SaveDocument::Write(data).c_str());
  std::fprintf(out, "demo: won %d/%d levels, coins %ld, frames %llu, wall %.2f s\n", won, planned,
               watch.coins, static_cast<unsigned long long>(world.frameCount()), Seconds(begun));
  if (failed) return 1;
  // The saved index is expected to go on counting across rounds without wrapping: starting at 3
  // with 10 levels and 2 rounds, it must be 23.
  if (level != firstIndex + planned || coins != coinsBefore + watch.coins) {
    std::fprintf(out, "demo: the saved document holds level %d and coins %d, expected %d and %ld\n",
                 level, coins, firstIndex + planned, coinsBefore + watch.coins);
    return 1;
  }
  return 0;
}

}  // namespace

int RunHeadless(GameSession& session, const AppOptions& options, std::FILE* out) {
  return options.demo ? RunDemo(session, options, out) : RunFrames(session, options, out);
}
