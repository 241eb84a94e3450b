/*
 * Starts coroutines on an owner component, advances the world with RunFrames, and compares the
 * recorded frames and values with what 60 frames per second predicts, so that 0.2 s spans 12
 * frames. Record and RecordEnd build the callbacks that fill samples and ends while the world
 * runs. A routine without a delay takes its first step inside the starting call, so frame 0
 * already holds data before any RunFrames. Chaining, pausing and restarting are checked through
 * the same recordings. The closing test needs no world and covers helpers that return a value with
 * one component replaced.
 */
#include "core/coroutine_template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../game/fixture.h"
#include "core/coroutine_item.h"
#include "core/extensions.h"
#include "engine/graphic.h"

namespace {

class Owner : public eng::Component {
  BR_COMPONENT(Owner)
};

class Image : public eng::Graphic {
  BR_COMPONENT(Image)
};

struct Sample {
  uint64_t frame;
  float value;
};

// Routines started between frames run their first step in "frame" 0; frame N is the N-th
// call of World::Frame.
class RoutineToolkit : public spine_test::SpineTest {
 protected:
  // The base class is built before this initializer runs, so LiveObject already has a world to put
  // the owner in.
  RoutineToolkit() : owner(&LiveObject("Owner").AddComponent<Owner>()) {}

  CoroutineTemplate::FloatAction Record() {
    // Frame() is read when the routine calls back, not when Record() is called, so each sample
    // carries the frame of its own step.
    return [this](float v) { samples.push_back({Frame(), v}); };
  }
  CoroutineTemplate::Action RecordEnd() {
    return [this] { ends.push_back(Frame()); };
  }
  std::vector<uint64_t> FramesOf(const std::vector<Sample>& s) const {
    std::vector<uint64_t> out;
    for (const Sample& x : s) out.push_back(x.frame);
    return out;
  }

  Owner* owner;
  std::vector<Sample> samples;
  std::vector<uint64_t> ends;
};

// Both ends are included: Range(0, 12) holds 13 frames, one for the starting call and twelve for
// RunFrames(12).
std::vector<uint64_t> Range(uint64_t first, uint64_t last) {
  std::vector<uint64_t> out;
  for (uint64_t f = first; f <= last; ++f) out.push_back(f);
  return out;
}

// The menu's show and hide fades: 0.2 s, no settings, 60 frames per second.
TEST_F(RoutineToolkit, AFadeStartsInTheCallEndsExactlyOnToAndItsRoutineEndsAFrameLater) {
  CoroutineItem fade =
      CoroutineTemplate::LerpCoroutine(owner, 0.2f, 1.f, 0.f, Record(), RecordEnd());
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].frame, 0u);
  EXPECT_EQ(samples[0].value, 1.f);

  RunFrames(12);
  EXPECT_EQ(FramesOf(samples), Range(0, 12));
  // Step k of 12 is k/12 of the way from 1 to 0, so sample 3 is about 0.75. The last sample is
  // left out here because it must match exactly.
  for (size_t k = 0; k < 12; ++k) EXPECT_NEAR(samples[k].value, 1.f - k / 12.f, 1e-5f) << k;
  EXPECT_EQ(samples.back().value, 0.f);  // exactly `to`, not the last frame's sample
  EXPECT_EQ(ends, (std::vector<uint64_t>{12}));
  // onEnd has fired in frame 12, but the routine needs one more frame to finish. Chained items
  // rely on this gap.
  EXPECT_TRUE(fade.Coroutine().Running());

  RunFrames(1);
  EXPECT_TRUE(fade.Coroutine().Ended());
  // Half a second more shows that an ended routine sends neither another sample nor a second
  // onEnd.
  RunFrames(30);
  EXPECT_EQ(samples.size(), 13u);
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(RoutineToolkit, AFadeWithoutTimeSetsTheEndValueInsideTheCall) {
  CoroutineTemplate::LerpCoroutine(owner, 0.f, 3.f, 7.f, Record(), RecordEnd());
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].value, 7.f);
  EXPECT_EQ(ends, (std::vector<uint64_t>{0}));
}

