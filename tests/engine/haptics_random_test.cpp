// Haptics: the global switch drops taps, the world's stand-in; the random stream: seeded
// repeats and ranges.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/world.h"

namespace eng {
namespace {

TEST(Haptics, TapsCountAndLogOnlyWhileTheSwitchIsOn) {
  ScopedLogCapture logs;
  CountingHaptics h;
  EXPECT_TRUE(h.enabled()) << "on until the saved setting is applied";
  h.LightTap();
  h.MediumTap();
  h.LightTap();
  h.SetEnabled(false);
  h.LightTap();
  h.MediumTap();
  EXPECT_FALSE(h.enabled());
  h.SetEnabled(true);
  h.MediumTap();

  EXPECT_EQ(h.lightTaps(), 2);
  EXPECT_EQ(h.mediumTaps(), 2);
  EXPECT_EQ(logs.sink().Count(LogLevel::Info, "Haptics: light tap"), 2);
  EXPECT_EQ(logs.sink().Count(LogLevel::Info, "Haptics: medium tap"), 2);
  EXPECT_EQ(logs.Lines().size(), 4u) << "a dropped tap says nothing";
}

TEST(Haptics, TheWorldHandsOutTheGivenServiceOrItsOwnStandIn) {
  CountingHaptics mine;
  {
    Services services;
    services.haptics = &mine;
    World world(services);
    EXPECT_EQ(&world.haptics(), &mine);
  }
  World world;
  EXPECT_NE(dynamic_cast<CountingHaptics*>(&world.haptics()), nullptr);
  EXPECT_TRUE(world.haptics().enabled());
}

// Mixed calls, so that every kind of draw is in the sequence.
std::vector<float> Draws() {
  std::vector<float> out;
  for (int i = 0; i < 8; ++i) {
    out.push_back(Random::value());
    out.push_back(static_cast<float>(Random::Range(-5, 17)));
    out.push_back(Random::Range(2.f, 3.f));
    out.push_back(Random::insideUnitSphere().x);
    out.push_back(Random::onUnitSphere().z);
  }
  return out;
}

TEST(Random, ASeedRepeatsItsSequenceAndASavedStateReplaysIt) {
  Random::InitState(1234);
  const std::vector<float> first = Draws();
  Random::InitState(1234);
  EXPECT_EQ(Draws(), first);
  Random::InitState(1235);
  EXPECT_NE(Draws(), first);

  Random::InitState(0);  // a zero seed is as good as any
  const Random::State saved = Random::state();
  const std::vector<float> later = Draws();
  EXPECT_NE(later, first);
  Random::SetState(saved);
  EXPECT_EQ(Draws(), later);
}

TEST(Random, IntegerRangesStayInsideAndReachEveryValue) {
  struct Case {
    int min, maxExclusive;
    int lo, hi;       // every result lies in [lo, hi]
    bool everyValue;  // and each of them turns up in the draws
  };
  const Case cases[] = {
      {0, 1, 0, 0, true},
      {-3, 3, -3, 2, true},
      {10, 14, 10, 13, true},
      {5, 5, 5, 5, true},     // empty: min
      {10, 3, 10, 10, true},  // reversed: min
      {INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1, false},
      {-1, INT_MAX, -1, INT_MAX - 1, false},
  };
  Random::InitState(5);
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      const int r = Random::Range(c.min, c.maxExclusive);
      ASSERT_GE(r, c.lo) << c.min << ".." << c.maxExclusive;
      ASSERT_LE(r, c.hi) << c.min << ".." << c.maxExclusive;
      seen.insert(r);
    }
    if (c.everyValue) {
      EXPECT_EQ(static_cast<int64_t>(seen.size()), int64_t{c.hi} - c.lo + 1)
          << c.min << ".." << c.maxExclusive;
    }
  }
  // An empty range draws nothing, so it does not shift what comes after.
  Random::InitState(8);
  const uint32_t next = Random::NextUInt();
  Random::InitState(8);
  Random::Range(4, 4);
  EXPECT_EQ(Random::NextUInt(), next);
}

TEST(Random, FloatRangesAndSpheresKeepTheirBounds) {
  struct Case {
    float min, max;
  };
  const Case cases[] = {{0, 1}, {-2, 2}, {3, 3}, {5, -5}, {-1e6f, 1e6f}};
  Random::InitState(11);
  for (const Case& c : cases) {
    const float lo = std::fmin(c.min, c.max), hi = std::fmax(c.min, c.max);
    double sum = 0;
    for (int i = 0; i < 4000; ++i) {
      const float r = Random::Range(c.min, c.max);
      ASSERT_GE(r, lo) << c.min << ".." << c.max;
      ASSERT_LE(r, hi) << c.min << ".." << c.max;
      sum += r;
    }
    // The middle of the range, not one end of it.
    EXPECT_NEAR(sum / 4000, (lo + hi) / 2.0, (hi - lo) * 0.03 + 1e-6) << c.min << ".." << c.max;
  }
  Vec3 inside(0.f), on(0.f);
  for (int i = 0; i < 4000; ++i) {
    const Vec3 a = Random::insideUnitSphere();
    const Vec3 b = Random::onUnitSphere();
    ASSERT_LE(glm::length(a), 1.f);
    ASSERT_NEAR(glm::length(b), 1.f, 1e-5f);
    inside += a;
    on += b;
  }
  // Centred: no side of the ball or the sphere is favoured.
  EXPECT_LT(glm::length(inside / 4000.f), 0.05f);
  EXPECT_LT(glm::length(on / 4000.f), 0.05f);
}

}  // namespace
}  // namespace eng
