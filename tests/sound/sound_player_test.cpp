// The shipped game's sound, played by the autoplay bot and read off the mixer: one voice per
// popped bubble and per arrived coin, each heard from its own frame on, the toy's burst with
// its medium tap, the click with the panel's press, the lose sting once however often the
// loss is raised, and the sound setting silencing the mix at once.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay_bot.h"
#include "battle/pimple.h"
#include "content/game_sounds.h"
#include "core/event_aggregator.h"
#include "core/save_load_system.h"
#include "e2e/game_run.h"
#include "engine/animator.h"
#include "engine/audio/mixer.h"
#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "game/fixture.h"
#include "game/game_c.h"
#include "sound/sound_player.h"

namespace {

constexpr int kFrameCap = 60 * 240;

// Voice starts by sound and the whole mixed signal.
struct Listener : eng::MixTap {
  std::map<std::string, std::vector<uint64_t>> starts;  // by the sound's path
  std::vector<float> samples;
  void OnVoiceStart(const eng::SoundClip& clip, const eng::SoundParams&, uint64_t frame) override {
    starts[clip.path()].push_back(frame);
  }
  void OnBlock(const float* stereo, size_t frames, uint64_t first) override {
    samples.resize(static_cast<size_t>(first + frames) * 2);
    std::copy(stereo, stereo + frames * 2,
              samples.begin() + static_cast<std::ptrdiff_t>(first * 2));
  }
  size_t Count(const std::string& sound) const {
    auto it = starts.find("generated/sounds/" + sound);
    return it == starts.end() ? 0 : it->second.size();
  }
  // RMS of both channels over `ms` milliseconds from output frame `from`.
  double Energy(uint64_t from, double ms) const {
    const size_t n = static_cast<size_t>(ms * 48.0);
    double sum = 0;
    size_t counted = 0;
    for (size_t i = static_cast<size_t>(from) * 2; i < (from + n) * 2 && i < samples.size(); ++i) {
      sum += samples[i] * samples[i];
      ++counted;
    }
    return counted ? std::sqrt(sum / static_cast<double>(counted)) : 0.0;
  }
};

// The shipped game on a fresh data folder with the bot in it and the mixer listened to.
class SoundRun : public GameRun {
 public:
  SoundRun(const std::string& name, int startLevel, bool lazy)
      : GameRun("sound-" + name, startLevel) {
    if (!started()) return;
    world().audio().SetTap(&listener);
    // Subscribed before any enemy: the picked pimple still reads active here.
    touch_ = EventAggregator::Connect<GameEvents::PimpleTouchedEvent>(TouchHandler());
    coin_ = EventAggregator::Connect<GameEvents::CoinAddedEvent>(CoinHandler());
    clip_ = world().animators().onClipEvent.Connect(ClipHandler());
    AttachBot(lazy);
  }
  ~SoundRun() {
    if (hasSession()) world().audio().SetTap(nullptr);
  }

  int mediumTaps() { return dynamic_cast<eng::CountingHaptics&>(world().haptics()).mediumTaps(); }

  Listener listener;
  int pops = 0;                 // picks of active pimples
  std::vector<uint64_t> popAt;  // the output frame each pick's frame begins at
  int coins = 0;
  std::vector<uint64_t> coinAt;
  std::map<std::string, size_t> clipEvents;  // by the operation they call

