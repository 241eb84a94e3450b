// Bezier paths sampled by distance (bezier_path.h): lengths, points at a distance on straight
// and curved paths, the end-of-path rules, directions, the object's transform and copies.
#include "engine/bezier_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace eng {
namespace {

using Rule = EndOfPathInstruction;

// Builds Bezier paths on objects in a small world and checks the length, points, directions and
// rotations they report by distance. Path() puts a BezierPath on a new object and hands it the
// anchors; the tests then sample it and compare through Gap, the distance between two points.
// Expected values come from plain geometry: straight lines, a ring, polylines. The fixture holds
// the world, so the references Path() returns are good only within the running test.
float Gap(Vec3 a, Vec3 b) {
  return glm::length(a - b);
}

class Paths : public testing::Test {
 protected:
  World world;
  // Initialised from world, so world must stay declared above it.
  Scene& scene = world.CreateScene("Main");

  Paths() { world.ActivateScene(scene); }
  BezierPath& Path(std::vector<Vec3> points, bool closed = false) {
    BezierPath& path = world.CreateObject("Path").AddComponent<BezierPath>();
    path.SetPoints(std::move(points), closed);
    return path;
  }
};

TEST_F(Paths, CollinearAnchorsMakeAStraightPathAtConstantSpeed) {
  // Unevenly spaced anchors must neither bend nor speed up along the line.
  const BezierPath& path = Path({{0, 0, 0}, {1, 0, 0}, {7, 0, 0}, {10, 0, 0}});
  EXPECT_NEAR(path.Length(), 10.f, 1e-4f);
  for (float d : {0.f, 0.5f, 1.f, 2.5f, 6.9f, 8.f, 10.f}) {
    // The line starts at the origin and runs along x, so the point at distance d has x equal to d.
    EXPECT_LT(Gap(path.PointAtDistance(d, Rule::Stop), {d, 0, 0}), 1e-4f) << d;
    EXPECT_LT(Gap(path.DirectionAtDistance(d, Rule::Stop), {1, 0, 0}), 1e-5f) << d;
  }
}

TEST_F(Paths, CurvedPathsAreSampledByArcLength) {
  // Uneven segments: equal steps of distance must give equal steps along the curve, which a
  // path sampled by its curve parameter would not.
  const BezierPath& path = Path({{0, 0, 0}, {1, 0, 0}, {1, 2, 5}, {6, 0, 5}, {6, 0, 9}});
  const float length = path.Length();
  const int steps = 400;
  const float step = length / steps;
  float walked = 0.f;
  Vec3 last = path.PointAtDistance(0.f, Rule::Stop);
  EXPECT_LT(Gap(last, {0, 0, 0}), 1e-5f);
  for (int i = 1; i <= steps; ++i) {
    const Vec3 p = path.PointAtDistance(step * static_cast<float>(i), Rule::Stop);
    const float chord = Gap(p, last);
    // A chord is never longer than its arc, so a bend makes it fall slightly short of step; with
    // 400 steps the shortfall stays within 1%.
    EXPECT_NEAR(chord, step, 0.01f * step) << "step " << i;
    walked += chord;
    last = p;
  }
  EXPECT_NEAR(walked, length, 1e-3f * length);
  EXPECT_LT(Gap(last, {6, 0, 9}), 1e-4f) << "ends on the last anchor";
  // The polyline's four sides in the order 4, 1, 5.39 and 5.39, about 15.77 in all.
  EXPECT_GT(length, 4.f + 1.f + std::sqrt(4.f + 25.f) + std::sqrt(25.f + 4.f + 0.f))
      << "a curve through the anchors is longer than their polyline";
}

TEST_F(Paths, AClosedRingPassesThroughEveryAnchorAtEqualDistances) {
  const float r = 4.f;
  const std::vector<Vec3> anchors{{r, 0, 0}, {0, 0, r}, {-r, 0, 0}, {0, 0, -r}};
  const BezierPath& path = Path(anchors, true);
  const float length = path.Length();
  // With r = 4 the square's perimeter is about 22.6 and the circle's about 25.1, which leaves a
  // narrow band for the length.
  EXPECT_GT(length, 4.f * r * std::sqrt(2.f)) << "longer than the inscribed square";
  EXPECT_LT(length, 2.f * 3.14159265f * r * 1.01f) << "about a circle";
  for (size_t k = 0; k < anchors.size(); ++k) {
    // By symmetry the four segments are equally long, so anchor k lies at k quarters of the
    // length.
    const float d = length * static_cast<float>(k) / 4.f;
    EXPECT_LT(Gap(path.PointAtDistance(d), anchors[k]), 1e-3f) << k;
    // Smooth through the anchor: the tangent there is perpendicular to the radius.
    EXPECT_NEAR(glm::dot(path.DirectionAtDistance(d), anchors[k]), 0.f, 1e-3f) << k;
  }
  EXPECT_LT(Gap(path.PointAtDistance(length), anchors[0]), 1e-3f) << "closes on itself";
}

TEST_F(Paths, EndOfPathRulesMapDistancesPastTheEnds) {
  const BezierPath& path = Path({{0, 0, 0}, {10, 0, 0}});
  struct Case {
    Rule rule;
    float distance;
    float wantX;
    float wantDirectionX;
  };
  // The path is 10 long. Loop wraps, so 12 gives 2 and -3 gives 7. Reverse goes there and back in
  // 20: 12 gives 20 - 12 = 8 heading back, 25 gives 5 heading forward again, and -3 mirrors to 3
  // heading back. Stop holds the nearer end and keeps the forward direction.
  const Case cases[] = {
      {Rule::Loop, 4, 4, 1},      {Rule::Loop, 12, 2, 1},    {Rule::Loop, 30, 0, 1},
      {Rule::Loop, -3, 7, 1},     {Rule::Reverse, 4, 4, 1},  {Rule::Reverse, 10, 10, 1},
      {Rule::Reverse, 12, 8, -1}, {Rule::Reverse, 25, 5, 1}, {Rule::Reverse, -3, 3, -1},
      {Rule::Stop, 4, 4, 1},      {Rule::Stop, 12, 10, 1},   {Rule::Stop, -1, 0, 1},
  };
  for (const Case& c : cases) {
    const std::string at =
        "rule " + std::to_string(static_cast<int>(c.rule)) + " at " + std::to_string(c.distance);
    EXPECT_LT(Gap(path.PointAtDistance(c.distance, c.rule), {c.wantX, 0, 0}), 1e-4f) << at;
    EXPECT_LT(Gap(path.DirectionAtDistance(c.distance, c.rule), {c.wantDirectionX, 0, 0}), 1e-5f)
        << at;
  }
}

TEST_F(Paths, DirectionsAreUnitTangentsAndRotationsFaceThem) {
  const BezierPath& path = Path({{0, 0, 0}, {2, 1, 3}, {-1, 4, 6}, {0, 0, 10}}, true);
  const float length = path.Length();
  const float h = 1e-3f * length;
  for (int i = 0; i < 50; ++i) {
    // The offset keeps d - h above zero, and the last sample, at 0.98 of a length of at least
    // 24.7, still leaves d + h short of the end, so the difference below never spans the join.
    const float d = length * static_cast<float>(i) / 50.f + 0.37f;
    const Vec3 dir = path.DirectionAtDistance(d);
    EXPECT_NEAR(glm::length(dir), 1.f, 1e-5f) << d;
    const Vec3 moved = glm::normalize(path.PointAtDistance(d + h) - path.PointAtDistance(d - h));
    EXPECT_GT(glm::dot(dir, moved), 0.999f) << d << ": the direction of travel";
    EXPECT_LT(Gap(Forward(path.RotationAtDistance(d)), dir), 1e-4f) << d;
    // A right vector with no y part is level, so the rotation does not lean about the direction of
    // travel.
    EXPECT_LT(std::fabs(Right(path.RotationAtDistance(d)).y), 1e-4f) << d << ": no roll";
  }
}

TEST_F(Paths, ResultsFollowTheObjectsTransform) {
  BezierPath& path = Path({{0, 0, 0}, {10, 0, 0}});
  Transform& t = path.transform();
  t.SetPosition({5, 1, 0});
  t.SetLocalEulerAngles({0, 90, 0});
  t.SetLocalScale({2, 2, 2});
  EXPECT_NEAR(path.Length(), 20.f, 1e-4f);
  // Distances are in world units: at scale 2, 10 along the path is 5 in the object's own space,
  // and the full 10 becomes 20.
  EXPECT_LT(Gap(path.PointAtDistance(10.f), t.TransformPoint({5, 0, 0})), 1e-4f);
  EXPECT_LT(Gap(path.DirectionAtDistance(10.f), t.TransformDirection({1, 0, 0})), 1e-5f);
}

TEST_F(Paths, NewPointsAndCopiesRebuildTheTable) {
  BezierPath& path = Path({{0, 0, 0}, {3, 0, 0}});
  // Asked before the points change, so a table kept from the first anchors would show as a length
  // of 3 below.
  EXPECT_NEAR(path.Length(), 3.f, 1e-5f);
  path.SetPoints({{0, 0, 0}, {0, 0, 4}, {0, 3, 4}}, false);
  const float bent = path.Length();
  // The straight sides are 4 and 3, so a curve bending through the anchors has to exceed 7.
  EXPECT_GT(bent, 7.f);
  const SceneObject& copy = world.Instantiate(path.sceneObject());
  const BezierPath& copied = *copy.GetComponent<BezierPath>();
  EXPECT_EQ(copied.points().size(), 3u);
  EXPECT_NEAR(copied.Length(), bent, 1e-5f);
  EXPECT_LT(Gap(copied.PointAtDistance(bent, Rule::Stop), {0, 3, 4}), 1e-4f);
}

TEST_F(Paths, FewerThanTwoAnchorsGiveAPointPath) {
  BezierPath& none = Path({});
  none.transform().SetPosition({1, 2, 3});
  EXPECT_EQ(none.Length(), 0.f);
  // With no anchors the object's own position stands in for the point, and its forward for the
  // direction, at whatever distance.
  EXPECT_EQ(none.PointAtDistance(5.f), Vec3(1, 2, 3));
  EXPECT_EQ(none.DirectionAtDistance(5.f), none.transform().forward());
  const BezierPath& one = Path({{4, 0, 0}});
  EXPECT_EQ(one.PointAtDistance(-2.f, Rule::Reverse), Vec3(4, 0, 0));
}

TEST_F(Paths, QueriesDoNotTouchTheHeap) {
  const BezierPath& path = Path({{0, 0, 0}, {1, 0, 0}, {1, 2, 5}, {6, 0, 5}});
  // Measured before the counter starts, so work done on a first query falls outside the count.
  float sink = path.Length();
  const test::AllocationScope heap;
  for (int i = 0; i < 1000; ++i) {
    // Reaches almost 70, far past the end of the path, so the end rules run under the counter too.
    const float d = static_cast<float>(i) * 0.07f;
    sink += path.PointAtDistance(d, Rule::Reverse).x + path.DirectionAtDistance(d).y +
            path.RotationAtDistance(d, Rule::Stop).w + path.Length();
  }
  EXPECT_EQ(heap.Count(), 0);
  EXPECT_TRUE(std::isfinite(sink));
}

}  // namespace
}  // namespace eng