TEST_F(RoutineToolkit, PingPongGoesToTheEndAndBackAndEndsExactlyOnFrom) {
  // The settings are, in order: show the start value before the delay, delay, ping-pong, repeat,
  // interval between passes, curve.
  const CoroutineTemplate::Settings pingPong(false, 0.f, true, false, 0.f, nullptr);
  CoroutineTemplate::LerpCoroutine(owner, 0.2f, 2.f, 4.f, Record(), RecordEnd(), &pingPong);
  RunFrames(40);

  // Twelve frames each way give about 24 steps. The range leaves room for the start sample and for
  // extra samples at the turn and the end.
  ASSERT_GE(samples.size(), 24u);
  ASSERT_LE(samples.size(), 27u);
  size_t turn = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    // The strict comparison keeps the first sample at the peak, so a repeated peak value falls in
    // the descending half, where EXPECT_LE accepts it.
    if (samples[i].value > samples[turn].value) turn = i;
  }
  EXPECT_EQ(samples[turn].value, 4.f);
  for (size_t i = 1; i <= turn; ++i) EXPECT_GT(samples[i].value, samples[i - 1].value) << i;
  for (size_t i = turn + 1; i < samples.size(); ++i) {
    EXPECT_LE(samples[i].value, samples[i - 1].value) << i;
  }
  EXPECT_EQ(samples.front().value, 2.f);
  EXPECT_EQ(samples.back().value, 2.f);
  // A single entry shows that onEnd is not called at the turn, only together with the last sample.
  EXPECT_EQ(ends, (std::vector<uint64_t>{samples.back().frame}));
}

// The swipe hint's loop: each pass ends with onEnd, then the interval, then the next pass,
// and the delay applies to the first pass only.
TEST_F(RoutineToolkit, RepeatRunsPassAfterPassWithTheIntervalBetweenAndNeverEnds) {
  const CoroutineTemplate::Settings loop(false, 0.3f, false, true, 0.5f, nullptr);
  CoroutineItem item =
      CoroutineTemplate::LerpCoroutine(owner, 0.2f, 0.f, 1.f, Record(), RecordEnd(), &loop);
  EXPECT_TRUE(samples.empty());
  // Frame 115 is just past the third onEnd at 114; the fourth pass would not start before frame
  // 144.
  RunFrames(115);

  std::vector<uint64_t> passStarts;
  for (const Sample& s : samples) {
    // The value equals `from` only on the first step of a pass, so an exact 0 marks a pass start.
    if (s.value == 0.f) passStarts.push_back(s.frame);
  }
  // The 0.3 s delay is 18 frames, a pass 12 and the 0.5 s interval 30. Passes therefore start 42
  // frames apart: 18, 60, 102.
  EXPECT_EQ(passStarts, (std::vector<uint64_t>{18, 60, 102}));
  EXPECT_EQ(ends, (std::vector<uint64_t>{30, 72, 114}));
  RunFrames(600);
  EXPECT_TRUE(item.Coroutine().Running());
}

TEST_F(RoutineToolkit, ADelayWaitsBeforeTheFirstPassAndMayShowTheStartValueFirst) {
  struct Case {
    bool invokeOnceBeforeDelay;
    std::vector<uint64_t> firstFrames;
  };
  // The delay of 1 s is 60 frames. With the early call, the start value appears at frame 0 and
  // again at 60, when the pass itself begins.
  const Case cases[] = {{true, {0, 60, 61}}, {false, {60, 61, 62}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invokeOnceBeforeDelay);
    StartWorld();
    // The owner from the previous world went with it, so the pointer has to be set again before a
    // routine is started on it.
    owner = &LiveObject("Owner").AddComponent<Owner>();
    samples.clear();
    const CoroutineTemplate::Settings delayed(c.invokeOnceBeforeDelay, 1.f, false, false, 0.f,
                                              nullptr);
    CoroutineTemplate::LerpCoroutine(owner, 0.2f, 5.f, 6.f, Record(), {}, &delayed);
    RunFrames(62);
    ASSERT_GE(samples.size(), 3u);
    EXPECT_EQ(FramesOf({samples.begin(), samples.begin() + 3}), c.firstFrames);
    EXPECT_EQ(samples[0].value, 5.f);
  }
}