 private:
  using TouchCallback = EventAggregator::Callback<GameEvents::PimpleTouchedEvent>;
  using CoinCallback = EventAggregator::Callback<GameEvents::CoinAddedEvent>;
  TouchCallback TouchHandler() { return TouchCallback::Bind<&SoundRun::OnTouch>(this); }
  CoinCallback CoinHandler() { return CoinCallback::Bind<&SoundRun::OnCoin>(this); }
  using ClipCallback = eng::Delegate<void(const eng::Animator&, const eng::ClipEvent&)>;
  ClipCallback ClipHandler() { return ClipCallback::Bind<&SoundRun::OnClipEvent>(this); }
  void OnClipEvent(const eng::Animator&, const eng::ClipEvent& e) { ++clipEvents[e.function]; }
  void OnTouch(eng::Component* sender, const GameEvents::PimpleTouchedEvent&) {
    const Pimple* pimple = dynamic_cast<const Pimple*>(sender);
    if (!pimple || !pimple->IsActive()) return;
    ++pops;
    popAt.push_back(world().audio().renderedFrames());
  }
  void OnCoin(eng::Component*, const GameEvents::CoinAddedEvent& e) {
    coins += e.CoinsAdded;
    coinAt.push_back(world().audio().renderedFrames());
  }

  eng::Connection touch_, coin_, clip_;  // go before the session does
};

void ExpectClipEventsHeard(SoundRun& run);

// A whole level by the bot: the voice starts match the game's moments one for one, each in
// the frame of its moment, and each is heard within a few milliseconds of its start.
TEST(GameSound, ALevelPlayedByTheBotSoundsEveryPopAndEveryCoin) {
  SoundRun run("level", 0, /*lazy=*/false);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.RunUntil([&] { return run.ends > 0; }, kFrameCap)) << "no end";
  ASSERT_TRUE(run.won);
  ASSERT_TRUE(run.RunUntil([&] { return run.starts == 2; }, 60 * 20)) << "the panel never led on";
  run.RunUntil([] { return false; }, 120);  // the last coins of the next level's start arrive

  const Listener& l = run.listener;
  ASSERT_GT(run.pops, 10);
  EXPECT_EQ(l.Count("pop"), static_cast<size_t>(run.pops));
  EXPECT_EQ(l.starts.at("generated/sounds/pop"), run.popAt) << "each pop in its pick's frame";
  ASSERT_GT(run.coins, 10);
  EXPECT_EQ(l.Count("coin"), static_cast<size_t>(run.coins));
  EXPECT_EQ(l.starts.at("generated/sounds/coin"), run.coinAt);
  EXPECT_EQ(l.Count("burst"), static_cast<size_t>(run.mediumTaps())) << "a burst per medium tap";
  EXPECT_GT(l.Count("burst"), 0u);
  EXPECT_EQ(l.Count("win"), 1u);
  EXPECT_EQ(l.Count("lose"), 0u);
  EXPECT_EQ(l.Count("click"), static_cast<size_t>(run.bot().panelPresses()));
  ExpectClipEventsHeard(run);
  EXPECT_EQ(run.world().audio().voiceStarts(), [&] {
    size_t n = 0;
    for (const auto& [path, frames] : l.starts) n += frames.size();
    return n;
  }());

  // Energy: every pop and coin is audible within 3 ms of its start.
  for (const char* sound : {"pop", "coin"}) {
    for (uint64_t at : l.starts.at(std::string("generated/sounds/") + sound)) {
      ASSERT_GT(l.Energy(at, 3.0), 0.01) << sound << " at output frame " << at;
    }
  }
  // Never clipped, and silent before the first sound of the game.
  float peak = 0;
  for (float x : l.samples) peak = std::max(peak, std::fabs(x));
  EXPECT_LE(peak, eng::Mixer::kLimit);
  uint64_t first = UINT64_MAX;
  for (const auto& [path, frames] : l.starts) first = std::min(first, frames.front());
  EXPECT_EQ(l.Energy(0, static_cast<double>(first) / 48.0), 0.0);
  EXPECT_EQ(run.Problems(), 0);
}

// The enemies' clip events are heard one for one: a hop's take-off and landing, and every
// attack that lands on the player.
void ExpectClipEventsHeard(SoundRun& run) {
  const Listener& l = run.listener;
  EXPECT_EQ(l.Count("jump"), run.clipEvents["Jump"]);
  EXPECT_EQ(l.Count("land"), run.clipEvents["Landed"]);
  EXPECT_EQ(l.Count("hit"), run.clipEvents["AngryJumpLanded"]);
}

