/*
 * Checks the engine's math helpers against fixed expected values: Euler angles and quaternions in
 * a left-handed frame with y up, look rotations, blends, stepping, wrapping, the TRS matrix and
 * the colour default. Most tests walk a table of inputs and wanted results. Many build their
 * expected rotations with EulerToQuat, whose effect on the axes is pinned by the first test.
 * Rotations are compared by a separate calculation in double, so an error in AngleBetween cannot
 * hide one elsewhere. Angles are in degrees.
 */
#include "engine/math.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

namespace eng {
namespace {

std::string Str(Vec3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.6g, %.6g, %.6g)", v.x, v.y, v.z);
  return buf;
}

::testing::AssertionResult VecNear(Vec3 actual, Vec3 expected, float tol = 1e-5f) {
  // Written so that a NaN distance fails, since it compares false with any tolerance.
  if (glm::length(actual - expected) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Str(actual) << " != " << Str(expected);
}

// Angle of the rotation between a and b, in double and independent of AngleBetween.
double DegreesBetween(Quat a, Quat b) {
  const double aw = a.w, ax = a.x, ay = a.y, az = a.z, bw = b.w, bx = b.x, by = b.y, bz = b.z;
  // conj(a) * b
  const double w = aw * bw + ax * bx + ay * by + az * bz;
  const double x = aw * bx - ax * bw - ay * bz + az * by;
  const double y = aw * by + ax * bz - ay * bw - az * bx;
  const double z = aw * bz - ax * by + ay * bx - az * bw;
  // For unit inputs, the vector part's length is the sine of half the angle and w its cosine. The
  // absolute value makes q and -q count as equal and keeps the result within 0 to 180. atan2 stays
  // accurate near zero, where the cosine hardly changes and acos would lose the angle.
  return 2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w)) * 180.0 /
         3.14159265358979;
}

