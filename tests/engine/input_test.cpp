// Per-frame input state (input.h): touch phases derived from raw events, the primary
// pointer, mouse buttons, the gyroscope, and a steady state that does not allocate.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/input.h"
#include "engine/input_script.h"

namespace eng {
namespace {

using P = TouchPhase;

// Feeds raw events into an Input, calls BeginFrame and compares what the frame then shows with
// what is expected. Raw touch, mouse and gyro rate calls wait for BeginFrame, so each check has to
// come after it. The Describe overloads turn the live touches and the expected list into the same
// text, so one string comparison covers count, order, finger, phase, position and delta, and a
// failure prints both sides readably.
std::string Describe(const Touch& t) {
  // Indexed by the numeric value of the phase, so the order here must match the TouchPhase
  // enumerators.
  static const char* kNames[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
  std::ostringstream s;
  s << t.fingerId << ":" << kNames[static_cast<int>(t.phase)] << "@(" << t.position.x << ","
    << t.position.y << ")d(" << t.deltaPosition.x << "," << t.deltaPosition.y << ")";
  return s.str();
}

std::string Describe(const Input& in) {
  std::string out;
  for (int i = 0; i < in.touchCount(); ++i) out += (i ? " " : "") + Describe(in.GetTouch(i));
  return out;
}

std::string Describe(const std::vector<Touch>& touches) {
  std::string out;
  for (size_t i = 0; i < touches.size(); ++i) out += (i ? " " : "") + Describe(touches[i]);
  return out;
}

// One step of a script: feed runs before BeginFrame and expect is compared after it. An empty
// expect means that no touch may be listed.
struct Frame {
  std::function<void(Input&)> feed;
  std::vector<Touch> expect;  // this frame's touches, in order
};

// The frames of one case share an Input, so each frame builds on the state the earlier ones left;
// the next case starts with a new Input.
struct PhaseCase {
  const char* name;
  std::vector<Frame> frames;
};

TEST(InputFrames, TouchPhasesAcrossFrames) {
  // A frame without raw events still matters: it turns a held finger Stationary, drops an ended
  // one and brings out events held back from the frame before.
  const auto nothing = [](Input&) {};
  const PhaseCase cases[] = {
      {"press, hold, moves merged, release, gone",
       {{[](Input& in) {
           in.TouchDown(0, {10, 10});
         },
         {{0, P::Began, {10, 10}, {0, 0}}}},
        {nothing, {{0, P::Stationary, {10, 10}, {0, 0}}}},
        {[](Input& in) {
           in.TouchMove(0, {20, 10});
           // The delta runs from the position of the last frame, not from the previous raw move:
           // (30,12) - (10,10) = (20,2).
           in.TouchMove(0, {30, 12});
         },
         {{0, P::Moved, {30, 12}, {20, 2}}}},
        {[](Input& in) {
           in.TouchUp(0, {31, 12});
         },
         {{0, P::Ended, {31, 12}, {1, 0}}}},
        {nothing, {}}}},
      {"a tap inside one frame reads Began then Ended",
       {{[](Input& in) {
           in.TouchDown(4, {100, 200});
           in.TouchMove(4, {110, 200});
           // A touch shows one phase per frame, so the release waits. Began reports the press
           // position with no delta, and the next frame covers the whole way at once: 120 - 100 =
           // 20.
           in.TouchUp(4, {120, 200});
         },
         {{4, P::Began, {100, 200}, {0, 0}}}},
        {nothing, {{4, P::Ended, {120, 200}, {20, 0}}}},
        {nothing, {}}}},
      {"two fingers keep the order they went down in",
       {{[](Input& in) {
           in.TouchDown(3, {1, 1});
         },
         {{3, P::Began, {1, 1}, {0, 0}}}},
        {[](Input& in) {
           in.TouchDown(7, {50, 50});
           in.TouchMove(3, {2, 1});
         },
         {{3, P::Moved, {2, 1}, {1, 0}}, {7, P::Began, {50, 50}, {0, 0}}}},
        {[](Input& in) {
           // The lifted finger keeps its place for its Ended frame; only in the frame after that
           // does finger 7 become the first entry.
           in.TouchUp(3, {2, 1});
         },
         {{3, P::Ended, {2, 1}, {0, 0}}, {7, P::Stationary, {50, 50}, {0, 0}}}},
        {nothing, {{7, P::Stationary, {50, 50}, {0, 0}}}}}},
      {"two fingers tapping inside one frame",
       {{[](Input& in) {
           in.TouchDown(1, {5, 5});
           in.TouchDown(2, {9, 9});
           in.TouchUp(1, {5, 5});
           in.TouchUp(2, {9, 9});
         },
         {{1, P::Began, {5, 5}, {0, 0}}, {2, P::Began, {9, 9}, {0, 0}}}},
        {nothing, {{1, P::Ended, {5, 5}, {0, 0}}, {2, P::Ended, {9, 9}, {0, 0}}}},
        {nothing, {}}}},
      {"the same finger lifted and pressed again between frames",
       {{[](Input& in) {
           in.TouchDown(0, {1, 1});
         },
         {{0, P::Began, {1, 1}, {0, 0}}}},
        {[](Input& in) {
           in.TouchUp(0, {1, 1});
           // The new press must not replace the release, or the end of the first touch would be
           // lost. It waits one frame, so finger 0 is listed once per frame.
           in.TouchDown(0, {40, 40});
         },
         {{0, P::Ended, {1, 1}, {0, 0}}}},
        {nothing, {{0, P::Began, {40, 40}, {0, 0}}}}}},
      {"a move right after the press shows the frame after",
       {{[](Input& in) {
           in.TouchDown(0, {0, 0});
           // The press frame keeps (0,0). The move comes out one frame later with delta (6,8),
           // although nothing new is fed then.
           in.TouchMove(0, {6, 8});
         },
         {{0, P::Began, {0, 0}, {0, 0}}}},
        {nothing, {{0, P::Moved, {6, 8}, {6, 8}}}},
        {nothing, {{0, P::Stationary, {6, 8}, {0, 0}}}}}},
      {"a canceled touch keeps its last position",
       {{[](Input& in) {
           in.TouchDown(2, {3, 3});
         },
         {{2, P::Began, {3, 3}, {0, 0}}}},
        {[](Input& in) {
           in.TouchMove(2, {4, 3});
           // A cancel carries no position, so the touch ends at the move fed just before it:
           // (4,3), delta (1,0).
           in.TouchCancel(2);
         },
         {{2, P::Canceled, {4, 3}, {1, 0}}}},
        {nothing, {}}}},
      {"events of fingers that are not down are stale",
       {{[](Input& in) {
           in.TouchMove(9, {1, 1});
           in.TouchUp(9, {1, 1});
         },
         {}},
        {nothing, {}}}},
  };
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Input in;
    for (size_t f = 0; f < c.frames.size(); ++f) {
      c.frames[f].feed(in);
      in.BeginFrame();
      EXPECT_EQ(Describe(in), Describe(c.frames[f].expect)) << "frame " << f;
    }
  }
}

TEST(InputFrames, FurtherFingersBeyondTheLimitAreIgnoredUntilOneLifts) {
  Input in;
  // The loop runs to kMaxTouches inclusive, one press more than fits; the finger with id
  // kMaxTouches is the one refused.
  for (int i = 0; i <= Input::kMaxTouches; ++i) in.TouchDown(i, {float(i), 0});
  in.BeginFrame();
  ASSERT_EQ(in.touchCount(), Input::kMaxTouches);
  EXPECT_EQ(in.FindTouch(Input::kMaxTouches), nullptr);
  in.TouchMove(Input::kMaxTouches, {1, 1});  // the ignored finger stays unknown
  in.TouchUp(0, {0, 0});
  in.BeginFrame();
  // Two frames are needed: the first lists finger 0 as Ended, still holding its slot, and the
  // second drops it.
  in.BeginFrame();
  EXPECT_EQ(in.touchCount(), Input::kMaxTouches - 1);
  in.TouchDown(42, {7, 7});
  in.BeginFrame();
  ASSERT_NE(in.FindTouch(42), nullptr);
  EXPECT_EQ(in.FindTouch(42)->phase, TouchPhase::Began);
}

TEST(InputFrames, PrimaryPointerFollowsTheFirstTouchAndStaysWhereItWasLeft) {
  Input in;
  test::ScriptedFinger a(in, 5), b(in, 6);
  in.MouseMove({300, 400});
  in.BeginFrame();
  EXPECT_EQ(in.mousePosition(), Vec2(300, 400));

  a.Press({10, 20});
  b.Press({90, 90});
  in.BeginFrame();
  EXPECT_EQ(in.mousePosition(), Vec2(10, 20)) << "the oldest finger leads";
  a.DragTo({15, 25}, 1, [&] { in.BeginFrame(); });
  EXPECT_EQ(in.mousePosition(), Vec2(15, 25));

  a.Release();
  in.BeginFrame();  // a: Ended, still listed first
  EXPECT_EQ(in.mousePosition(), Vec2(15, 25));
  in.BeginFrame();  // a gone: b leads
  EXPECT_EQ(in.mousePosition(), Vec2(90, 90));

  b.Release();
  in.BeginFrame();
  // The first frame shows b as Ended; the second leaves the list empty, which is the state checked
  // next.
  in.BeginFrame();
  EXPECT_EQ(in.touchCount(), 0);
  EXPECT_EQ(in.mousePosition(), Vec2(90, 90)) << "no finger: the last touch position stays";
  in.MouseMove({1, 2});
  EXPECT_EQ(in.mousePosition(), Vec2(90, 90)) << "raw moves wait for the frame";
  in.BeginFrame();
  EXPECT_EQ(in.mousePosition(), Vec2(1, 2));
}

TEST(InputFrames, MouseButtonsDownThisFrameHeldAndUp) {
  struct Step {
    std::function<void(Input&)> feed;
    bool down, held, up;
  };
  const auto nothing = [](Input&) {};
  const Step steps[] = {
      {[](Input& in) { in.MouseButtonDown(1); }, true, true, false},
      {nothing, false, true, false},
      {[](Input& in) { in.MouseButtonDown(1); }, false, true, false},  // already held
      {[](Input& in) { in.MouseButtonUp(1); }, false, false, true},
      {nothing, false, false, false},
      {[](Input& in) {  // a click inside one frame
         in.MouseButtonDown(1);
         // The release is held back one frame. Applied at once, it would hide the click from code
         // that polls once per frame, so down and held read true now and up follows in the next
         // step.
         in.MouseButtonUp(1);
       },
       true, true, false},
      {nothing, false, false, true},
      {nothing, false, false, false},
  };
  Input in;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    steps[i].feed(in);
    in.BeginFrame();
    EXPECT_EQ(in.GetMouseButtonDown(1), steps[i].down);
    EXPECT_EQ(in.GetMouseButton(1), steps[i].held);
    EXPECT_EQ(in.GetMouseButtonUp(1), steps[i].up);
    EXPECT_FALSE(in.GetMouseButton(0)) << "buttons are independent";
  }
  // Button numbers run from 0 to kMouseButtons - 1. One below and one past that range must be
  // ignored when fed and read as not pressed.
  in.MouseButtonDown(-1);
  in.MouseButtonDown(Input::kMouseButtons);
  in.BeginFrame();
  EXPECT_FALSE(in.GetMouseButton(-1));
  EXPECT_FALSE(in.GetMouseButtonDown(Input::kMouseButtons));
}

TEST(InputFrames, GyroscopeRateIsZeroUntilSwitchedOnAndSampledPerFrame) {
  Input in;
  in.SetGyroRate({0.5f, -1.f, 2.f});
  in.BeginFrame();
  EXPECT_EQ(in.gyroRotationRateUnbiased(), Vec3(0.f));
  in.SetGyroEnabled(true);
  // No BeginFrame lies between switching on and this read: the rate sampled while the gyroscope
  // was off shows at once.
  EXPECT_EQ(in.gyroRotationRateUnbiased(), Vec3(0.5f, -1.f, 2.f));
  in.SetGyroRate({1.f, 1.f, 1.f});
  EXPECT_EQ(in.gyroRotationRateUnbiased(), Vec3(0.5f, -1.f, 2.f)) << "fixed within a frame";
  in.BeginFrame();
  EXPECT_EQ(in.gyroRotationRateUnbiased(), Vec3(1.f, 1.f, 1.f));
}

TEST(InputFrames, SteadyStateFramesDoNotAllocate) {
  Input in;
  test::ScriptedFinger a(in, 0), b(in, 1);
  // Each pass runs two frames. The tap of b reads Began in the second and Ended in the first frame
  // of the next pass, so finger 1 is free again for its next tap. Moves, presses, releases and
  // clicks thus all occur in the measured part.
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      a.MoveTo(a.position() + Vec2{1, 0});
      in.MouseMove({float(i), 0});
      in.BeginFrame();
      b.Tap({float(i), 5});
      in.MouseButtonDown(0);
      in.MouseButtonUp(0);
      in.BeginFrame();
    }
  };
  a.Press({0, 0});
  // Gives containers inside Input the chance to grow to their working size before counting starts.
  frames(4);  // warm-up
  // Counting begins here, so the 200 frames that follow must run without a single allocation.
  test::AllocationScope scope;
  frames(100);
  EXPECT_EQ(scope.Count(), 0);
}

}  // namespace
}  // namespace eng
