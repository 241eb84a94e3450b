// The autoplay bot's finger rhythm: how long a tap is held against the physics clock, the
// rest between taps, and that the finger never goes down without a target.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/autoplay_bot.h"
#include "engine/world.h"

namespace {

using Action = TapRhythm::Action;

// Physics steps that fall into `frames` frames of `dt`, the step clock standing at `phase`
// seconds into a step when the first frame begins (the world's accumulator).
int StepsIn(int frames, float dt, float phase) {
  float accumulated = phase;
  int steps = 0;
  for (int i = 0; i < frames; ++i) {
    accumulated += dt;
    while (accumulated >= eng::World::kFixedDeltaTime) {
      accumulated -= eng::World::kFixedDeltaTime;
      ++steps;
    }
  }
  return steps;
}

// Every frame a tap is seen (down to up) may be the one without a step; the hold still has
// two steps inside, whatever the frame rate and wherever the step clock stands.
TEST(TapRhythm, AHoldSpansTwoPhysicsStepsAtAnyFrameRateAndClockPhase) {
  struct Case {
    float fps;
    int frames;  // the hold: at least 3, no longer than two steps need
  };
  const Case cases[] = {{30.f, 3},  {50.f, 3},  {60.f, 3},  {90.f, 4},
                        {120.f, 5}, {144.f, 6}, {240.f, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    const float dt = 1.f / c.fps;
    EXPECT_EQ(TapRhythm::HoldFrames(dt), c.frames);
    for (float phase = 0.f; phase < eng::World::kFixedDeltaTime; phase += 0.0005f) {
      ASSERT_GE(StepsIn(TapRhythm::HoldFrames(dt), dt, phase), 2) << "phase " << phase;
    }
  }
}

// A tap at 60 fps: down, a move each frame of the hold, up in its third frame; then a rest
// drawn from [0.15, 0.4] s before the next one.
TEST(TapRhythm, TapsAreHeldThreeFramesAt60FpsAndRestBetweenTheBoundsOfTheDelay) {
  const float dt = 1.f / 60.f;
  TapRhythm rhythm(42, 0.15f, 0.4f);
  std::vector<float> rests;
  int framesSinceUp = -1;
  int downFrame = -1;
  for (int frame = 0; frame < 60 * 30; ++frame) {
    const Action a = rhythm.Step(dt, /*hasTarget=*/true);
    if (framesSinceUp >= 0) ++framesSinceUp;
    if (a == Action::Down) {
      if (framesSinceUp >= 0) rests.push_back(static_cast<float>(framesSinceUp) * dt);
      downFrame = frame;
    } else if (a == Action::Move) {
      EXPECT_EQ(frame, downFrame + 1) << "one move between down and up";
    } else if (a == Action::Up) {
      EXPECT_EQ(frame, downFrame + 2) << "seen in the down, move and up frames";
      framesSinceUp = 0;
    }
  }
  ASSERT_GT(rests.size(), 50u);
  float lo = 1.f, hi = 0.f;
  for (float r : rests) {
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  EXPECT_GE(lo, 0.15f - 1e-4f);
  EXPECT_LE(hi, 0.4f + dt);
  EXPECT_GT(hi - lo, 0.15f) << "the rests vary like a person's";
}

TEST(TapRhythm, NoTargetNoTouchAndATargetIsTouchedAsSoonAsTheRestIsOver) {
  const float dt = 1.f / 60.f;
  TapRhythm rhythm(3, 0.15f, 0.4f);
  for (int frame = 0; frame < 600; ++frame) {
    ASSERT_EQ(rhythm.Step(dt, /*hasTarget=*/false), Action::None) << frame;
  }
  EXPECT_FALSE(rhythm.down());
  EXPECT_TRUE(rhythm.ReadyIn(dt));
  EXPECT_EQ(rhythm.Step(dt, /*hasTarget=*/true), Action::Down);
  // A target gone during the hold does not cut it short: the finger lifts as it would.
  EXPECT_EQ(rhythm.Step(dt, /*hasTarget=*/false), Action::Move);
  EXPECT_EQ(rhythm.Step(dt, /*hasTarget=*/false), Action::Up);
  EXPECT_FALSE(rhythm.ReadyIn(dt)) << "a rest follows every tap";
}

TEST(TapRhythm, TheSameSeedGivesTheSameRestsAndAnotherSeedOthers) {
  auto rests = [](uint32_t seed) {
    TapRhythm r(seed, 0.15f, 0.4f);
    std::vector<float> out;
    for (int i = 0; i < 8; ++i) out.push_back(r.NextDelay(0.15f, 0.4f));
    return out;
  };
  EXPECT_EQ(rests(11), rests(11));
  EXPECT_NE(rests(11), rests(12));
}

}  // namespace