::testing::AssertionResult SameRotation(Quat a, Quat b, double tolDegrees = 1e-3) {
  const double d = DegreesBetween(a, b);
  if (d <= tolDegrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ by " << d << " degrees, forward "
                                       << Str(a * kVec3Forward) << " vs " << Str(b * kVec3Forward);
}

bool IsUnitAndFinite(Quat q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
         std::fabs(glm::length(q) - 1.0f) < 1e-5f;
}

// The range test is negated as a whole so that NaN is rejected too; 360 itself is out of range.
bool InDegreeRange(Vec3 e) {
  for (int i = 0; i < 3; ++i)
    if (!(e[i] >= 0.0f && e[i] < 360.0f)) return false;
  return true;
}

// The convention itself: where each Euler rotation sends the local axes. The combined cases
// pin the order z, then x, then y.
TEST(Math, EulerMapsAxesLeftHanded) {
  struct Case {
    Vec3 euler;
    Vec3 axis;
    Vec3 image;
  };
  // The combined cases tell one order from another. For euler (90, 90, 0), pitching first sends
  // forward down and the yaw leaves down alone; yawing first would send forward to the right,
  // where the pitch about x could not move it.
  const Case cases[] = {
      {{0, 90, 0}, kVec3Forward, kVec3Right},  // positive yaw turns right
      {{0, 90, 0}, kVec3Right, -kVec3Forward},
      {{0, -90, 0}, kVec3Forward, -kVec3Right},
      {{0, 180, 0}, kVec3Forward, -kVec3Forward},
      {{90, 0, 0}, kVec3Forward, -kVec3Up},  // positive pitch tips the nose down
      {{90, 0, 0}, kVec3Up, kVec3Forward},
      {{0, 0, 90}, kVec3Right, kVec3Up},  // positive roll turns right to up
      {{0, 0, 90}, kVec3Up, -kVec3Right},
      {{90, 90, 0}, kVec3Forward, -kVec3Up},    // pitch before yaw
      {{0, 90, 90}, kVec3Right, kVec3Up},       // roll before yaw
      {{90, 0, 90}, kVec3Right, kVec3Forward},  // roll before pitch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("euler " + Str(c.euler) + " axis " + Str(c.axis));
    const Quat q = EulerToQuat(c.euler);
    EXPECT_TRUE(IsUnitAndFinite(q));
    EXPECT_TRUE(VecNear(q * c.axis, c.image));
  }
  // Same convention for the axis helpers.
  const Quat yaw = EulerToQuat({0, 90, 0});
  EXPECT_TRUE(VecNear(Forward(yaw), kVec3Right));
  EXPECT_TRUE(VecNear(Right(yaw), -kVec3Forward));
  EXPECT_TRUE(VecNear(Up(yaw), kVec3Up));
}

TEST(Math, QuatToEulerReadsBackInRange) {
  struct Case {
    Vec3 in;
    Vec3 readback;
  };
  // Readbacks lie in 0 to 360, so -30 returns as 330. A pitch of 120 comes back as 60 with yaw and
  // roll at 180, the same rotation. At a pitch of 90, yaw 30 and roll 20 merge into yaw 10 and
  // roll 0; at -90 they add up to 50.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{10, 200, 350}, {10, 200, 350}},
      {{-30, -45, -60}, {330, 315, 300}},
      {{400, 720, -360}, {40, 0, 0}},
      {{89, 10, 20}, {89, 10, 20}},
      {{120, 0, 0}, {60, 180, 180}},  // pitch reads within +-90
      // Gimbal: yaw and roll share an axis; yaw takes it all (yaw - roll at +90, yaw + roll
      // at -90).
      {{90, 30, 20}, {90, 10, 0}},
      {{-90, 30, 20}, {270, 50, 0}},
      {{90, 0, 0}, {90, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("euler " + Str(c.in));
    const Quat q = EulerToQuat(c.in);
    const Vec3 e = QuatToEuler(q);
    EXPECT_TRUE(InDegreeRange(e)) << Str(e);
    // Compared as a wrapped difference, so 359.9999 passes for 0.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(DeltaAngle(e[i], c.readback[i]), 0.0f, 1e-3f) << i;
    EXPECT_TRUE(SameRotation(EulerToQuat(e), q));
  }
}

// Every combination of eighth turns, plus pitches hugging the pole: the readback is the
// same rotation and in range, and reading it again gives the same angles. Just off the pole
// a float quaternion cannot pin down the yaw/roll split, so only the rotation is checked
// there.
TEST(Math, EulerRoundTripIsStableEverywhere) {
  struct Pitch {
    float degrees;
    bool anglesStable;
  };
  const Pitch pitches[] = {{-180, true},     {-135, true}, {-90, true},      {-89.999f, false},
                           {-45, true},      {0, true},    {45, true},       {89.9f, true},
                           {89.999f, false}, {90, true},   {90.001f, false}, {135, true}};
  for (const Pitch& p : pitches) {
    // Multiples of 45 are exact in float, so the loops do reach 180: 9 yaws times 9 rolls for 12
    // pitches, 972 rotations. The checks inside use ASSERT, which ends the test at the first bad
    // one.
    for (float y = -180; y <= 180; y += 45) {
      for (float r = -180; r <= 180; r += 45) {
        const Vec3 in{p.degrees, y, r};
        SCOPED_TRACE("euler " + Str(in));
        const Quat q = EulerToQuat(in);
        const Vec3 e = QuatToEuler(q);
        ASSERT_TRUE(InDegreeRange(e)) << Str(e);
        ASSERT_TRUE(SameRotation(EulerToQuat(e), q, 1e-2f)) << "readback " << Str(e);
        const Vec3 again = QuatToEuler(EulerToQuat(e));
        ASSERT_TRUE(SameRotation(EulerToQuat(again), q, 1e-2f)) << "second readback " << Str(again);
        if (!p.anglesStable) continue;
        for (int i = 0; i < 3; ++i)
          ASSERT_NEAR(DeltaAngle(again[i], e[i]), 0.0f, 1e-2f) << Str(e) << " -> " << Str(again);
      }
    }
  }
}

TEST(Math, LookRotationAlignsForwardAndUp) {
  const float h = std::sqrt(0.5f);
  struct Case {
    Vec3 forward, up;
    Vec3 wantForward, wantUp, wantRight;
  };
  // Forward sets the facing and up is made perpendicular to it. For (3, 3, 0), forward becomes (h,
  // h, 0), with h about 0.7071; taking that direction out of (0, 1, 0) leaves (-0.5, 0.5, 0),
  // which normalises to (-h, h, 0).
  const Case cases[] = {
      {kVec3Forward, kVec3Up, kVec3Forward, kVec3Up, kVec3Right},  // +x is on the right
      {kVec3Right, kVec3Up, kVec3Right, kVec3Up, -kVec3Forward},
      {-kVec3Forward, kVec3Up, -kVec3Forward, kVec3Up, -kVec3Right},
      {{3, 3, 0}, kVec3Up, {h, h, 0}, {-h, h, 0}, -kVec3Forward},      // not normalised
      {kVec3Forward, {0, 1, 1}, kVec3Forward, kVec3Up, kVec3Right},    // up only hints
      {kVec3Forward, kVec3Right, kVec3Forward, kVec3Right, -kVec3Up},  // rolled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("forward " + Str(c.forward) + " up " + Str(c.up));
    const Quat q = LookRotation(c.forward, c.up);
    EXPECT_TRUE(IsUnitAndFinite(q));
    EXPECT_TRUE(VecNear(Forward(q), c.wantForward));
    EXPECT_TRUE(VecNear(Up(q), c.wantUp));
    EXPECT_TRUE(VecNear(Right(q), c.wantRight));
  }
  // Agrees with Euler: looking where a yaw/pitch rotation faces gives that rotation back.
  for (Vec3 e : {Vec3{0, 90, 0}, Vec3{30, 0, 0}, Vec3{-60, 135, 0}, Vec3{45, -100, 0}}) {
    // The rolls are all 0, because a direction alone cannot carry a roll.
    EXPECT_TRUE(SameRotation(LookRotation(Forward(EulerToQuat(e))), EulerToQuat(e))) << Str(e);
  }
}

TEST(Math, LookRotationDegenerateInputsStayFinite) {
  EXPECT_EQ(LookRotation(kVec3Zero), kQuatIdentity);
  EXPECT_EQ(LookRotation(kVec3Zero, kVec3Right), kQuatIdentity);
  struct Case {
    Vec3 forward, up;
  };
  // Forward and up are parallel or nearly so, or up is zero, so up gives no usable sideways
  // direction. The roll is then left open and just the facing is checked.
  const Case cases[] = {
      {kVec3Up, kVec3Up},           {{0, -5, 0}, kVec3Up},
      {kVec3Forward, kVec3Forward}, {-kVec3Forward, kVec3Forward},
      {kVec3Right, kVec3Zero},      {{0, 1, 1e-9f}, kVec3Up},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("forward " + Str(c.forward) + " up " + Str(c.up));
    const Quat q = LookRotation(c.forward, c.up);
    ASSERT_TRUE(IsUnitAndFinite(q));
    EXPECT_TRUE(VecNear(Forward(q), glm::normalize(c.forward)));
  }
}

TEST(Math, QuatBlendsTakeTheShorterArcAndClamp) {
  struct Blend {
    const char* name;
    Quat (*fn)(Quat, Quat, float);
  };
  // Halfway, both blends agree by symmetry and can share the checks. At a quarter of the 90 degree
  // arc they part: a normalised lerp reaches about 21.6 degrees and Slerp 22.5, so that check is
  // made for Slerp alone.
  const Blend blends[] = {{"Nlerp", &Nlerp}, {"Slerp", &Slerp}};
  const Quat a = EulerToQuat({0, 0, 0});
  const Quat b = EulerToQuat({0, 90, 0});
  for (const Blend& blend : blends) {
    SCOPED_TRACE(blend.name);
    // -b is the same rotation as b; the halfway point must still be a 45 degree yaw.
    EXPECT_TRUE(SameRotation(blend.fn(a, b, 0.5f), EulerToQuat({0, 45, 0})));
    EXPECT_TRUE(SameRotation(blend.fn(a, -b, 0.5f), EulerToQuat({0, 45, 0})));
    EXPECT_TRUE(SameRotation(blend.fn(a, -b, -1.0f), a));
    EXPECT_TRUE(SameRotation(blend.fn(a, -b, 2.0f), b));
    // The plain average of b and -b is the zero quaternion, which cannot be normalised; flipping
    // one sign first makes both ends equal.
    EXPECT_TRUE(IsUnitAndFinite(blend.fn(b, -b, 0.5f)));
    EXPECT_TRUE(SameRotation(blend.fn(b, -b, 0.5f), b));
  }
  // Only Slerp moves at constant angular speed.
  EXPECT_TRUE(SameRotation(Slerp(a, -b, 0.25f), EulerToQuat({0, 22.5f, 0})));
}

TEST(Math, AngleBetweenAndRotateTowards) {
  const Quat id = kQuatIdentity;
  const Quat yaw90 = EulerToQuat({0, 90, 0});
  EXPECT_NEAR(AngleBetween(id, yaw90), 90.0f, 1e-3f);
  EXPECT_NEAR(AngleBetween(id, -yaw90), 90.0f, 1e-3f);
  EXPECT_NEAR(AngleBetween(yaw90, -yaw90), 0.0f, 1e-3f);
  EXPECT_NEAR(AngleBetween(id, EulerToQuat({0, 0.01f, 0})), 0.01f, 1e-4f);  // acos(dot) gives 0
  EXPECT_NEAR(AngleBetween(id, EulerToQuat({0, 270, 0})), 90.0f, 1e-3f);

  EXPECT_TRUE(SameRotation(RotateTowards(id, yaw90, 30.0f), EulerToQuat({0, 30, 0})));
  // Compared exactly: a step larger than what is left must return the target itself, and a zero or
  // negative one the start, without moving away from the target.
  EXPECT_EQ(RotateTowards(id, yaw90, 200.0f), yaw90);  // reaches without overshoot
  EXPECT_EQ(RotateTowards(id, yaw90, 0.0f), id);
  EXPECT_EQ(RotateTowards(id, yaw90, -10.0f), id);
}

TEST(Math, ScalarLerpsClampAndHitEndpointsExactly) {
  struct Case {
    float a, b, t, clamped, unclamped;
  };
  const Case cases[] = {
      {0, 10, 0.5f, 5, 5},         {0, 10, -1, 0, -10},         {0, 10, 2, 10, 20},
      {0.1f, 0.3f, 1, 0.3f, 0.3f}, {0.1f, 0.3f, 0, 0.1f, 0.1f}, {5, -5, 0.25f, 2.5f, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " -> " << c.b << " at " << c.t);
    EXPECT_FLOAT_EQ(Lerp(c.a, c.b, c.t), c.clamped);
    EXPECT_FLOAT_EQ(LerpUnclamped(c.a, c.b, c.t), c.unclamped);
    EXPECT_TRUE(VecNear(Lerp(Vec3(c.a), Vec3(c.b), c.t), Vec3(c.clamped)));
    EXPECT_TRUE(VecNear(LerpUnclamped(Vec3(c.a), Vec3(c.b), c.t), Vec3(c.unclamped)));
  }
  // The table's float comparison forgives a few units in the last place. Here the end must be
  // exact, which a + (b - a) * t need not deliver at t = 1.
  EXPECT_EQ(Lerp(0.1f, 0.3f, 1.0f), 0.3f);
  EXPECT_EQ(Clamp01(-0.5f), 0.0f);
  EXPECT_EQ(Clamp01(1.5f), 1.0f);
  EXPECT_EQ(Clamp(7.0f, -2.0f, 3.0f), 3.0f);
  EXPECT_EQ(Clamp(-7.0f, -2.0f, 3.0f), -2.0f);
}

TEST(Math, MoveTowardsLandsOnTarget) {
  struct Case {
    float current, target, maxDelta, want;
  };
  // From 9.5 a step of 1 would pass 10, so the result is 10 and not 10.5.
  const Case cases[] = {
      {0, 10, 3, 3}, {10, 0, 3, 7}, {0, 10, 20, 10}, {9.5f, 10, 1, 10}, {5, 5, 1, 5}, {5, 5, 0, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MoveTowards(c.current, c.target, c.maxDelta), c.want)
        << c.current << " -> " << c.target << " by " << c.maxDelta;
}

TEST(Math, ApproximatelyIsRelativeForLargeValues) {
  struct Case {
    float a, b;
    bool want;
  };
  // Near zero an absolute margin is needed: 0 and 1e-6 match, 0 and 1e-4 do not. For large values
  // the margin grows, so at 1e6 a gap of 0.5 passes and a gap of 2 fails.
  const Case cases[] = {
      {1, 1 + 1e-6f, true},      {0, 1e-6f, true},        {0, 1e-4f, false}, {-1e-6f, 1e-6f, true},
      {1e6f, 1e6f + 0.5f, true}, {1e6f, 1e6f + 2, false}, {1, -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Approximately(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(Math, AngleWrapping) {
  struct Case {
    float a, b, delta;
  };
  // The result lies above -180 and up to 180, so a half turn gives +180 in either direction. From
  // 350 to 10 the raw difference is -340, and adding 360 gives 20.
  const Case deltas[] = {
      {0, 90, 90},    {0, 270, -90}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180},
      {0, -180, 180}, {0, 540, 180}, {720, 0, 0},   {-45, 45, 90},  {179, -179, 2},
  };
  for (const Case& c : deltas)
    EXPECT_NEAR(DeltaAngle(c.a, c.b), c.delta, 1e-4f) << c.a << " -> " << c.b;

  struct WrapCase {
    float t, length, repeat, pingPong;
  };
  // PingPong repeats over twice the length. For t = -0.5 and length 2, Repeat wraps to 1.5, while
  // PingPong wraps over 4 to 3.5 and mirrors that to 4 - 3.5 = 0.5. A length of 0 yields 0 for
  // both.
  const WrapCase wraps[] = {
      {0, 2, 0, 0},          {1, 2, 1, 1},           {2, 2, 0, 2},  {3, 2, 1, 1}, {4, 2, 0, 0},
      {5.5f, 2, 1.5f, 1.5f}, {-0.5f, 2, 1.5f, 0.5f}, {-1, 2, 1, 1}, {1, 0, 0, 0},
  };
  for (const WrapCase& c : wraps) {
    EXPECT_NEAR(Repeat(c.t, c.length), c.repeat, 1e-6f) << c.t << " over " << c.length;
    EXPECT_NEAR(PingPong(c.t, c.length), c.pingPong, 1e-6f) << c.t << " over " << c.length;
  }
  const float tiny = Repeat(-1e-9f, 360.0f);  // -tiny + 360 rounds to 360
  EXPECT_TRUE(tiny >= 0.0f && tiny < 360.0f) << tiny;
}

TEST(Math, TrsScalesThenRotatesThenMoves) {
  // The point (1, 0, 0) is scaled to (2, 0, 0), turned by the yaw to (0, 0, -2) and moved to (1,
  // 2, 1). With w = 0 the move drops out.
  const Mat4 m = TRS({1, 2, 3}, EulerToQuat({0, 90, 0}), {2, 2, 2});
  EXPECT_TRUE(VecNear(Vec3(m * Vec4(1, 0, 0, 1)), {1, 2, 1}));
  EXPECT_TRUE(VecNear(Vec3(m * Vec4(0, 0, 1, 1)), {3, 2, 3}));
  EXPECT_TRUE(VecNear(Vec3(m * Vec4(0, 0, 1, 0)), {2, 0, 0}));  // directions ignore position
}

TEST(Math, ColorDefaultsToWhite) {
  EXPECT_EQ(Color{}, (Color{1, 1, 1, 1}));
  EXPECT_FALSE(Color{} == (Color{1, 1, 1, 0.5f}));
}

}  // namespace
}  // namespace eng
