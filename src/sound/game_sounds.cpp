/*
 * Synthesises the game's sound effects from sines, filtered noise and decaying envelopes, so no
 * recordings are read. Each maker hands Render a function of time; Render samples it in order, and
 * Finish scales the result and closes it into a clip. The oscillators, filters and noise carry
 * state from one sample to the next, so a sample function must run once per sample with rising
 * time. That state is local to the maker, so each call starts afresh and gives the same samples.
 * One table of paths and makers serves both direct making and registration with the asset
 * database.
 */
#include "sound/game_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/assets.h"

namespace sounds {
namespace {

constexpr float kRate = static_cast<float>(kSampleRate);
constexpr float kTau = 6.28318531f;

// A plain linear congruential noise: the same sounds on every run.
struct Noise {
  uint32_t state = 0x2F6E2B1u;
  float Next() {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits, 0 to 16777215, map onto -1 to 1. The low 8 bits are dropped because in a
    // generator of this kind they repeat after short cycles.
    return static_cast<float>(state >> 8) * (2.f / 16777215.f) - 1.f;
  }
};

// One-pole low pass; `cutoff` in Hz may change per sample.
struct LowPass {
  float y = 0;
  float Next(float x, float cutoff) {
    // For a cutoff of 0 or more, a stays between 0 and 1, so y moves towards x without
    // overshooting, even while the cutoff sweeps.
    const float a = 1.f - std::exp(-kTau * cutoff / kRate);
    y += (x - y) * a;
    return y;
  }
};

// A sine whose frequency may change per sample.
struct Osc {
  float phase = 0;
  float Next(float hz) {
    const float s = std::sin(phase);
    // The phase is accumulated rather than computed as hz times t: when hz changes, the wave bends
    // smoothly instead of jumping, which would click. The first sample is sin(0), so a voice
    // starts at zero.
    phase += kTau * hz / kRate;
    // One subtraction is enough while hz is below the sample rate; it keeps the phase small, where
    // a float is precise.
    if (phase > kTau) phase -= kTau;
    return s;
  }
};

// Falls to about 0.37 after tau seconds and to under 0.01 after five times that.
float Decay(float t, float tau) {
  return std::exp(-t / tau);
}

// Attack ramp from zero over `attack` seconds.
float Attack(float t, float attack) {
  return t < attack ? t / attack : 1.f;
}

// Scales to `peak` and closes with a 3 ms ramp to zero, so a voice ends without a click.
std::unique_ptr<eng::SoundClip> Finish(std::vector<float> s, float peak) {
  float max = 0;
  for (float x : s) max = std::max(max, std::fabs(x));
  // A silent clip has no peak to scale by; k = 0 avoids the division and leaves it silent.
  const float k = max > 0 ? peak / max : 0.f;
  const size_t ramp = std::min(s.size(), static_cast<size_t>(0.003f * kRate));
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] *= k;
    // The last sample has left = 0 and so becomes exactly zero. An empty clip never enters the
    // loop, so size() - 1 cannot wrap around.
    const size_t left = s.size() - 1 - i;
    if (left < ramp) s[i] *= static_cast<float>(left) / static_cast<float>(ramp);
  }
  // Noise can make the first sample non-zero, which would start the clip with a click.
  if (!s.empty()) s.front() = 0;
  return std::make_unique<eng::SoundClip>(kSampleRate, std::move(s));
}

template <class F>
std::vector<float> Render(float seconds, F sample) {
  std::vector<float> s(static_cast<size_t>(seconds * kRate));
  // Time comes from the index rather than a running sum, so rounding errors do not build up over a
  // long clip.
  for (size_t i = 0; i < s.size(); ++i) s[i] = sample(static_cast<float>(i) / kRate);
  return s;
}

std::unique_ptr<eng::SoundClip> Pop() {
  Osc body, overtone;
  Noise noise;
  LowPass click;
  return Finish(Render(0.09f,
                       [&](float t) {
                         // The pitch drops from 1420 Hz towards 520 Hz; after 12 ms it is near 851
                         // Hz.
                         const float hz = 520.f + 900.f * Decay(t, 0.012f);
                         const float env = Attack(t, 0.0006f) * Decay(t, 0.018f);
                         // The knock stays outside env, so the attack ramp does not soften its
                         // first instant.
                         const float knock = click.Next(noise.Next(), 5000.f) * Decay(t, 0.0015f);
                         return env * (body.Next(hz) + 0.3f * overtone.Next(hz * 2.02f)) +
                                1.5f * knock;
                       }),
                0.6f);
}

