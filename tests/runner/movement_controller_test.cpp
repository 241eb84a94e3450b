// The movement controller on the rig, riding a real path at 60 fps: when speed tweens read
// their start and who wins while they overlap, and the look-then-move sequence frame by frame.
#include "runner/movement_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/math.h"
#include "rig_fixture.h"

namespace {

using rig_test::ExpectNear;
using rig_test::kDt;

class Movement : public rig_test::RigTest {
 protected:
  Movement() {
    BuildRig();
    rig.player->BindToLevel(&StraightRoad());
    Step();  // the creation's Stop(0) is done
  }
  float Angle(const eng::Vec3& direction) const {
    return eng::AngleBetween(rig.object->transform().rotation(), eng::LookRotation(direction));
  }
};

TEST_F(Movement, StopZeroIsExactlyZeroAtTheFirstTweenUpdateNotInTheCall) {
  struct Case {
    const char* name;
    eng::AnimationCurve curve;
  };
  const Case cases[] = {
      {"no keys (default ease)", {}},
      {"linear", eng::AnimationCurve::Linear(0, 0, 1, 1)},
      {"ending at a half", eng::AnimationCurve::Linear(0, 0, 2, 0.5f)},
      {"flat at zero", eng::AnimationCurve::Constant(0, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.movement->curve = c.curve;
    rig.follower->SetSpeed(12.f);
    rig.movement->Stop(0.f);
    EXPECT_EQ(rig.speed(), 12.f);
    const float before = rig.follower->DistanceTravelled();
    Step();
    EXPECT_EQ(rig.speed(), 0.f);
    // The follower moved before the tween update of that frame, and never again.
    EXPECT_NEAR(rig.follower->DistanceTravelled(), before + 12.f * kDt, 1e-4f);
    Step(3);
    EXPECT_NEAR(rig.follower->DistanceTravelled(), before + 12.f * kDt, 1e-4f);
  }
}

// An acceleration made while a stop still runs: the newer tween's value stands in every
// frame, even in the one where the stop writes its final 0. Its start is the speed the stop
// wrote earlier in the same update, not the speed at the call.
TEST_F(Movement, AccelerateOverAnOlderStopWinsEveryFrame) {
  rig.follower->SetSpeed(30.f);
  rig.movement->Stop(1.f);
  Step(10);
  rig.movement->Accelerate(2.f);  // to _slowSpeed, 20
  const float start = 30.f * (1.f - 11.f * kDt);
  for (int j = 1; j <= 130; ++j) {
    Step();
    const float expected = start + (20.f - start) * std::min(1.f, j * kDt / 2.f);
    ASSERT_NEAR(rig.speed(), expected, 1e-3f) << "frame " << j << " of the acceleration";
  }
  EXPECT_EQ(rig.speed(), 20.f);
}

// A 0.1 s stop, the turn, the completion one frame after the step that reached the target's
// direction, and only then the camera's walk and the acceleration to the given speed. A
// turn shorter than the stop makes the acceleration while the stop still runs; it wins.
TEST_F(Movement, LookAtObjectThanMoveStopsTurnsThenWalksAndAccelerates) {
  struct Case {
    float rotation;
    bool stoppedBeforeTheWalk;
  };
  const Case cases[] = {{0.5f, true}, {0.05f, false}, {0.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    rig.player->BindToLevel(&StraightRoad());
    Step();
    rig.follower->SetSpeed(12.f);
    eng::SceneObject& target = Point("Target", rig.position() + eng::Vec3(10, 0, 0));
    const eng::Vec3 aim = target.transform().position() - rig.position();

    rig.movement->LookAtObjectThanMove(&target.transform(), c.rotation, 1.f, 15.f);
    int turned = Angle(aim) < 1e-3f ? 0 : -1;  // frames after the call
    for (int frame = 1; turned < 0 && frame <= 120; ++frame) {
      Step();
      EXPECT_FALSE(Walking());
      if (Angle(aim) < 1e-3f) turned = frame;
    }
    ASSERT_GE(turned, 0);
    EXPECT_NEAR(turned * kDt, c.rotation, kDt + 1e-4f);
    if (c.stoppedBeforeTheWalk) {
      EXPECT_EQ(rig.speed(), 0.f);
    }
    EXPECT_FALSE(Walking());

    Step();  // the completion
    EXPECT_TRUE(Walking());
    float last = rig.speed();
    EXPECT_GT(last, 0.f);
    for (int frame = 0; frame < 60; ++frame) {
      Step();
      EXPECT_GE(rig.speed(), last);
      last = rig.speed();
    }
    EXPECT_EQ(rig.speed(), 15.f);
    rig.camera->Stop();
  }
}

// The whole rotation is replaced, so a target above tilts the view; the aim is taken once,
// so a target that moves during the turn is not followed.
TEST_F(Movement, ATurnAimsOnceWithPitchAndEndsOnThatRotation) {
  eng::SceneObject& target = Point("Target", rig.position() + eng::Vec3(0, 10, 10));
  const eng::Vec3 aim = target.transform().position() - rig.position();
  rig.movement->LookAtObject(&target.transform(), 0.25f);
  Step();
  target.transform().SetPosition({-50, 0, 0});
  Step(20);
  EXPECT_LT(Angle(aim), 1e-3f);
  EXPECT_NEAR(rig.forward().y, std::sqrt(0.5f), 1e-4f);
  EXPECT_EQ(rig.speed(), 0.f);  // a plain turn leaves the speed alone
}

}  // namespace
