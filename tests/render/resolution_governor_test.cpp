#include "render/resolution_governor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using render::ResolutionGovernor;

// A display at 60 Hz in front of a GPU whose frame costs `fixedMs` plus `fullMs` for every
// pixel of the screen drawn: a frame takes whole refresh periods.
struct Gpu {
  double fixedMs = 3.0;
  double fullMs = 30.0;
  double FrameSeconds(float scale) const {
    const double work = (fixedMs + fullMs * scale * scale) / 1000.0;
    return std::ceil(work * 60.0 - 1e-9) / 60.0;
  }
};

struct Change {
  double at;
  float from;
  float to;
};

// Runs `seconds` of frames; the changes the governor made, in order.
std::vector<Change> Play(ResolutionGovernor& g, const Gpu& gpu, double seconds, double& now) {
  std::vector<Change> changes;
  const double end = now + seconds;
  while (now < end) {
    const double interval = gpu.FrameSeconds(g.scale());
    now += interval;
    const float before = g.scale();
    if (g.Frame(now, interval, 60)) changes.push_back(Change{now, before, g.scale()});
  }
  return changes;
}

void ExpectHysteresis(const std::vector<Change>& changes, float minScale) {
  for (size_t i = 0; i < changes.size(); ++i) {
    const Change& c = changes[i];
    EXPECT_GE(std::max(c.to, c.from) / std::min(c.to, c.from),
              1.f + ResolutionGovernor::kMinStep - 1e-5f)
        << i;
    EXPECT_GE(c.to, minScale - 1e-6f) << i;
    EXPECT_LE(c.to, 1.f) << i;
    if (i > 0) {
      EXPECT_GE(c.at - changes[i - 1].at, ResolutionGovernor::kHoldSeconds) << i;
    }
  }
}

TEST(ResolutionGovernor, SettlesWhereTheFrameRateHoldsWithoutPumping) {
  struct Case {
    const char* name;
    Gpu gpu;
    float minScale;
    float expectAtMost;  // the settled scale
    float expectAtLeast;
  };
  const Case cases[] = {
      // Full resolution costs three frames: the view must come down to about half.
      {"slow at ratio 3", {3.0, 45.0}, 1.f / 3.f, 0.6f, 0.35f},
      {"a little slow", {3.0, 16.0}, 1.f / 3.f, 0.95f, 0.6f},
      // Even the floor misses the rate: the floor is where it stays.
      {"hopeless", {30.0, 60.0}, 1.f / 3.f, 1.f / 3.f + 1e-4f, 1.f / 3.f - 1e-4f},
      // The first step lands 8 % above the floor and is still late; the floor keeps time.
      {"just above the floor", {3.0, 110.0}, 1.f / 3.f, 1.f / 3.f + 1e-4f, 1.f / 3.f - 1e-4f},
      {"fast enough", {2.0, 10.0}, 1.f / 3.f, 1.f, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResolutionGovernor g;
    g.SetLimits(c.minScale);
    double now = 0.0;
    const std::vector<Change> changes = Play(g, c.gpu, 60.0, now);
    ExpectHysteresis(changes, c.minScale);
    EXPECT_LE(g.scale(), c.expectAtMost);
    EXPECT_GE(g.scale(), c.expectAtLeast);
    if (c.gpu.FrameSeconds(g.scale()) <= 1.0 / 60.0 + 1e-9) {
      // Once it holds the rate, tries upward are rare: not one every hold.
      const auto late = std::count_if(changes.begin(), changes.end(),
                                      [](const Change& x) { return x.at > 30.0; });
      EXPECT_LE(late, 2);
    }
  }
}

TEST(ResolutionGovernor, FullResolutionStaysWhereTheScreenHasNoMorePixelsThanItsLayout) {
  ResolutionGovernor g;
  g.SetLimits(1.f);  // a device pixel ratio of 1
  double now = 0.0;
  EXPECT_TRUE(Play(g, Gpu{10.0, 40.0}, 30.0, now).empty());
  EXPECT_EQ(g.scale(), 1.f);
}

TEST(ResolutionGovernor, ComesBackUpWhenTheLoadGoesAway) {
  ResolutionGovernor g;
  g.SetLimits(0.25f);
  double now = 0.0;
  Play(g, Gpu{3.0, 45.0}, 20.0, now);
  const float low = g.scale();
  ASSERT_LT(low, 0.7f);
  const std::vector<Change> up = Play(g, Gpu{1.0, 8.0}, 60.0, now);
  ExpectHysteresis(up, 0.25f);
  EXPECT_GT(g.scale(), 0.85f);
}

TEST(ResolutionGovernor, AViewThatMissesSomeFramesIsNotTriedLarger) {
  // Frames on time but for every `lateEvery`-th, which takes two periods, whatever the
  // scale: the median keeps time either way.
  struct Case {
    const char* name;
    int lateEvery;
    bool stepsUp;
  };
  const Case cases[] = {
      {"one in eight late: more pixels would only miss more", 8, false},
      {"one in fifty late: a rare hitch does not hold it back", 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResolutionGovernor g;
    g.SetLimits(1.f / 3.f);
    g.Fix(0.5f);
    g.Fix(0.f);  // measuring again, from 0.5
    double now = 0.0;
    bool up = false;
    for (int frame = 1; now < 10.0; ++frame) {
      const double interval = (frame % c.lateEvery == 0 ? 2.0 : 1.0) / 60.0;
      now += interval;
      if (g.Frame(now, interval, 60)) up = up || g.scale() > 0.5f;
    }
    EXPECT_EQ(up, c.stepsUp);
    EXPECT_GE(g.scale(), 0.5f) << "the median keeps time: no step down either";
  }
}

TEST(ResolutionGovernor, StallsAndAFixedScaleChangeNothing) {
  {
    // A level load's long frames now and then, between frames that keep time.
    ResolutionGovernor g;
    g.SetLimits(0.5f);
    double now = 0.0;
    for (int i = 0; i < 3000; ++i) {
      const double interval = i % 100 == 0 ? 0.4 : 1.0 / 60.0;
      now += interval;
      EXPECT_FALSE(g.Frame(now, interval, 60)) << i;
    }
    EXPECT_EQ(g.scale(), 1.f);
  }
  {
    ResolutionGovernor g;
    g.SetLimits(0.25f);
    g.Fix(0.5f);
    double now = 0.0;
    EXPECT_TRUE(Play(g, Gpu{3.0, 90.0}, 20.0, now).empty());
    EXPECT_EQ(g.scale(), 0.5f);
    g.Fix(0.1f);  // never below the floor
    EXPECT_EQ(g.scale(), 0.25f);
    g.Fix(0.f);
    EXPECT_FALSE(Play(g, Gpu{3.0, 90.0}, 20.0, now).empty()) << "measuring again";
  }
}

TEST(ResolutionGovernor, LimitsClampTheScaleAndNonsenseReadsAsFullSize) {
  struct Case {
    float minScale, maxScale;
    float expectMin;
  };
  const Case cases[] = {{0.5f, 1.f, 0.5f}, {2.f, 1.f, 1.f}, {0.f, 1.f, 1.f},
                        {-1.f, 1.f, 1.f},  {NAN, 1.f, 1.f}, {0.3f, 0.2f, 0.2f}};
  for (const Case& c : cases) {
    ResolutionGovernor g;
    g.SetLimits(c.minScale, c.maxScale);
    EXPECT_FLOAT_EQ(g.minScale(), c.expectMin) << c.minScale << " " << c.maxScale;
    EXPECT_LE(g.scale(), std::min(c.maxScale, 1.f));
  }
}

}  // namespace