std::unique_ptr<eng::SoundClip> Coin() {
  Osc a, a3, b, b3;
  return Finish(Render(0.32f,
                       [&](float t) {
                         // B5, then E6 from 70 ms: a bell's fundamental and a bright partial.
                         const float first = t < 0.07f ? Attack(t, 0.002f) * Decay(t, 0.05f) : 0.f;
                         const float u = t - 0.07f;
                         // Before 70 ms u is negative, where Attack would go below zero and Decay
                         // above 1, hence the test. The b oscillators already run by then, but the
                         // ramp from zero hides their phase.
                         const float second = u >= 0 ? Attack(u, 0.002f) * Decay(u, 0.09f) : 0.f;
                         return first * (a.Next(987.8f) + 0.25f * a3.Next(987.8f * 3.f)) +
                                second * (b.Next(1318.5f) + 0.25f * b3.Next(1318.5f * 3.f));
                       }),
                0.35f);
}

std::unique_ptr<eng::SoundClip> Burst() {
  Osc thump;
  Noise noise;
  LowPass air;
  return Finish(Render(0.5f,
                       [&](float t) {
                         // The filter closes from 6300 Hz towards 300 Hz, so the rush of air
                         // darkens as it fades.
                         const float cutoff = 300.f + 6000.f * Decay(t, 0.08f);
                         const float whoosh =
                             air.Next(noise.Next(), cutoff) * Attack(t, 0.004f) * Decay(t, 0.1f);
                         const float low = thump.Next(45.f + 100.f * Decay(t, 0.05f)) *
                                           Attack(t, 0.002f) * Decay(t, 0.12f);
                         return 2.2f * whoosh + low;
                       }),
                0.7f);
}

std::unique_ptr<eng::SoundClip> Hit() {
  Osc thud;
  Noise noise;
  LowPass dull;
  return Finish(Render(0.3f,
                       [&](float t) {
                         const float body = thud.Next(40.f + 70.f * Decay(t, 0.04f)) *
                                            Attack(t, 0.002f) * Decay(t, 0.08f);
                         const float smack = dull.Next(noise.Next(), 800.f) * Decay(t, 0.03f);
                         // tanh rounds off the peaks within -1 to 1. It acts before Finish
                         // rescales, so 1.6 and 3 set the amount of distortion as well as the
                         // balance.
                         return std::tanh(1.6f * body + 3.f * smack);
                       }),
                0.6f);
}

std::unique_ptr<eng::SoundClip> Jump() {
  Osc boing;
  return Finish(Render(0.2f,
                       [&](float t) {
                         // The pitch climbs from 180 Hz to about 520 Hz at 0.2 s, with a 3% wobble
                         // 30 times a second.
                         const float hz =
                             180.f * std::exp(t * 5.3f) * (1.f + 0.03f * std::sin(kTau * 30.f * t));
                         return boing.Next(hz) * Attack(t, 0.005f) * Decay(t, 0.07f);
                       }),
                0.25f);
}

std::unique_ptr<eng::SoundClip> Land() {
  Osc thump;
  Noise noise;
  LowPass soft;
  return Finish(Render(0.16f,
                       [&](float t) {
                         const float low = thump.Next(55.f + 105.f * Decay(t, 0.03f)) *
                                           Attack(t, 0.002f) * Decay(t, 0.05f);
                         return low + 1.5f * soft.Next(noise.Next(), 1200.f) * Decay(t, 0.02f);
                       }),
                0.35f);
}

// A note with a few harmonics (`bright` scales the upper ones), started at `at` seconds.
struct Note {
  float at, hz, tau;
  Osc h1, h2, h3;
  float Next(float t, float bright) {
    const float u = t - at;
    // Returning before the oscillators advance lets each note begin at phase zero when its time
    // comes.
    if (u < 0) return 0;
    const float env = Attack(u, 0.004f) * Decay(u, tau);
    return env * (h1.Next(hz) + bright * (0.4f * h2.Next(2 * hz) + 0.2f * h3.Next(3 * hz)));
  }
};

