#include "content/game_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/assets.h"

namespace sounds {
namespace {

constexpr float kRate = static_cast<float>(kSampleRate);
constexpr float kTau = 6.28318531f;
constexpr float kSlow = 1e9f;  // a glide that never moves

// One strand of a sound: a sine, or noise through a one-pole low pass, whose frequency (the
// cutoff, for noise) glides from `hz` towards `hzEnd` with time constant `glide`, shaped by
// a linear attack and an exponential decay, from `start` seconds on.
struct Partial {
  float start, hz, hzEnd, glide, attack, decay, level;
  bool noise = false;
  float vibrato = 0, vibratoHz = 0;  // depth (a fraction of the frequency) and rate
};

struct Recipe {
  float seconds;
  float peak;  // the level the sound is normalised to
  bool drive;  // a soft clip of the sum: a heavier, rounder hit
  int partials;
  Partial part[8];
};

// A plain linear congruential noise: the same sounds on every run.
float Noise(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<float>(state >> 8) * (2.f / 16777215.f) - 1.f;
}

// e^x for the small x of one sample's step, by its series, in double: a float exponential's
// rounding would compound over the tens of thousands of steps of a sound (and the double
// library functions are not worth their size in the browser's download).
double ExpStep(double x) {
  return 1.0 + x * (1.0 + x * (0.5 + x * (1.0 / 6.0 + x * (1.0 / 24.0 + x / 120.0))));
}

// The sounds are made in the game's first frames (a frame each), so each strand runs on
// products rather than a few exponentials and sines per sample: the glide and the decay are
// geometric, and a tone that neither glides nor wavers turns by a fixed rotation. Doubles
// keep the running products as exact as the direct formula over a sound's length.
std::vector<float> Render(const Recipe& r) {
  std::vector<float> s(static_cast<size_t>(r.seconds * kRate), 0.f);
  uint32_t seed = 0x2F6E2B1u;
  constexpr double kStep = 1.0 / kRate;
  for (int k = 0; k < r.partials; ++k) {
    const Partial& p = r.part[k];
    const size_t first = static_cast<size_t>(p.start * kRate);
    if (first >= s.size()) continue;
    const double u0 = static_cast<double>(first) * kStep - p.start;  // within a step before 0
    const bool glides = p.hz != p.hzEnd && p.glide < kSlow;
    const bool wavers = p.vibrato != 0.f;
    // hz = hzEnd + (hz - hzEnd) * glide, glide = exp(-u / p.glide)
    double glide = glides ? ExpStep(-u0 / p.glide) : 1.0;
    const double glideStep = glides ? ExpStep(-kStep / p.glide) : 1.0;
    // The decay, exp(-u / p.decay); the attack's ramp is linear and cheap as it is.
    double decay = ExpStep(-u0 / p.decay);
    const double decayStep = ExpStep(-kStep / p.decay);
    // A steady tone: (c, sn) is (cos, sin) of its phase, turned by `turn` each sample (made
    // exactly unit in double, so the tone keeps its level).
    const float w = kTau * p.hz / kRate;
    double turnC = std::cos(w), turnS = std::sin(w);
    const double norm = std::sqrt(turnC * turnC + turnS * turnS);
    turnC /= norm;
    turnS /= norm;
    double c = 1.0, sn = 0.0;
    // The noise's low pass at a steady cutoff.
    const float steadyPass = 1.f - std::exp(-kTau * p.hz / kRate);
    float phase = 0, low = 0;
    for (size_t i = first; i < s.size(); ++i) {
      const double u = u0 + static_cast<double>(i - first) * kStep;
      float x;
      if (!glides && !wavers) {
        if (p.noise) {
          low += (Noise(seed) - low) * steadyPass;
          x = low;
        } else {
          x = static_cast<float>(sn);
          const double nc = c * turnC - sn * turnS;
          sn = c * turnS + sn * turnC;
          c = nc;
        }
      } else {
        float hz = static_cast<float>(p.hzEnd + (p.hz - p.hzEnd) * glide);
        if (wavers) hz *= 1.f + p.vibrato * std::sin(kTau * p.vibratoHz * static_cast<float>(u));
        if (p.noise) {
          low += (Noise(seed) - low) * (1.f - std::exp(-kTau * hz / kRate));
          x = low;
        } else {
          x = std::sin(phase);
          phase += kTau * hz / kRate;
          if (phase > kTau) phase -= kTau;
        }
      }
      const double ramp = u < p.attack ? u / p.attack : 1.0;
      s[i] += static_cast<float>(p.level * ramp * decay) * x;
      glide *= glideStep;
      decay *= decayStep;
    }
  }
  float max = 0;
  for (float& x : s) {
    if (r.drive) x = x / (1.f + std::fabs(x));
    max = std::max(max, std::fabs(x));
  }
  // Normalised, and closed with a 3 ms ramp to zero so that a voice ends without a click.
  const float k = max > 0 ? r.peak / max : 0.f;
  const size_t ramp = std::min(s.size(), static_cast<size_t>(0.003f * kRate));
  for (size_t i = 0; i < s.size(); ++i) {
    const size_t left = s.size() - 1 - i;
    s[i] *= left < ramp ? k * static_cast<float>(left) / static_cast<float>(ramp) : k;
  }
  if (!s.empty()) s.front() = 0;
  return s;
}

//                           start  hz      hzEnd   glide  attack  decay  level  noise
const Recipe kPop = {0.09f,
                     0.6f,
                     false,
                     3,
                     {{0, 1420, 520, 0.012f, 0.0006f, 0.018f, 1.f},
                      {0, 2868, 1050, 0.012f, 0.0006f, 0.018f, 0.3f},
                      {0, 5000, 5000, kSlow, 0.0001f, 0.0015f, 1.5f, true}}};
const Recipe kCoin = {0.32f,
                      0.35f,
                      false,
                      4,
                      {{0, 987.8f, 987.8f, kSlow, 0.002f, 0.025f, 1.f},
                       {0, 2963, 2963, kSlow, 0.002f, 0.025f, 0.25f},
                       {0.07f, 1318.5f, 1318.5f, kSlow, 0.002f, 0.09f, 1.f},
                       {0.07f, 3955, 3955, kSlow, 0.002f, 0.09f, 0.25f}}};
const Recipe kBurst = {
    0.5f,
    0.7f,
    false,
    2,
    {{0, 6300, 300, 0.08f, 0.004f, 0.1f, 2.2f, true}, {0, 145, 45, 0.05f, 0.002f, 0.12f, 1.f}}};
const Recipe kHit = {
    0.3f,
    0.6f,
    true,
    2,
    {{0, 110, 40, 0.04f, 0.002f, 0.08f, 1.6f}, {0, 800, 800, kSlow, 0.0005f, 0.03f, 3.f, true}}};
const Recipe kJump = {
    0.2f, 0.25f, false, 1, {{0, 180, 600, 0.1f, 0.005f, 0.07f, 1.f, false, 0.03f, 30}}};
const Recipe kLand = {
    0.16f,
    0.35f,
    false,
    2,
    {{0, 160, 55, 0.03f, 0.002f, 0.05f, 1.f}, {0, 1200, 1200, kSlow, 0.0005f, 0.02f, 1.5f, true}}};
// C5 E5 G5, then C6 held; each note with its octave.
const Recipe kWin = {1.3f,
                     0.5f,
                     false,
                     8,
                     {{0, 523.3f, 523.3f, kSlow, 0.004f, 0.25f, 1.f},
                      {0, 1046.5f, 1046.5f, kSlow, 0.004f, 0.25f, 0.25f},
                      {0.1f, 659.3f, 659.3f, kSlow, 0.004f, 0.25f, 1.f},
                      {0.1f, 1318.5f, 1318.5f, kSlow, 0.004f, 0.25f, 0.25f},
                      {0.2f, 784, 784, kSlow, 0.004f, 0.25f, 1.f},
                      {0.2f, 1568, 1568, kSlow, 0.004f, 0.25f, 0.25f},
                      {0.3f, 1046.5f, 1046.5f, kSlow, 0.004f, 0.4f, 1.f},
                      {0.3f, 2093, 2093, kSlow, 0.004f, 0.4f, 0.25f}}};
// G4 F#4 F4, then a long E4 that wavers; each note with its octave.
const Recipe kLose = {1.5f,
                      0.5f,
                      false,
                      8,
                      {{0, 392, 392, kSlow, 0.004f, 0.15f, 1.f},
                       {0, 784, 784, kSlow, 0.004f, 0.15f, 0.45f},
                       {0.28f, 370, 370, kSlow, 0.004f, 0.15f, 1.f},
                       {0.28f, 740, 740, kSlow, 0.004f, 0.15f, 0.45f},
                       {0.56f, 349.2f, 349.2f, kSlow, 0.004f, 0.15f, 1.f},
                       {0.56f, 698.5f, 698.5f, kSlow, 0.004f, 0.15f, 0.45f},
                       {0.84f, 329.6f, 329.6f, kSlow, 0.01f, 0.3f, 1.f, false, 0.012f, 5},
                       {0.84f, 659.3f, 659.3f, kSlow, 0.01f, 0.3f, 0.4f, false, 0.012f, 5}}};
const Recipe kClick = {0.03f,
                       0.3f,
                       false,
                       2,
                       {{0, 1800, 1800, kSlow, 0.0002f, 0.004f, 1.f},
                        {0, 20000, 20000, kSlow, 0.0001f, 0.001f, 0.5f, true}}};

template <const Recipe& R>
std::vector<float> Synth() {
  return Render(R);
}

// Loading a scene that names the sound makes the clip; its samples come when first asked for.
template <const Recipe& R>
std::unique_ptr<eng::Asset> Make() {
  return std::make_unique<eng::SoundClip>(kSampleRate, &Synth<R>);
}

struct Named {
  const char* path;
  eng::AssetDatabase::Maker make;
};

const Named kSounds[] = {
    {"generated/sounds/pop", &Make<kPop>},     {"generated/sounds/coin", &Make<kCoin>},
    {"generated/sounds/burst", &Make<kBurst>}, {"generated/sounds/hit", &Make<kHit>},
    {"generated/sounds/jump", &Make<kJump>},   {"generated/sounds/land", &Make<kLand>},
    {"generated/sounds/win", &Make<kWin>},     {"generated/sounds/lose", &Make<kLose>},
    {"generated/sounds/click", &Make<kClick>},
};

}  // namespace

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
  for (const Named& s : kSounds) {
    eng::AssetDatabase::RegisterGenerated(s.path, eng::SoundClip::kAssetKind, s.make);
  }
}

}  // namespace sounds
