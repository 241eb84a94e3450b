#include "engine/random.h"

#include <cmath>

namespace eng {
namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint32_t kDefaultSeed = 0x2545F491u;

constexpr Random::State Seeded(uint32_t seed) {
  // The published PCG32 seeding: a stream increment that must be odd, then two steps that mix
  // the seed into the state.
  Random::State s;
  s.increment = (static_cast<uint64_t>(seed) << 1u) | 1u;
  s.state = 0;
  s.state = s.state * kMultiplier + s.increment;
  s.state += 0x853C49E6748FEA9Bull ^ seed;
  s.state = s.state * kMultiplier + s.increment;
  return s;
}

// Constant-initialised, so a draw made during static start-up already sees the seed.
constinit Random::State g_state = Seeded(kDefaultSeed);

}  // namespace

void Random::InitState(uint32_t seed) {
  g_state = Seeded(seed);
}

Random::State Random::state() {
  return g_state;
}

void Random::SetState(const State& state) {
  g_state = state;
  g_state.increment |= 1u;  // an even increment would shorten the period
}

uint32_t Random::NextUInt() {
  const uint64_t old = g_state.state;
  g_state.state = old * kMultiplier + g_state.increment;
  const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const uint32_t rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::value() {
  // 24 bits are what a float holds exactly; dividing by 2^24 - 1 makes 1 reachable.
  return static_cast<float>(NextUInt() >> 8u) * (1.0f / 16777215.0f);
}

float Random::Range(float min, float max) {
  const float t = value();
  const float r = min * (1.0f - t) + max * t;
  // Rounding in the blend can step just past an end (even for min == max): clamp it back.
  const float lo = std::fmin(min, max), hi = std::fmax(min, max);
  return r < lo ? lo : (r > hi ? hi : r);
}

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  const uint32_t span =
      static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - static_cast<int64_t>(min));
  // Rejecting the lowest (2^32 mod span) values leaves every residue equally likely.
  const uint32_t threshold = (0u - span) % span;
  uint32_t r = NextUInt();
  while (r < threshold) r = NextUInt();
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

Vec3 Random::insideUnitSphere() {
  for (;;) {
    const float x = Range(-1.f, 1.f);
    const float y = Range(-1.f, 1.f);
    const float z = Range(-1.f, 1.f);
    if (x * x + y * y + z * z <= 1.f) return Vec3(x, y, z);
  }
}

Vec3 Random::onUnitSphere() {
  // Uniform height and angle on the cylinder map to a uniform spread on the sphere.
  const float z = Range(-1.f, 1.f);
  const float angle = Range(0.f, 6.28318530718f);
  const float r = std::sqrt(std::fmax(0.f, 1.f - z * z));
  return Vec3(r * std::cos(angle), r * std::sin(angle), z);
}

}  // namespace eng