std::unique_ptr<eng::SoundClip> Win() {
  // C5 E5 G5 C6, the last held.
  Note notes[] = {{0.f, 523.3f, 0.25f, {}, {}, {}},
                  {0.1f, 659.3f, 0.25f, {}, {}, {}},
                  {0.2f, 784.f, 0.25f, {}, {}, {}},
                  {0.3f, 1046.5f, 0.4f, {}, {}, {}}};
  return Finish(Render(1.3f,
                       [&](float t) {
                         float x = 0;
                         // Taken by reference: a copy would lose the phases its oscillators have
                         // reached.
                         for (Note& n : notes) x += n.Next(t, 0.5f);
                         return x;
                       }),
                0.5f);
}

std::unique_ptr<eng::SoundClip> Lose() {
  // G4 F#4 F4, then a long E4 that wavers.
  Note notes[] = {{0.f, 392.f, 0.15f, {}, {}, {}},
                  {0.28f, 370.f, 0.15f, {}, {}, {}},
                  {0.56f, 349.2f, 0.15f, {}, {}, {}}};
  Osc low, low2;
  return Finish(Render(1.5f,
                       [&](float t) {
                         float x = 0;
                         for (Note& n : notes) x += n.Next(t, 1.f);
                         const float u = t - 0.84f;
                         if (u >= 0) {
                           // The long note starts 0.28 s after the third, keeping the spacing, and
                           // sways 1.2%, between about 325.6 and 333.6 Hz.
                           const float hz = 329.6f * (1.f + 0.012f * std::sin(kTau * 5.f * u));
                           x += Attack(u, 0.01f) * Decay(u, 0.3f) *
                                (low.Next(hz) + 0.4f * low2.Next(2 * hz));
                         }
                         return x;
                       }),
                0.5f);
}

std::unique_ptr<eng::SoundClip> Click() {
  Osc tick;
  Noise noise;
  return Finish(Render(0.03f,
                       [&](float t) {
                         return tick.Next(1800.f) * Decay(t, 0.004f) +
                                0.5f * noise.Next() * Decay(t, 0.001f);
                       }),
                0.3f);
}

// Gives each maker a plain function returning the base asset type, which the table's Maker can
// hold.
template <std::unique_ptr<eng::SoundClip> (*F)()>
std::unique_ptr<eng::Asset> AsAsset() {
  return F();
}

struct Named {
  const char* path;
  eng::AssetDatabase::Maker make;
};

// Each maker here must return a SoundClip, since Make casts the result down without checking.
const Named kSounds[] = {
    {"generated/sounds/pop", &AsAsset<&Pop>},     {"generated/sounds/coin", &AsAsset<&Coin>},
    {"generated/sounds/burst", &AsAsset<&Burst>}, {"generated/sounds/hit", &AsAsset<&Hit>},
    {"generated/sounds/jump", &AsAsset<&Jump>},   {"generated/sounds/land", &AsAsset<&Land>},
    {"generated/sounds/win", &AsAsset<&Win>},     {"generated/sounds/lose", &AsAsset<&Lose>},
    {"generated/sounds/click", &AsAsset<&Click>},
};

}  // namespace

// Makes a new clip on each call and passes its ownership to the caller; a path not in the table
// gives null.
std::unique_ptr<eng::SoundClip> Make(std::string_view path) {
  for (const Named& s : kSounds) {
    if (path == s.path)
      return std::unique_ptr<eng::SoundClip>(static_cast<eng::SoundClip*>(s.make().release()));
  }
  return nullptr;
}

void RegisterGameSounds() {
  static bool done = false;
  if (done) return;
  done = true;
  // Passes the makers on without calling them, so registering synthesises nothing here.
  for (const Named& s : kSounds) {
    eng::AssetDatabase::RegisterGenerated(s.path, eng::SoundClip::kAssetKind, s.make);
  }
}

}  // namespace sounds
