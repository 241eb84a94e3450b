// The path follower on a real path at 60 fps: distance by speed and frame time, the point
// for that distance under each end rule, standing still at speed 0.
#include "runner/path_follower.h"

#include <gtest/gtest.h>

#include "engine/bezier_path.h"
#include "game/fixture.h"
#include "rig_fixture.h"

namespace {

using eng::EndOfPathInstruction;
using rig_test::ExpectNear;
using rig_test::kDt;

class PathFollowing : public spine_test::SpineTest {
 protected:
  PathFollowing() {
    // Straight, 10 units long, so distance and position read the same.
    path = &LiveObject("Path").AddComponent<eng::BezierPath>();
    path->SetPoints({{0, 0, 0}, {0, 0, 10}}, false);
    follower = &LiveObject("Rider").AddComponent<PathFollower>();
  }
  eng::Vec3 Position() const { return follower->transform().position(); }

  eng::BezierPath* path = nullptr;
  PathFollower* follower = nullptr;
};

TEST_F(PathFollowing, AdvancesBySpeedTimesFrameTimeAndStandsStillAtZero) {
  const float speeds[] = {0.f, 5.f, 30.f};
  for (float speed : speeds) {
    SCOPED_TRACE(speed);
    follower->Follow(path, 1.f, EndOfPathInstruction::Stop);
    follower->SetSpeed(speed);
    for (int frame = 1; frame <= 12; ++frame) {
      RunFrames(1);
      const float expected = 1.f + speed * kDt * static_cast<float>(frame);
      ASSERT_NEAR(follower->DistanceTravelled(), expected, 1e-4f);
      ExpectNear(Position(), path->PointAtDistance(expected, EndOfPathInstruction::Stop));
    }
  }
}

TEST_F(PathFollowing, PastTheEndLoopWrapsReverseRunsBackAndStopHoldsTheEndPoint) {
  struct Case {
    EndOfPathInstruction rule;
    float expectedZ;  // after riding from 9 to 12 on a path of length 10
  };
  const Case cases[] = {
      {EndOfPathInstruction::Loop, 2.f},
      {EndOfPathInstruction::Reverse, 8.f},
      {EndOfPathInstruction::Stop, 10.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rule));
    follower->Follow(path, 9.f, c.rule);
    follower->SetSpeed(1.f / kDt);  // one unit per frame
    RunFrames(3);
    EXPECT_NEAR(follower->DistanceTravelled(), 12.f, 1e-3f);  // the distance keeps growing
    ExpectNear(Position(), {0, 0, c.expectedZ}, 1e-3f);
  }
}

// The binding puts the rig on its start before physics looks; without a path the rider
// stands where it is and counts no distance.
TEST_F(PathFollowing, FollowPlacesAtOnceAndWithoutAPathNothingMoves) {
  follower->transform().SetPosition({5, 5, 5});
  follower->Follow(path, 4.f, EndOfPathInstruction::Stop);
  ExpectNear(Position(), {0, 0, 4});

  follower->Follow(nullptr, 0.f, EndOfPathInstruction::Stop);
  follower->SetSpeed(20.f);
  RunFrames(5);
  ExpectNear(Position(), {0, 0, 4});
  EXPECT_EQ(follower->DistanceTravelled(), 0.f);
}

// The path is asked every frame: a path moved by anything else carries the rider along.
TEST_F(PathFollowing, AMovedPathShowsAtTheNextFrame) {
  follower->Follow(path, 2.f, EndOfPathInstruction::Stop);
  follower->SetSpeed(0.f);
  path->transform().SetPosition({3, 1, 0});
  RunFrames(1);
  ExpectNear(Position(), {3, 1, 2});
}

}  // namespace
