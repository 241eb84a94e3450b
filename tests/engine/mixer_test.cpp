// The mixer: when a sound starts, how many samples a frame makes, the voice limit and its
// stealing rule, the limiter, the switch, and the ring's overrun, underrun and pause.
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/world.h"
#include "probe.h"

namespace {

using eng::Mixer;

eng::SoundClip Constant(float value, int frames, int rate = 48000) {
  return eng::SoundClip(rate, std::vector<float>(static_cast<size_t>(frames), value));
}

eng::SoundClip Sine(float hz, float seconds, float amplitude = 0.9f) {
  std::vector<float> s(static_cast<size_t>(seconds * 48000));
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = amplitude * std::sin(6.2831853f * hz * static_cast<float>(i) / 48000.f);
  }
  return eng::SoundClip(48000, std::move(s));
}

// Everything the mixer rendered, and where each voice started.
struct Recorder : eng::MixTap {
  std::vector<float> samples;  // interleaved stereo, from output frame 0
  std::vector<uint64_t> starts;
  std::vector<uint64_t> blockStarts;
  void OnVoiceStart(const eng::SoundClip&, const eng::SoundParams&, uint64_t frame) override {
    starts.push_back(frame);
  }
  void OnBlock(const float* stereo, size_t frames, uint64_t first) override {
    blockStarts.push_back(first);
    samples.insert(samples.end(), stereo, stereo + frames * 2);
  }
  size_t FirstSound() const {
    for (size_t i = 0; i < samples.size(); ++i) {
      if (samples[i] != 0.f) return i / 2;
    }
    return samples.size() / 2;
  }
};

float Peak(const float* s, size_t n) {
  float m = 0;
  for (size_t i = 0; i < n; ++i) m = std::max(m, std::fabs(s[i]));
  return m;
}

// A sound asked for anywhere in frame N (a physics step, a frame hook, an end-of-frame
// destroy hook) starts at the first sample of frame N's block, not a frame later.
TEST(Mixer, ASoundStartedInAFrameBeginsAtThatFramesFirstSample) {
  for (const char* hook : {"OnPhysicsStep", "OnFrame", "OnDestroy"}) {
    SCOPED_TRACE(hook);
    eng::World world;
    const eng::SoundClip clip = Constant(0.5f, 4800);
    Recorder tap;
    world.audio().SetTap(&tap);
    probe::Journal journal;
    constexpr int kFrame = 5;
    eng::SceneObject& object = world.CreateObject("Player");
    object.AddComponent<probe::Probe>(&journal, "", [&](std::string_view h) {
      if (world.frameCount() != kFrame) return;
      if (h == hook) world.audio().Play(clip);
      if (h == "OnFrame") world.Destroy(object);  // its OnDestroy comes at this frame's end
    });
    for (int i = 1; i <= kFrame + 1; ++i) world.Frame(1.f / 60.f);
    ASSERT_EQ(tap.starts.size(), 1u);
    const uint64_t frameStart = tap.blockStarts[kFrame - 1];
    EXPECT_EQ(tap.starts[0], frameStart);
    EXPECT_EQ(tap.FirstSound(), frameStart) << "the onset lies in frame " << kFrame << "'s block";
    EXPECT_EQ(frameStart, static_cast<uint64_t>((kFrame - 1) * 800));
  }
}

