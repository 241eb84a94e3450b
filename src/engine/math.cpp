#include "engine/math.h"

#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

namespace eng {

namespace {

// Below this cosine of pitch, yaw and roll can no longer be told apart. A pitch of exactly
// +-90 degrees in float lands well inside it; snapping pitch to the pole costs at most
// 1e-5 rad (0.0006 degrees) of the rotation.
constexpr double kGimbalCos = 1e-5;
constexpr double kPi = std::numbers::pi;

float WrapDegrees(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  const float f = static_cast<float>(a);
  // A tiny negative angle rounds up to 360 in float; that is 0.
  return f >= 360.0f ? 0.0f : f;
}

}  // namespace

Quat EulerToQuat(Vec3 degrees) {
  const Vec3 r = glm::radians(degrees);
  const Quat qx = glm::angleAxis(r.x, kVec3Right);
  const Quat qy = glm::angleAxis(r.y, kVec3Up);
  const Quat qz = glm::angleAxis(r.z, kVec3Forward);
  return qy * qx * qz;
}

Vec3 QuatToEuler(Quat q) {
  // Work in double on the rotation matrix: a float quaternion is still an exact rotation,
  // so the decomposition stays accurate right up to the gimbal threshold.
  double w = q.w, x = q.x, y = q.y, z = q.z;
  const double n = std::sqrt(w * w + x * x + y * y + z * z);
  if (!(n > 0)) return Vec3(0);
  w /= n, x /= n, y /= n, z /= n;
  // Columns are the images of +x (r), +y (u) and +z (f).
  const double rx = 1 - 2 * (y * y + z * z), ry = 2 * (x * y + w * z), rz = 2 * (x * z - w * y);
  const double uy = 1 - 2 * (x * x + z * z);
  const double fx = 2 * (x * z + w * y), fy = 2 * (y * z - w * x), fz = 1 - 2 * (x * x + y * y);

  // With R = Ry Rx Rz: f = (cos p sin y, -sin p, cos p cos y), r.y = sin r cos p and
  // u.y = cos r cos p.
  const double cosPitch = std::hypot(ry, uy);
  double pitch, yaw, roll;
  if (cosPitch > kGimbalCos) {
    pitch = std::atan2(-fy, cosPitch);
    yaw = std::atan2(fx, fz);
    roll = std::atan2(ry, uy);
  } else {
    // At pitch +-90 the right axis is (cos a, 0, -sin a) with a = yaw -+ roll: give it all
    // to yaw so that the readback is unique.
    pitch = fy < 0 ? kPi / 2 : -kPi / 2;
    yaw = std::atan2(-rz, rx);
    roll = 0;
  }
  constexpr double kToDeg = 180.0 / kPi;
  return Vec3(WrapDegrees(pitch * kToDeg), WrapDegrees(yaw * kToDeg), WrapDegrees(roll * kToDeg));
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  const float len = glm::length(forward);
  if (!(len > 1e-6f)) return kQuatIdentity;
  const Vec3 f = forward / len;
  Vec3 right = glm::cross(up, f);
  const float rightLen = glm::length(right);
  if (!(rightLen > 1e-6f * glm::length(up))) {
    // No usable up: take the shortest turn from +z onto f (half-angle construction).
    if (f.z < -0.999999f) return Quat(0, 0, 1, 0);  // half turn about y keeps +y up
    const Vec3 axis = glm::cross(kVec3Forward, f);
    return glm::normalize(Quat(1.0f + f.z, axis.x, axis.y, axis.z));
  }
  right /= rightLen;
  const Vec3 u = glm::cross(f, right);
  return glm::normalize(glm::quat_cast(glm::mat3(right, u, f)));
}

Vec3 Forward(Quat q) {
  return q * kVec3Forward;
}
Vec3 Up(Quat q) {
  return q * kVec3Up;
}
Vec3 Right(Quat q) {
  return q * kVec3Right;
}

Quat Nlerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(a * (1.0f - t) + b * t);
}

Quat Slerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  float c = glm::dot(a, b);
  if (c < 0) {
    b = -b;
    c = -c;
  }
  // Nearly equal: sin(theta) is too small to divide by, and the chord is the arc anyway.
  if (c > 0.9995f) return glm::normalize(a * (1.0f - t) + b * t);
  const float theta = std::acos(c);
  const float s = std::sin(theta);
  return glm::normalize(a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s));
}

float AngleBetween(Quat a, Quat b) {
  // atan2 of the half-angle's sine and cosine, unlike acos(dot), keeps tiny angles exact.
  const Quat d = glm::conjugate(a) * b;
  const float s = glm::length(Vec3(d.x, d.y, d.z));
  return glm::degrees(2.0f * std::atan2(s, std::fabs(d.w)));
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
  if (!(maxDegrees > 0)) return from;
  const float angle = AngleBetween(from, to);
  if (angle <= maxDegrees) return to;
  return Slerp(from, to, maxDegrees / angle);
}

Mat4 TRS(Vec3 pos, Quat rot, Vec3 scale) {
  return glm::translate(Mat4(1.0f), pos) * glm::mat4_cast(rot) * glm::scale(Mat4(1.0f), scale);
}

float MoveTowards(float current, float target, float maxDelta) {
  const float d = target - current;
  if (std::fabs(d) <= maxDelta) return target;
  return d > 0 ? current + maxDelta : current - maxDelta;
}

bool Approximately(float a, float b) {
  const float scale = std::fmax(std::fabs(a), std::fabs(b));
  return std::fabs(b - a) < std::fmax(1e-6f * scale, 1e-5f);
}

float Repeat(float t, float length) {
  if (!(length > 0)) return 0;
  float r = std::fmod(t, length);
  if (r < 0) r += length;
  return r >= length ? 0.0f : r;  // -tiny + length rounds to length
}

float PingPong(float t, float length) {
  if (!(length > 0)) return 0;
  return length - std::fabs(Repeat(t, 2.0f * length) - length);
}

float DeltaAngle(float a, float b) {
  const float d = Repeat(b - a, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}

}  // namespace eng