// The lazy bot loses; the loss is raised again by every further attack, the sting plays once.
TEST(GameSound, ALostLevelStingsOnceAndEveryLandedAttackIsHeard) {
  SoundRun run("lazy", 0, /*lazy=*/true);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.RunUntil([&] { return run.losses >= 2; }, kFrameCap)) << "no second loss";
  EXPECT_EQ(run.listener.Count("lose"), 1u);
  EXPECT_EQ(run.listener.Count("win"), 0u);
  EXPECT_GE(run.listener.Count("hit"), static_cast<size_t>(run.losses));
  ExpectClipEventsHeard(run);
  EXPECT_EQ(run.listener.Count("pop"), 0u);
}

// Level 3's hopper comes at a player who never touches, so its hops run to their landings:
// every take-off and landing is heard.
TEST(GameSound, HoppingEnemiesAreHeardTakingOffAndLanding) {
  SoundRun run("hops", 2, /*lazy=*/true);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.RunUntil([&] { return run.ends > 0; }, kFrameCap)) << "no end";
  EXPECT_GT(run.listener.Count("jump"), 0u);
  EXPECT_GT(run.listener.Count("land"), 0u);
  ExpectClipEventsHeard(run);
}

// The sound setting: off silences the mix in the very frame it changes and nothing starts
// while it is off, though the bot goes on popping; on again, the pops are heard again.
TEST(GameSound, SoundEnabledOffIsExactSilenceAtOnce) {
  SoundRun run("setting", 0, /*lazy=*/false);
  ASSERT_TRUE(run.started());
  eng::Mixer& mixer = run.world().audio();
  ASSERT_TRUE(run.RunUntil([&] { return run.pops >= 3; }, kFrameCap));
  StoredValue<bool>& setting = SLS::Data().Settings.SoundEnabled;
  setting.SetValue(false);
  EXPECT_FALSE(mixer.enabled());
  const size_t startsOff = mixer.voiceStarts();
  const size_t from = run.listener.samples.size();
  const int popsOff = run.pops;
  ASSERT_TRUE(run.RunUntil([&] { return run.pops >= popsOff + 5; }, kFrameCap));
  EXPECT_EQ(mixer.voiceStarts(), startsOff);
  for (size_t i = from; i < run.listener.samples.size(); ++i) {
    ASSERT_EQ(run.listener.samples[i], 0.f) << "sample " << i;
  }
  setting.SetValue(true);
  const int popsOn = run.pops;
  ASSERT_TRUE(run.RunUntil([&] { return run.pops >= popsOn + 2; }, kFrameCap));
  EXPECT_EQ(run.listener.Count("pop"), static_cast<size_t>(popsOff + run.pops - popsOn));
}