TEST_F(RoutineToolkit, AChainStartsTheNextItemWhenTheRoutineBeforeItHasEnded) {
  std::vector<Sample> second;
  std::vector<Sample>* out = &second;
  // The bool argument tells whether the item starts at once: true for the head of a chain, false
  // for an item that waits for its turn.
  auto head = CoroutineTemplate::LerpCoroutine(owner, true, 0.2f, 0.f, 1.f, Record(), RecordEnd());
  auto next =
      CoroutineTemplate::LerpCoroutine(owner, false, 0.2f, 10.f, 20.f, [this, out](float v) {
        out->push_back({Frame(), v});
      });
  EXPECT_TRUE(second.empty());  // not a chain head: not started
  auto tail = head->Then(*next);
  EXPECT_EQ(tail->ParrentCoroutine(), head);
  EXPECT_EQ(head->NextCoroutine(), tail);

  RunFrames(30);
  EXPECT_EQ(ends, (std::vector<uint64_t>{12}));
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front().frame, 13u);  // one frame after the onEnd before it
  EXPECT_EQ(second.front().value, 10.f);
  EXPECT_EQ(second.back().value, 20.f);
}

// Then on a running routine pauses it at once; its turn resumes it where it stood.
TEST_F(RoutineToolkit, ThenPausesARunningRoutineWhichLaterContinuesFromWhereItPaused) {
  std::vector<Sample> slow;
  std::vector<Sample>* out = &slow;
  CoroutineItem running =
      CoroutineTemplate::LerpCoroutine(owner, 1.f, 10.f, 20.f, [this, out](float v) {
        out->push_back({Frame(), v});
      });
  RunFrames(3);
  ASSERT_EQ(slow.size(), 4u);  // frames 0 to 3

  auto head = CoroutineTemplate::LerpCoroutine(owner, true, 0.2f, 0.f, 1.f, Record(), RecordEnd());
  // The head starts in frame 3, calls onEnd in 15 and ends in 16, and the paused routine takes its
  // next step in that same frame.
  head->Then(running);
  RunFrames(20);

  EXPECT_EQ(ends, (std::vector<uint64_t>{15}));
  ASSERT_GE(slow.size(), 5u);
  EXPECT_EQ(slow[4].frame, 16u);  // nothing while paused, then the next step
  // Step 4 of 60 gives about 10.667. Had the paused frames counted, the value would be near
  // 12.667.
  EXPECT_NEAR(slow[4].value, 10.f + 10.f * 4.f / 60.f, 1e-4f);
}

TEST_F(RoutineToolkit, AStoppedFadeCallsNoOnEndAndStartingItAgainContinuesIt) {
  CoroutineItem fade =
      CoroutineTemplate::LerpCoroutine(owner, 0.2f, 0.f, 1.f, Record(), RecordEnd());
  RunFrames(5);
  fade.Stop();
  EXPECT_TRUE(fade.Coroutine().Ended());
  RunFrames(60);
  // Frames 0 to 5 give six samples; the stop itself adds none.
  EXPECT_EQ(samples.size(), 6u);
  EXPECT_TRUE(ends.empty());

  fade.Start();  // the step sequence is not rewound
  ASSERT_EQ(samples.size(), 7u);
  // Start runs the seventh step inside the call, so the value is 6/12 = 0.5 and not the start
  // value.
  EXPECT_NEAR(samples.back().value, 6.f / 12.f, 1e-5f);
}

TEST_F(RoutineToolkit, StopOnANeverStartedItemDoesNothing) {
  CoroutineItem empty;
  empty.Stop();
  auto pending = CoroutineTemplate::LerpCoroutine(owner, false, 0.2f, 5.f, 6.f, Record());
  pending->Stop();
  // Stopping an item that has not started creates no routine and does not use it up: the Start
  // below still begins at 5.
  EXPECT_FALSE(pending->Coroutine());
  RunFrames(2);
  EXPECT_TRUE(samples.empty());

  pending->Start();
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].value, 5.f);
}

TEST_F(RoutineToolkit, RepeatCoroutineCallsAtOnceThenOnceEveryInterval) {
  std::vector<std::pair<uint64_t, int>> calls;
  auto* out = &calls;
  CoroutineItem item = CoroutineTemplate::RepeatCoroutine(owner, 2.f, [this, out](int i) {
    out->push_back({Frame(), i});
  });
  RunFrames(240);
  // The interval of 2 s is 120 frames, and the index passed to the callback counts up from 0.
  EXPECT_EQ(calls, (std::vector<std::pair<uint64_t, int>>{{0, 0}, {120, 1}, {240, 2}}));
  EXPECT_TRUE(item.Coroutine().Running());
}

