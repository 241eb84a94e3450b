// A smooth path through designer-placed points, sampled by distance travelled along it:
// what the rig rides and anything else that follows a laid-out route.
//
// The designer places anchor points (in the object's local space); the path is a chain of
// cubic Bezier segments through them, one per pair of neighbours (plus one from the last
// back to the first when `closed`). Handles are automatic: at each anchor the tangent
// bisects the directions to its neighbours, and each handle reaches a third of its
// segment's chord along it, so the path passes through every anchor without kinks, and
// collinear anchors give a straight path at constant speed. An open path's end tangents
// point at the neighbouring anchor.
//
// Distances are world units along the path: the local arc length times the object's scale
// (meant to be uniform; an unevenly scaled path measures by the geometric mean). Results are
// world space, following the object's current transform. An arc-length table is built when
// the points change (at creation and in SetPoints), so queries are a binary search and one
// cubic, and allocate nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace eng {

// What a distance past the ends means. Stored in scene files as an integer.
enum class EndOfPathInstruction : uint8_t {
  Loop,     // wraps modulo the length: past the end starts again from the start
  Reverse,  // ping-pongs: past the end runs back towards the start, and so on
  Stop,     // clamps: holds the start before 0 and the end point past the length
};

class BezierPath : public Component {
  BR_COMPONENT(BezierPath)
 public:
  static void DescribeFields(Fields<BezierPath>& f) {
    f.Add<&BezierPath::points_>("points").Add<&BezierPath::closed_>("closed");
  }

  const std::vector<Vec3>& points() const { return points_; }
  bool closed() const { return closed_; }
  // Replaces the anchors (local space) and rebuilds the table.
  void SetPoints(std::vector<Vec3> points, bool closed);

  // World length; 0 with fewer than two anchors.
  float Length() const;
  // World position at `distance` along the path. With fewer than two anchors: the only
  // anchor, or the object's origin.
  Vec3 PointAtDistance(float distance,
                       EndOfPathInstruction rule = EndOfPathInstruction::Loop) const;
  // Unit world direction of travel at `distance`: the tangent, reversed on the way back of
  // a Reverse ping-pong. Without a usable tangent, the object's forward.
  Vec3 DirectionAtDistance(float distance,
                           EndOfPathInstruction rule = EndOfPathInstruction::Loop) const;
  // Facing the direction of travel, with world up.
  Quat RotationAtDistance(float distance,
                          EndOfPathInstruction rule = EndOfPathInstruction::Loop) const;

 protected:
  void OnCreate() override { Rebuild(); }

 private:
  struct Segment {
    Vec3 p0, p1, p2, p3;
  };
  struct Sample {
    float segment;   // segment index + parameter, e.g. 2.25
    float distance;  // local arc length from the start
  };
  static constexpr int kSamplesPerSegment = 32;

  void Rebuild() const;
  void EnsureBuilt() const;
  // Local arc length for a world distance under `rule`, and whether travel runs backwards.
  float LocalDistance(float distance, EndOfPathInstruction rule, float scale,
                      bool* backwards) const;
  // Segment index and parameter at a local arc length.
  void Locate(float localDistance, int* segment, float* t) const;
  static float WorldScale(const Mat4& localToWorld);

  std::vector<Vec3> points_;
  bool closed_ = false;

  // Derived from the fields; rebuilt when they change.
  mutable std::vector<Segment> segments_;
  mutable std::vector<Sample> samples_;
  mutable bool built_ = false;
};

}  // namespace eng
