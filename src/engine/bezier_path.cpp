/*
 * Turns anchor points into cubic segments and a table of running arc length, then answers queries
 * by distance. Rebuild derives both tables from the points in local space, so moving the object
 * needs no rebuild. A position or direction query makes sure the tables exist, has LocalDistance
 * apply the end rule and remove the scale, has Locate find the segment and parameter, then
 * evaluates the cubic and applies the object's current matrix.
 */
#include "engine/bezier_path.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/transform.h"

namespace eng {

namespace {

// Zero stands for "no direction"; callers test for it with an exact comparison, so short vectors
// must give exactly zero.
Vec3 UnitOrZero(Vec3 v) {
  const float len = glm::length(v);
  return len > 1e-6f ? v / len : Vec3(0.f);
}

Vec3 CubicPoint(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  const float u = 1.f - t;
  return (u * u * u) * p0 + (3.f * u * u * t) * p1 + (3.f * u * t * t) * p2 + (t * t * t) * p3;
}

Vec3 CubicTangent(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  const float u = 1.f - t;
  return (3.f * u * u) * (p1 - p0) + (6.f * u * t) * (p2 - p1) + (3.f * t * t) * (p3 - p2);
}

// The linear part of a local-to-world matrix.
glm::mat3 Linear(const Mat4& m) {
  return glm::mat3(m);
}

}  // namespace

void BezierPath::SetPoints(std::vector<Vec3> points, bool closed) {
  points_ = std::move(points);
  closed_ = closed;
  Rebuild();
}

void BezierPath::EnsureBuilt() const {
  if (!built_) Rebuild();
}

void BezierPath::Rebuild() const {
  // Set even when there are too few points, so that an empty result is not rebuilt on every query.
  built_ = true;
  segments_.clear();
  samples_.clear();
  const int n = static_cast<int>(points_.size());
  if (n < 2) return;
  const int segmentCount = closed_ ? n : n - 1;
  // Wraps both ways for closed paths: with four anchors, -1 gives the last one (3) and 4 gives the
  // first.
  auto point = [&](int i) { return points_[static_cast<size_t>((i % n + n) % n)]; };

  // Tangent at each anchor: the bisector of the directions to and from its neighbours.
  std::vector<Vec3> tangents(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const bool hasPrev = closed_ || i > 0;
    const bool hasNext = closed_ || i < n - 1;
    const Vec3 in = hasPrev ? UnitOrZero(point(i) - point(i - 1)) : Vec3(0.f);
    const Vec3 out = hasNext ? UnitOrZero(point(i + 1) - point(i)) : Vec3(0.f);
    // Both directions are unit length, so a distant neighbour pulls no harder than a near one: in
    // (1,0,0) and out (0,1,0) give about (0.71,0.71,0).
    Vec3 t = UnitOrZero(in + out);
    if (t == Vec3(0.f)) t = out != Vec3(0.f) ? out : in;  // a hairpin leaves along `out`
    tangents[static_cast<size_t>(i)] = t;
  }

  segments_.reserve(static_cast<size_t>(segmentCount));
  for (int i = 0; i < segmentCount; ++i) {
    const Vec3 a = point(i);
    const Vec3 b = point(i + 1);
    // On a straight run from 0 to 3 the handles land on 1 and 2, which makes the cubic linear in
    // its parameter.
    const float reach = glm::length(b - a) / 3.f;
    const Vec3 ta = tangents[static_cast<size_t>(i)];
    const Vec3 tb = tangents[static_cast<size_t>((i + 1) % n)];
    segments_.push_back(Segment{a, a + ta * reach, b - tb * reach, b});
  }

  samples_.reserve(static_cast<size_t>(segmentCount * kSamplesPerSegment + 1));
  float distance = 0.f;
  Vec3 last = segments_.front().p0;
  samples_.push_back(Sample{0.f, 0.f});
  for (int s = 0; s < segmentCount; ++s) {
    const Segment& g = segments_[static_cast<size_t>(s)];
    for (int k = 1; k <= kSamplesPerSegment; ++k) {
      // Starting at k = 1 avoids a duplicate at each joint: the last sample of segment 0 has the
      // value 1.0, which is also the start of segment 1.
      const float t = static_cast<float>(k) / kSamplesPerSegment;
      const Vec3 p = CubicPoint(g.p0, g.p1, g.p2, g.p3, t);
      distance += glm::length(p - last);
      last = p;
      samples_.push_back(Sample{static_cast<float>(s) + t, distance});
    }
  }
}

// A scale of (2,2,2) has determinant 8 and gives 2. The absolute value keeps lengths positive
// under a mirrored scale.
float BezierPath::WorldScale(const Mat4& localToWorld) {
  // The cube root of the volume scale: the scale itself when it is uniform.
  return std::cbrt(std::fabs(glm::determinant(Linear(localToWorld))));
}

float BezierPath::Length() const {
  EnsureBuilt();
  if (samples_.empty()) return 0.f;
  return samples_.back().distance * WorldScale(transform().LocalToWorldMatrix());
}

// Needs a non-empty sample table; callers return early when there are no segments.
float BezierPath::LocalDistance(float distance, EndOfPathInstruction rule, float scale,
                                bool* backwards) const {
  *backwards = false;
  const float localLength = samples_.back().distance;
  const float length = localLength * scale;
  // Written as a negation to catch NaN too. Past this line the scale cannot be zero, so the
  // division at the end is sound.
  if (!(length > 0.f)) return 0.f;
  float d = 0.f;
  switch (rule) {
    case EndOfPathInstruction::Loop:
      d = Repeat(distance, length);
      break;
    case EndOfPathInstruction::Reverse: {
      // One period is there and back. With length 10, distance 13 leaves m = 13 and gives 7
      // running backwards.
      const float m = Repeat(distance, 2.f * length);
      *backwards = m > length;
      d = *backwards ? 2.f * length - m : m;
      break;
    }
    case EndOfPathInstruction::Stop:
      d = Clamp(distance, 0.f, length);
      break;
  }
  return Clamp(d / scale, 0.f, localLength);
}

// The search finds the first sample strictly beyond the distance, so runs of equal distance, as
// between coinciding anchors, are skipped. A distance equal to the full length finds none and
// gives the end of the last segment.
void BezierPath::Locate(float localDistance, int* segment, float* t) const {
  const int last = static_cast<int>(segments_.size()) - 1;
  // The first sample past the distance, and the one before it.
  auto hi = std::upper_bound(samples_.begin(), samples_.end(), localDistance,
                             [](float d, const Sample& s) { return d < s.distance; });
  if (hi == samples_.end() || hi == samples_.begin()) {
    *segment = hi == samples_.end() ? last : 0;
    *t = hi == samples_.end() ? 1.f : 0.f;
    return;
  }
  const Sample& a = *(hi - 1);
  const float span = hi->distance - a.distance;
  const float k = span > 0.f ? (localDistance - a.distance) / span : 0.f;
  const float param = a.segment + (hi->segment - a.segment) * k;
  // The minimum keeps the index valid if interpolation rounds up to the segment count.
  const int s = std::min(static_cast<int>(std::floor(param)), last);
  const float ta = a.segment - static_cast<float>(s);
  const float tb = hi->segment - static_cast<float>(s);
  float u = Clamp(param - static_cast<float>(s), ta, tb);
  // The parameter does not grow in step with the distance inside an interval; one Newton
  // step on the distance from the sample keeps equal steps of distance equal along the
  // curve.
  const Segment& g = segments_[static_cast<size_t>(s)];
  // The chord from the sample to the guess approximates the length covered so far. If 0.30 is
  // needed, 0.28 is covered and the speed is 4, the parameter moves on by 0.005, clamped to stay
  // between the two samples.
  const float along =
      glm::length(CubicPoint(g.p0, g.p1, g.p2, g.p3, u) - CubicPoint(g.p0, g.p1, g.p2, g.p3, ta));
  const float speed = glm::length(CubicTangent(g.p0, g.p1, g.p2, g.p3, u));
  if (speed > 1e-6f) u = Clamp(u + (localDistance - a.distance - along) / speed, ta, tb);
  *segment = s;
  *t = Clamp01(u);
}

Vec3 BezierPath::PointAtDistance(float distance, EndOfPathInstruction rule) const {
  EnsureBuilt();
  const Transform& tr = transform();
  if (segments_.empty()) {
    return points_.empty() ? tr.position() : tr.TransformPoint(points_.front());
  }
  const Mat4 m = tr.LocalToWorldMatrix();
  bool backwards;
  const float local = LocalDistance(distance, rule, WorldScale(m), &backwards);
  int s;
  float t;
  Locate(local, &s, &t);
  const Segment& g = segments_[static_cast<size_t>(s)];
  return Vec3(m * Vec4(CubicPoint(g.p0, g.p1, g.p2, g.p3, t), 1.f));
}

Vec3 BezierPath::DirectionAtDistance(float distance, EndOfPathInstruction rule) const {
  EnsureBuilt();
  const Transform& tr = transform();
  if (segments_.empty()) return tr.forward();
  const Mat4 m = tr.LocalToWorldMatrix();
  bool backwards;
  const float local = LocalDistance(distance, rule, WorldScale(m), &backwards);
  int s;
  float t;
  Locate(local, &s, &t);
  const Segment& g = segments_[static_cast<size_t>(s)];
  Vec3 tangent = CubicTangent(g.p0, g.p1, g.p2, g.p3, t);
  if (glm::dot(tangent, tangent) < 1e-12f) tangent = g.p3 - g.p0;  // handles on the anchors
  // Only the linear part applies to a direction; the object's translation must not enter.
  Vec3 world = UnitOrZero(Linear(m) * tangent);
  if (world == Vec3(0.f)) return tr.forward();
  return backwards ? -world : world;
}

// The direction flips at the turning point of a Reverse path, so this rotation turns round there
// in one step, without easing.
Quat BezierPath::RotationAtDistance(float distance, EndOfPathInstruction rule) const {
  return LookRotation(DirectionAtDistance(distance, rule), kVec3Up);
}

}  // namespace eng