TEST_F(RoutineToolkit, WaitAndDoAndDoAfterNextFrameCallOnceAtTheirFrame) {
  struct Case {
    const char* name;
    // A plain function pointer lets both starters share one table; the lambda captures nothing and
    // only fills in the wait time.
    CoroutineItem (*start)(eng::Component*, CoroutineTemplate::Action);
    uint64_t frame;
  };
  const Case cases[] = {
      {"wait 0.5 s",
       [](eng::Component* o, CoroutineTemplate::Action a) {
         return CoroutineTemplate::WaitAndDoCoroutine(o, 0.5f, a);
       },
       30},
      {"next frame", &CoroutineTemplate::DoAfterNextFrameCoroutine, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ends.clear();
    // The cases share one world, so the second one starts at frame 90 and expects its call at 91.
    const uint64_t start = Frame();
    c.start(owner, RecordEnd());
    EXPECT_TRUE(ends.empty());
    RunFrames(90);
    EXPECT_EQ(ends, (std::vector<uint64_t>{start + c.frame}));
  }
}

TEST_F(RoutineToolkit, ChangeAlphaReadsTheColourOnceAndChangesOnlyAlpha) {
  Image& image = LiveObject("Cover").AddComponent<Image>();
  image.SetColor({0.2f, 0.4f, 0.6f, 0.8f});
  CoroutineTemplate::ChangeAlpha(owner, 0.2f, &image, 0.f, RecordEnd());
  EXPECT_EQ(image.color(), (eng::Color{0.2f, 0.4f, 0.6f, 0.8f}));

  RunFrames(6);
  EXPECT_NEAR(image.color().a, 0.4f, 1e-5f);
  image.SetColor({1.f, 1.f, 1.f, 1.f});  // someone else tints it mid-fade
  RunFrames(1);
  // The fade writes the whole colour from the one it read at the start, so a tint set meanwhile is
  // overwritten on the next step.
  EXPECT_EQ(image.color().r, 0.2f);
  EXPECT_EQ(image.color().g, 0.4f);
  EXPECT_EQ(image.color().b, 0.6f);
  // Step 7 of 12 leaves 0.8 * 5/12, about 0.333.
  EXPECT_LT(image.color().a, 0.4f);

  RunFrames(5);
  EXPECT_EQ(image.color(), (eng::Color{0.2f, 0.4f, 0.6f, 0.f}));
  EXPECT_EQ(ends, (std::vector<uint64_t>{12}));
}

TEST_F(RoutineToolkit, TheEaseInOutCurveShapesTheInterpolation) {
  struct Case {
    float k;
    float eased;
  };
  const Case cases[] = {{0.f, 0.f}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}, {1.f, 1.f}};
  const CoroutineTemplate::Curve ease = CoroutineTemplate::EaseInOutCurve();
  // The expected values follow 3k^2 - 2k^3; for k = 0.25 that is 0.1875 - 0.03125 = 0.15625.
  for (const Case& c : cases) EXPECT_NEAR(ease->Evaluate(c.k), c.eased, 1e-6f) << c.k;
  EXPECT_NE(CoroutineTemplate::EaseInOutCurve(), ease);  // a new curve at every request
  EXPECT_NEAR(CoroutineTemplate::LinearCurve()->Evaluate(0.3f), 0.3f, 1e-6f);

  const CoroutineTemplate::Settings eased(false, 0.f, false, false, 0.f, ease);
  CoroutineTemplate::LerpCoroutine(owner, 0.2f, 0.f, 8.f, Record(), {}, &eased);
  RunFrames(6);
  // Sample 3 of 12 is k = 0.25, which the curve turns into 1.25, where a linear fade would give 2.
  EXPECT_NEAR(samples[3].value, 8.f * 0.15625f, 1e-4f);
  EXPECT_NEAR(samples[6].value, 4.f, 1e-4f);
}

TEST(Extensions, ReplaceOneComponentAndKeepTheRest) {
  // The inputs differ from each other and from the new value, so a write to the wrong component
  // shows up.
  EXPECT_EQ(Extensions::WithY({1, 2, 3}, 5), eng::Vec3(1, 5, 3));
  EXPECT_EQ(Extensions::WithX({1, 2, 3}, 5), eng::Vec3(5, 2, 3));
  EXPECT_EQ(Extensions::WithZ({1, 2, 3}, 5), eng::Vec3(1, 2, 5));
  EXPECT_EQ(Extensions::WithAlpha({1, 0.5f, 0, 1}, 0.2f), (eng::Color{1, 0.5f, 0, 0.2f}));
}

}  // namespace