// Picks as the hub delivers them: every post from an active pimple is a pop, two in one
// step are two voices started in that frame; a popped pimple or another sender is none.
TEST(GameSound, EveryPickOfAnActivePimpleIsOnePop) {
  SoundRun run("picks", 0, /*lazy=*/true);
  ASSERT_TRUE(run.started());
  run.RunUntil([] { return false; }, 120);
  eng::SceneObject& holder = run.world().CreateObject("Pimples");
  Pimple& a = run.world().CreateObject("A", &holder).AddComponent<Pimple>();
  Pimple& b = run.world().CreateObject("B", &holder).AddComponent<Pimple>();
  Pimple& popped = run.world().CreateObject("Popped", &holder).AddComponent<Pimple>();
  run.world().Frame(1.f / 60.f);
  popped.PimpleTouch();
  struct Case {
    const char* what;
    std::vector<eng::Component*> senders;
    size_t pops;
  };
  const Case cases[] = {
      {"one pick", {&a}, 1},
      {"two picks in one step", {&a, &b}, 2},
      {"the same pimple twice", {&b, &b}, 2},
      {"a popped pimple", {&popped}, 0},
      {"not a pimple", {GameC::Instance()}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = run.listener.Count("pop");
    const uint64_t frame = run.world().audio().renderedFrames();
    for (eng::Component* sender : c.senders) {
      EventAggregator::Post(sender, GameEvents::PimpleTouchedEvent{});
    }
    run.world().Frame(1.f / 60.f);
    ASSERT_EQ(run.listener.Count("pop"), before + c.pops);
    for (size_t i = before; i < before + c.pops; ++i) {
      EXPECT_EQ(run.listener.starts["generated/sounds/pop"][i], frame);
    }
  }
}

// The same run twice from the same seed mixes the same samples, bit for bit.
TEST(GameSound, HeadlessRunsMixTheSameSamplesEveryTime) {
  std::vector<float> first;
  for (int round = 0; round < 2; ++round) {
    eng::Random::InitState(7);
    SoundRun run("same" + std::to_string(round), 0, /*lazy=*/false);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.RunUntil([&] { return run.pops >= 12; }, kFrameCap));
    run.RunUntil([] { return false; }, 60);
    if (round == 0) {
      first = run.listener.samples;
    } else {
      ASSERT_EQ(run.listener.samples.size(), first.size());
      EXPECT_TRUE(run.listener.samples == first);
    }
  }
}

// The main scene's nine sounds come unmade: none is made in the first frame, then one a
// frame, the shortest first, so loading and the first frame do no synthesis.
TEST(GameSound, TheSoundsAreMadeOneAFrameFromTheSecondFrameOn) {
  SoundRun run("made", 0, /*lazy=*/false);
  ASSERT_TRUE(run.started());
  SoundPlayer* player = SoundPlayer::Instance();
  ASSERT_TRUE(player);
  const eng::AssetRef<eng::SoundClip>* order[] = {&player->click, &player->pop, &player->land,
                                                  &player->jump,  &player->hit, &player->coin,
                                                  &player->burst, &player->win, &player->lose};
  const auto pending = [&] {
    int n = 0;
    for (const auto* ref : order) n += ref->get() && ref->get()->pending() ? 1 : 0;
    return n;
  };
  const auto frame = [&] { run.RunUntil([] { return false; }, 1); };
  EXPECT_EQ(pending(), 9) << "loaded unmade";
  frame();
  EXPECT_EQ(pending(), 9) << "none in the first frame";
  for (int made = 1; made <= 9; ++made) {
    frame();
    EXPECT_EQ(pending(), 9 - made);
    EXPECT_FALSE(order[made - 1]->get()->pending()) << made;
  }
}

// Every sound is made, starts and ends at zero, stays within its level and lasts as listed.
TEST(GameSound, TheSynthesisedSoundsStartAndEndAtZero) {
  struct Case {
    const char* name;
    float seconds;
  };
  const Case cases[] = {{"pop", 0.09f}, {"coin", 0.32f}, {"burst", 0.5f},
                        {"hit", 0.3f},  {"jump", 0.2f},  {"land", 0.16f},
                        {"win", 1.3f},  {"lose", 1.5f},  {"click", 0.03f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<eng::SoundClip> clip =
        sounds::Make(std::string("generated/sounds/") + c.name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->sampleRate, sounds::kSampleRate);
    EXPECT_NEAR(clip->seconds(), c.seconds, 0.001);
    EXPECT_EQ(clip->samples().front(), 0.f);
    EXPECT_EQ(clip->samples().back(), 0.f);
    float peak = 0;
    for (float x : clip->samples()) {
      ASSERT_TRUE(std::isfinite(x));
      peak = std::max(peak, std::fabs(x));
    }
    EXPECT_GT(peak, 0.2f);
    EXPECT_LE(peak, 0.7f + 1e-6f);
  }
  EXPECT_FALSE(sounds::Make("generated/sounds/none"));
}

}  // namespace