// frame time x rate frames per frame, the fraction carried on, a hitch capped.
TEST(Mixer, AFrameMixesItsTimeTimesTheRateAndCarriesTheFraction) {
  struct Case {
    int rate;
    float dt;
    int frames;
    uint64_t total;
  };
  const Case cases[] = {
      {48000, 1.f / 60.f, 60, 48000},    // 800 a frame
      {44100, 1.f / 60.f, 60, 44100},    // 735 a frame
      {48000, 1.f / 144.f, 144, 48000},  // 333.33 a frame: fractions add up
      {48000, 1.f, 2, 2 * 12000},        // a hitch: kMaxFrameSeconds' worth
      {48000, 0.f, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, dt " + std::to_string(c.dt));
    Mixer m;
    m.Configure(c.rate, 4096, 1024);
    for (int i = 0; i < c.frames; ++i) m.RenderFrame(c.dt);
    EXPECT_NEAR(static_cast<double>(m.renderedFrames()), static_cast<double>(c.total), 1.0);
  }
}

// Stealing: the quietest voice goes first, the oldest among equally quiet ones.
TEST(Mixer, AllVoicesBusyStealsTheQuietestThenTheOldest) {
  Mixer m;
  const eng::SoundClip loud = Sine(440.f, 2.f), quiet = Sine(220.f, 2.f), late = Sine(330.f, 2.f);
  for (int i = 0; i < Mixer::kVoiceCount; ++i) {
    EXPECT_EQ(m.Play(i == 7 || i == 12 ? quiet : loud, {i == 7 || i == 12 ? 0.2f : 1.f}), i);
  }
  EXPECT_EQ(m.steals(), 0u);
  // Two equally quiet voices: the older one (7) goes first, then 12.
  EXPECT_EQ(m.Play(late), 7);
  EXPECT_EQ(m.voiceClip(7), &late);
  EXPECT_EQ(m.Play(late), 12);
  // All at gain 1 now: the oldest, voice 0, then 1.
  EXPECT_EQ(m.Play(late), 0);
  EXPECT_EQ(m.Play(late), 1);
  EXPECT_EQ(m.steals(), 4u);
  EXPECT_EQ(m.activeVoices(), Mixer::kVoiceCount);
}

// A hundred loud pops in one frame: no clipping, no allocation, and the voices left are
// the 24 started last.
TEST(Mixer, AHundredSimultaneousPopsNeitherClipNorAllocate) {
  Mixer m;
  const eng::SoundClip pop = Sine(900.f, 0.3f, 1.f);
  Recorder tap;
  tap.samples.reserve(48000 * 2);
  tap.starts.reserve(128);
  tap.blockStarts.reserve(64);
  m.SetTap(&tap);
  m.RenderFrame(1.f / 60.f);  // the tap's first block, outside the count
  std::vector<int> voices;
  voices.reserve(100);
  {
    test::AllocationScope scope;
    for (int i = 0; i < 100; ++i) voices.push_back(m.Play(pop, {1.f, 1.f, (i % 5 - 2) * 0.5f}));
    for (int i = 0; i < 20; ++i) m.RenderFrame(1.f / 60.f);
    float out[512 * 2];
    m.Read(out, 512);
    EXPECT_EQ(scope.Count(), 0);
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(voices[i], i % Mixer::kVoiceCount) << "pop " << i;
  EXPECT_EQ(m.voiceStarts(), 100u);
  EXPECT_EQ(m.steals(), 76u);
  const float peak = Peak(tap.samples.data(), tap.samples.size());
  EXPECT_LE(peak, Mixer::kLimit);
  EXPECT_GT(peak, 0.8f * Mixer::kLimit) << "the limiter holds the level, it does not mute";
  for (float x : tap.samples) ASSERT_TRUE(std::isfinite(x));
}

// A clip still to be made (sound_clip.h) is made when first played, and mixes exactly as
// the same samples made beforehand; a switched-off mixer leaves it unmade.
TEST(Mixer, AClipStillToBeMadeIsMadeWhenFirstPlayed) {
  const eng::SoundClip::Synth synth = [] { return Sine(700.f, 0.2f).samples(); };
  const eng::SoundClip made(48000, synth());
  const eng::SoundClip unmade(48000, synth);
  Mixer off;
  off.SetEnabled(false);
  EXPECT_LT(off.Play(unmade), 0);
  EXPECT_TRUE(unmade.pending());
  std::vector<float> mixed[2];
  for (int i = 0; i < 2; ++i) {
    Mixer m;
    Recorder tap;
    m.SetTap(&tap);
    EXPECT_GE(m.Play(i == 0 ? made : unmade), 0);
    for (int f = 0; f < 20; ++f) m.RenderFrame(1.f / 60.f);
    mixed[i] = tap.samples;
  }
  EXPECT_FALSE(unmade.pending());
  EXPECT_GT(Peak(mixed[0].data(), mixed[0].size()), 0.5f);
  EXPECT_TRUE(mixed[0] == mixed[1]);
}

// Gain, pitch (a rate; so is a clip at another rate than the output) and pan.
TEST(Mixer, GainPitchAndPanShapeTheVoice) {
  struct Case {
    const char* what;
    eng::SoundParams params;
    int clipRate;
    size_t frames;  // output frames the voice lasts
    float left, right;
  };
  const float c = std::cos(0.785398163f);  // equal power at the centre
  const Case cases[] = {
      {"plain", {1.f, 1.f, 0.f}, 48000, 4800, c, c},
      {"half gain", {0.5f, 1.f, 0.f}, 48000, 4800, 0.5f * c, 0.5f * c},
      {"octave up", {1.f, 2.f, 0.f}, 48000, 2400, c, c},
      {"clip at 24 kHz", {1.f, 1.f, 0.f}, 24000, 9600, c, c},
      {"hard left", {1.f, 1.f, -1.f}, 48000, 4800, 1.f, 0.f},
      {"hard right", {1.f, 1.f, 1.f}, 48000, 4800, 0.f, 1.f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Mixer m;
    Recorder tap;
    m.SetTap(&tap);
    const eng::SoundClip clip = Constant(0.5f, 4800, k.clipRate);
    m.Play(clip, k.params);
    for (int i = 0; i < 20; ++i) m.RenderFrame(1.f / 60.f);
    size_t last = 0;
    for (size_t i = 0; i < tap.samples.size() / 2; ++i) {
      if (tap.samples[2 * i] != 0.f || tap.samples[2 * i + 1] != 0.f) last = i;
    }
    EXPECT_NEAR(static_cast<double>(last + 1), static_cast<double>(k.frames), 1.0);
    const float g = 0.5f * Mixer::kMasterGain;
    EXPECT_NEAR(tap.samples[200], g * k.left, 1e-5);
    EXPECT_NEAR(tap.samples[201], g * k.right, 1e-5);
    EXPECT_EQ(m.activeVoices(), 0);
  }
}

// The player's switch: off is exact silence from that frame on, nothing starts while off.
TEST(Mixer, SwitchedOffMixesExactSilenceAtOnce) {
  Mixer m;
  Recorder tap;
  m.SetTap(&tap);
  const eng::SoundClip tone = Sine(500.f, 1.f);
  for (int i = 0; i < 10; ++i) m.Play(tone);
  m.RenderFrame(1.f / 60.f);
  EXPECT_GT(Peak(m.block(), m.blockFrames() * 2), 0.1f);
  m.SetEnabled(false);
  EXPECT_EQ(m.activeVoices(), 0);
  EXPECT_EQ(m.Play(tone), -1);
  const size_t before = tap.samples.size();
  for (int i = 0; i < 5; ++i) m.RenderFrame(1.f / 60.f);
  for (size_t i = before; i < tap.samples.size(); ++i) ASSERT_EQ(tap.samples[i], 0.f) << i;
  EXPECT_EQ(m.voiceStarts(), 10u);
  m.SetEnabled(true);
  EXPECT_GE(m.Play(tone), 0);
  m.RenderFrame(1.f / 60.f);
  EXPECT_GT(Peak(m.block(), m.blockFrames() * 2), 0.1f);
}

// Overrun: a ring nobody drains keeps the newest frames.
TEST(MixerRing, OverrunDropsTheOldestFrames) {
  Mixer m;
  m.Configure(48000, 1024, 256);
  Recorder tap;
  m.SetTap(&tap);
  const eng::SoundClip tone = Sine(300.f, 1.f);
  m.Play(tone);
  for (int i = 0; i < 3; ++i) m.RenderFrame(1.f / 60.f);
  EXPECT_EQ(m.queuedFrames(), 1024u);
  EXPECT_EQ(m.droppedFrames(), 3u * 800u - 1024u);
  std::vector<float> out(1024 * 2);
  EXPECT_EQ(m.Read(out.data(), 1024), 1024u);
  // After the fade-in, exactly the last 1024 frames mixed.
  const size_t from = tap.samples.size() - 1024 * 2;
  for (size_t i = Mixer::kFadeFrames * 2; i < out.size(); ++i) {
    ASSERT_EQ(out[i], tap.samples[from + i]) << i;
  }
  // A hitch longer than the ring keeps its newest part too.
  m.RenderFrame(0.1f);
  EXPECT_EQ(m.queuedFrames(), 1024u);
}

// Underrun: what there is, then the last sample falling to zero (no step larger than the
// fade's), then silence until the ring has primed again, then a fade in.
TEST(MixerRing, UnderrunFadesToSilenceWithoutAClickAndPrimesAgain) {
  Mixer m;
  m.Configure(48000, 4096, 800);
  const eng::SoundClip flat = Constant(0.5f, 48000);
  m.Play(flat);
  m.RenderFrame(1.f / 60.f);  // 800 frames
  std::vector<float> out(1200 * 2);
  EXPECT_EQ(m.Read(out.data(), 1200), 800u);
  EXPECT_EQ(m.underruns(), 1u);
  const float level = 0.5f * Mixer::kMasterGain * std::cos(0.785398163f);
  const float step = level / Mixer::kFadeFrames * 1.01f;
  for (size_t i = 1; i < 1200; ++i) {
    ASSERT_LE(std::fabs(out[2 * i] - out[2 * i - 2]), step) << "a click at frame " << i;
  }
  EXPECT_NEAR(out[2 * 400], level, 1e-5);
  for (size_t i = 800 + Mixer::kFadeFrames; i < 1200; ++i) ASSERT_EQ(out[2 * i], 0.f);
  // Not primed: an empty ring, then one short of the cushion, reads silence.
  EXPECT_EQ(m.Read(out.data(), 100), 0u);
  m.RenderFrame(799.f / 48000.f);
  EXPECT_EQ(m.Read(out.data(), 100), 0u);
  EXPECT_EQ(out[0], 0.f);
  EXPECT_EQ(m.underruns(), 1u) << "silence while priming is no new underrun";
  m.RenderFrame(1.f / 60.f);
  EXPECT_EQ(m.Read(out.data(), 1200), 1200u);
  EXPECT_LE(std::fabs(out[0]), step);
  for (size_t i = 1; i < 1200; ++i) ASSERT_LE(std::fabs(out[2 * i] - out[2 * i - 2]), step);
}

// A paused output (hidden page, iconified window) queues nothing; the first read after the
// pause primes from fresh samples.
TEST(MixerRing, APausedOutputQueuesNothingAndResumesFromFreshSamples) {
  Mixer m;
  m.Configure(48000, 4096, 800);
  const eng::SoundClip flat = Constant(0.5f, 480000);
  m.Play(flat);
  m.RenderFrame(1.f / 60.f);
  EXPECT_EQ(m.queuedFrames(), 800u);
  m.SetOutputPaused(true);
  EXPECT_EQ(m.queuedFrames(), 0u);
  for (int i = 0; i < 30; ++i) m.RenderFrame(1.f / 60.f);
  EXPECT_EQ(m.queuedFrames(), 0u);
  EXPECT_EQ(m.activeVoices(), 1) << "the voices go on, unheard";
  m.SetOutputPaused(false);
  EXPECT_EQ(m.queuedFrames(), 0u);
  std::vector<float> out(800 * 2);
  EXPECT_EQ(m.Read(out.data(), 800), 0u);
  m.RenderFrame(1.f / 60.f);
  EXPECT_EQ(m.queuedFrames(), 800u);
  EXPECT_EQ(m.Read(out.data(), 800), 800u);
  EXPECT_EQ(m.droppedFrames(), 0u);
}

}  // namespace
