#include "engine/curve.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

TEST(AnimationCurve, TwoKeyCurvesAndClamping) {
  struct Case {
    const char* name;
    AnimationCurve curve;
    float t;
    float want;
  };
  // EaseInOut is 3k^2 - 2k^3: 0.15625 at k = 0.25, 0.84375 at k = 0.75.
  const Case cases[] = {
      {"linear before", AnimationCurve::Linear(0, 0, 2, 10), -1, 0},
      {"linear start", AnimationCurve::Linear(0, 0, 2, 10), 0, 0},
      {"linear quarter", AnimationCurve::Linear(0, 0, 2, 10), 0.5f, 2.5f},
      {"linear half", AnimationCurve::Linear(0, 0, 2, 10), 1, 5},
      {"linear end", AnimationCurve::Linear(0, 0, 2, 10), 2, 10},
      {"linear after", AnimationCurve::Linear(0, 0, 2, 10), 3, 10},
      // Offset start and dt != 1: the tangents must be scaled by the segment length.
      {"linear offset quarter", AnimationCurve::Linear(1, 10, 3, 20), 1.5f, 12.5f},
      {"linear falling", AnimationCurve::Linear(0, 4, 4, 0), 1, 3},
      {"ease before", AnimationCurve::EaseInOut(0, 0, 1, 1), -0.5f, 0},
      {"ease quarter", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
      {"ease half", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
      {"ease three quarters", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.75f, 0.84375f},
      {"ease after", AnimationCurve::EaseInOut(0, 0, 1, 1), 2, 1},
      {"ease offset falling", AnimationCurve::EaseInOut(2, 10, 4, 0), 2.5f, 8.4375f},
      {"ease offset half", AnimationCurve::EaseInOut(2, 10, 4, 0), 3, 5},
      {"constant inside", AnimationCurve::Constant(0, 2, 4), 1, 4},
      {"constant after", AnimationCurve::Constant(0, 2, 4), 9, 4},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.want, 1e-5f) << c.name;
}

// Different in and out tangents at the middle key, and tangents on the outer sides that
// must never be used (99).
AnimationCurve ThreeKeys() {
  return {{0, 0, 99, 2}, {1, 1, 0, -4}, {3, 0, 1, 99}};
}

TEST(AnimationCurve, HermiteUsesLeftOutAndRightInTangents) {
  const AnimationCurve curve = ThreeKeys();
  struct Case {
    float t, want;
  };
  const Case cases[] = {
      {0, 0},          {0.5f, 0.75f}, {1, 1},  // h10 * 1 * 2 + h01 * 1
      {1.5f, -0.375f}, {2, -0.75f},   {3, 0},  // second segment, dt = 2
      {-1, 0},         {4, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(curve.Evaluate(c.t), c.want, 1e-5f) << "t = " << c.t;
}

TEST(AnimationCurve, SlopesAtKeysMatchTangents) {
  const AnimationCurve curve = ThreeKeys();
  constexpr float h = 1e-3f;
  struct Case {
    float from, to, slope;
  };
  const Case cases[] = {
      {0, h, 2},       // first key's out
      {1 - h, 1, 0},   // middle key's in
      {1, 1 + h, -4},  // middle key's out
      {3 - h, 3, 1},   // last key's in
  };
  for (const Case& c : cases) {
    const float slope = (curve.Evaluate(c.to) - curve.Evaluate(c.from)) / (c.to - c.from);
    EXPECT_NEAR(slope, c.slope, 0.05f) << "between " << c.from << " and " << c.to;
  }
}

TEST(AnimationCurve, EmptyAndSingleKey) {
  const AnimationCurve empty;
  for (float t : {-1.0f, 0.0f, 5.0f}) EXPECT_EQ(empty.Evaluate(t), 0.0f);
  EXPECT_EQ(empty.Length(), 0.0f);

  const AnimationCurve single{{2, 7, 3, 3}};
  for (float t : {-1.0f, 2.0f, 2.5f, 10.0f}) EXPECT_EQ(single.Evaluate(t), 7.0f) << t;
  EXPECT_EQ(single.StartTime(), 2.0f);
  EXPECT_EQ(single.EndTime(), 2.0f);
  EXPECT_EQ(single.Length(), 0.0f);
}

TEST(AnimationCurve, AddKeyKeepsTimeOrderAndReplacesSameTime) {
  AnimationCurve curve;
  EXPECT_EQ(curve.AddKey({2, 20}), 0);
  EXPECT_EQ(curve.AddKey({0, 0}), 0);
  EXPECT_EQ(curve.AddKey({1, 5}), 1);
  EXPECT_EQ(curve.AddKey({1, 10}), 1);  // same time: replaces
  ASSERT_EQ(curve.Keys().size(), 3u);
  EXPECT_EQ(curve.Keys()[0].time, 0.0f);
  EXPECT_EQ(curve.Keys()[1].value, 10.0f);
  EXPECT_EQ(curve.Keys()[2].time, 2.0f);
  EXPECT_EQ(curve.StartTime(), 0.0f);
  EXPECT_EQ(curve.EndTime(), 2.0f);
  EXPECT_EQ(curve.Length(), 2.0f);
  EXPECT_EQ(curve.Evaluate(1), 10.0f);

  // Keys given out of order read the same as in order.
  const AnimationCurve shuffled{{3, 0, 1, 99}, {0, 0, 99, 2}, {1, 1, 0, -4}};
  const AnimationCurve ordered = ThreeKeys();
  for (float t = -0.5f; t <= 3.5f; t += 0.25f) EXPECT_EQ(shuffled.Evaluate(t), ordered.Evaluate(t));
}

TEST(AnimationCurve, SpanOfOffsetCurve) {
  const AnimationCurve c = AnimationCurve::Linear(1, 0, 3.5f, 1);
  EXPECT_EQ(c.StartTime(), 1.0f);
  EXPECT_EQ(c.EndTime(), 3.5f);
  EXPECT_EQ(c.Length(), 2.5f);
  // Played over its own span, it ends on its last value.
  EXPECT_EQ(c.Evaluate(c.StartTime() + c.Length()), 1.0f);
}

}  // namespace
}  // namespace eng
