// The engine's math vocabulary: glm types under engine names plus the conventions every
// system shares, so that no caller converts angles, handedness or rotation order by hand.
//
// Space is left-handed with y up: +x right, +y up, +z forward. A camera facing +z sees +x
// on its right. A positive angle about an axis turns clockwise when seen from the positive
// end of that axis looking back at the origin (left-hand rule: thumb along the axis, the
// fingers curl the positive way). So a positive yaw (about y) turns forward towards right,
// a positive pitch (about x) tips the nose down, a positive roll (about z) turns right
// towards up.
//
// glm's rotation formulas are used unchanged: the matrices are the same numbers in either
// handedness, only the picture of the axes differs, which is why nothing here negates
// angles.
//
// Euler angles are in degrees, (x, y, z) = (pitch, yaw, roll), applied z first, then x,
// then y: q = qy * qx * qz. Rotations act on vectors as q * v. All functions are pure and
// never allocate.
#pragma once

#include <climits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA in [0, 1]; white by default so that an untouched tint changes nothing.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

inline constexpr Vec3 kVec3Forward{0, 0, 1};
inline constexpr Vec3 kVec3Up{0, 1, 0};
inline constexpr Vec3 kVec3Right{1, 0, 0};
inline constexpr Vec3 kVec3Zero{0, 0, 0};
inline constexpr Vec3 kVec3One{1, 1, 1};
inline constexpr Quat kQuatIdentity{1, 0, 0, 0};  // (w, x, y, z)

// --- Rotations ----------------------------------------------------------------------------

// Degrees (pitch, yaw, roll) to a unit quaternion, qy * qx * qz.
Quat EulerToQuat(Vec3 degrees);

// Inverse of EulerToQuat; every angle in [0, 360). Pitch is read in [-90, 90] (wrapped), so
// (120, 0, 0) reads back as the same rotation (60, 180, 180). At a pitch of +-90 yaw and roll
// turn about the same axis; roll then reads 0 and yaw carries the whole turn, so reading,
// rebuilding and reading again gives the same angles.
Vec3 QuatToEuler(Quat q);

// Rotation whose +z points along `forward` and whose +y is as close to `up` as possible.
// A zero forward gives identity. When forward is parallel to up (or up is zero) the
// shortest turn from +z onto forward is used instead, never NaN.
Quat LookRotation(Vec3 forward, Vec3 up = kVec3Up);

// Images of the local axes: q * +z, q * +y, q * +x.
Vec3 Forward(Quat q);
Vec3 Up(Quat q);
Vec3 Right(Quat q);

// Normalised linear blend on the shorter arc (q and -q are the same rotation); t clamped
// to [0, 1]. Cheap and good enough for small steps.
Quat Nlerp(Quat a, Quat b, float t);
// Constant-speed blend on the shorter arc; t clamped to [0, 1].
Quat Slerp(Quat a, Quat b, float t);

// Angle in degrees, [0, 180], of the rotation taking a to b. Accurate for tiny angles.
float AngleBetween(Quat a, Quat b);
// Turns `from` towards `to` by at most maxDegrees; never overshoots, and a non-positive
// step returns `from`.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);

// Translation * rotation * scale: scales first, then rotates, then moves.
Mat4 TRS(Vec3 pos, Quat rot, Vec3 scale);

// --- Scalars ------------------------------------------------------------------------------

// a + b held within the int range: saved counters stop at their limit instead of wrapping.
inline int SaturatingAdd(int a, int b) {
  int sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT_MAX : INT_MIN;
}

inline float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
inline float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}

// Written as a*(1-t) + b*t so that t = 0 and t = 1 give a and b exactly.
inline float LerpUnclamped(float a, float b, float t) {
  return a * (1.0f - t) + b * t;
}
inline Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) {
  return a * (1.0f - t) + b * t;
}
inline float Lerp(float a, float b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}

// Steps from current towards target by at most maxDelta (>= 0), landing exactly on target
// instead of overshooting it.
float MoveTowards(float current, float target, float maxDelta);

// Equal within max(1e-6 * max(|a|, |b|), 1e-5): relative for large values, absolute near 0.
bool Approximately(float a, float b);

// t wrapped into [0, length); length must be positive (0 is returned otherwise).
float Repeat(float t, float length);
// t bouncing between 0 and length: 0 at t = 0, length at t = length, 0 again at 2 * length.
float PingPong(float t, float length);
// Shortest signed turn in degrees from angle a to angle b, in (-180, 180].
float DeltaAngle(float a, float b);

}  // namespace eng
