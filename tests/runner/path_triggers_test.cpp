// The five path triggers with the rig riding into them on a real path at 60 fps: what each
// does to the ride, when the camera reacts, and when the trigger goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/math.h"
#include "game/game_c.h"
#include "rig_fixture.h"
#include "runner/jump_trigger.h"
#include "runner/land_trigger.h"
#include "runner/lift_trigger.h"
#include "runner/view_change_trigger.h"
#include "runner/win_trigger.h"

namespace {

using rig_test::ExpectNear;
using rig_test::kDt;

class PathTriggers : public rig_test::RigTest {
 protected:
  PathTriggers() {
    BuildRig();
    rig.player->BindToLevel(&StraightRoad());
    Step();
    rig.follower->SetSpeed(20.f);
    rig.camera->Walk();
  }
  template <class T>
  T& Ahead(const char* name, float z = 10.f) {
    return Trigger<T>(name, {0, 0, z});
  }
  float AngleTo(const eng::Vec3& direction) const {
    return eng::AngleBetween(rig.object->transform().rotation(), eng::LookRotation(direction));
  }
};

// Without a look target the speed goes to the movement controller's _jumpSpeed, not to the
// trigger's, from the contact's own frame; the camera jumps one frame later, and the trigger
// goes at the end of that frame.
TEST_F(PathTriggers, AJumpWithoutALookTargetTweensToTheControllersJumpSpeed) {
  rig.movement->_jumpSpeed = 40.f;
  JumpTrigger& jump = Ahead<JumpTrigger>("Jump");
  jump._jumpSpeed = 70.f;
  jump._duration = 0.5f;
  eng::Ref<eng::SceneObject> object = &jump.sceneObject();
  const uint64_t contact = StepUntilContact(ContactsOf(jump));
  ASSERT_NE(contact, 0u);
  EXPECT_NEAR(rig.speed(), 20.f + 20.f * (kDt / 0.5f), 1e-3f);
  EXPECT_FALSE(CameraIn("Jump"));
  EXPECT_TRUE(object);
  Step();
  EXPECT_TRUE(CameraIn("Jump"));
  EXPECT_FALSE(object);
  Step(30);
  EXPECT_EQ(rig.speed(), 40.f);
}

// With a look target: slowed to 0 within 0.1 s, turned towards the target, then walking and
// speeding up to the trigger's _jumpSpeed; the camera jumps _rotationDiration and one frame
// after the contact.
TEST_F(PathTriggers, AJumpWithALookTargetStopsTurnsThenAcceleratesToTheTriggersSpeed) {
  rig.movement->_jumpSpeed = 40.f;
  JumpTrigger& jump = Ahead<JumpTrigger>("Jump");
  eng::SceneObject& look = Point("LookAt", {20, 0, 30});
  jump._lookAt = &look.transform();
  jump._rotationDiration = 0.5f;
  jump.JumpAccelerationDiration = 0.25f;
  jump._jumpSpeed = 70.f;
  eng::Ref<eng::SceneObject> object = &jump.sceneObject();
  const uint64_t contact = StepUntilContact(ContactsOf(jump));
  ASSERT_NE(contact, 0u);
  const eng::Vec3 aim = look.transform().position() - rig.position();

  const uint64_t cameraJump = contact + 30 + 1;  // 0.5 s of frames, then one more
  bool walked = false;
  while (Frame() < cameraJump + 20) {
    Step();
    const uint64_t frame = Frame();
    if (frame >= contact + 6 && !walked) {
      EXPECT_EQ(rig.speed(), 0.f) << "frame " << frame - contact;  // stopped within 0.1 s
    }
    walked = walked || Walking();
    EXPECT_EQ(CameraIn("Jump"), frame >= cameraJump) << "frame " << frame - contact;
    EXPECT_EQ(static_cast<bool>(object), frame < cameraJump) << "frame " << frame - contact;
  }
  EXPECT_TRUE(walked);
  EXPECT_LT(AngleTo(aim), 0.5f);  // the rig rolled a little while the stop ran
  EXPECT_EQ(rig.speed(), 70.f);
}

TEST_F(PathTriggers, ALandingStopsWithinHalfASecondAndTheCameraStopsWalking) {
  LandTrigger& land = Ahead<LandTrigger>("Land");
  eng::Ref<eng::SceneObject> object = &land.sceneObject();
  const uint64_t contact = StepUntilContact(ContactsOf(land));
  ASSERT_NE(contact, 0u);
  EXPECT_TRUE(CameraIn("Land"));
  EXPECT_FALSE(Walking());
  EXPECT_FALSE(object);  // gone at the end of the contact's frame
  EXPECT_GT(rig.speed(), 0.f);
  Step(28);  // the stop's first update was in the contact's frame
  EXPECT_GT(rig.speed(), 0.f);
  Step(2);
  EXPECT_EQ(rig.speed(), 0.f);
  const eng::Vec3 halted = rig.position();
  Step(120);
  ExpectNear(rig.position(), halted);
}

// The rig faces the point from where it stands at the tween's first update; with a
// duration that first update is the start of the turn. The speed is left alone.
TEST_F(PathTriggers, AViewChangeTurnsTheRidingRigToFaceThePoint) {
  struct Case {
    float duration;
    int framesToFace;  // after the contact's frame
  };
  const Case cases[] = {{0.f, 0}, {0.5f, 29}};
  float z = 10.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    ViewChangeTrigger& view = Ahead<ViewChangeTrigger>("ViewChange", z);
    eng::SceneObject& point = Point("Point", {10, 5, z + 10});
    view._objectLookAt = &point.transform();
    view._rotateDuration = c.duration;
    eng::Ref<eng::SceneObject> object = &view.sceneObject();
    ASSERT_NE(StepUntilContact(ContactsOf(view)), 0u);
    const eng::Vec3 aim = point.transform().position() - rig.position();
    EXPECT_FALSE(object);
    if (c.framesToFace > 0) {
      EXPECT_GT(AngleTo(aim), 1.f);
      Step(c.framesToFace);
    }
    EXPECT_LT(AngleTo(aim), 1e-3f);
    EXPECT_EQ(rig.speed(), 20.f);
    rig.object->transform().SetRotation(eng::kQuatIdentity);
    z += 30.f;
  }
}

// Each step moves the platform by min(1, 1.5 x frame time) of the way left (the first one
// inside the contact, on the physics step's 0.02 s); it never passes the goal and then
// follows it. A platform above the goal is left alone.
TEST_F(PathTriggers, ALiftApproachesTheGoalExponentiallyAndLeavesAHigherPlatformAlone) {
  struct Case {
    float start;
    bool moves;
  };
  const Case cases[] = {{-4.f, true}, {5.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    rig.player->BindToLevel(&StraightRoad());
    rig.follower->SetSpeed(20.f);
    LiftTrigger& lift = Ahead<LiftTrigger>("Lift");
    eng::SceneObject& goal = Point("Goal", {3, 2, 10});
    eng::SceneObject& platform = Point("Platform", {-3, c.start, 14});
    lift._platformIStand = &goal.transform();
    lift._platformToMove = &platform.transform();
    const auto height = [&] { return platform.transform().position().y; };
    const auto& contacts = ContactsOf(lift);
    float before = height();
    for (int i = 0; i < 120 && contacts.empty(); ++i) {
      before = height();
      Step();
    }
    ASSERT_EQ(contacts.size(), 1u);
    if (!c.moves) {
      Step(120);
      EXPECT_EQ(height(), c.start);
    } else {
      // Inside the contact's frame: one step on 0.02 s (or none yet if contact came first).
      float gap = 2.f - height();
      EXPECT_NEAR(gap, (2.f - before) * (1.f - 1.5f * 0.02f), 1e-4f);
      for (int frame = 0; frame < 240; ++frame) {
        Step();
        const float next = 2.f - height();
        ASSERT_NEAR(next, gap * (1.f - 1.5f * kDt), 1e-4f) << "frame " << frame;
        ASSERT_GE(next, 0.f);
        gap = next;
      }
      EXPECT_LT(gap, 0.02f);
      goal.transform().SetPosition({3, 3, 10});
      Step(240);
      EXPECT_NEAR(height(), 3.f, 0.01f);
    }
    EXPECT_TRUE(lift.sceneObject().activeInHierarchy());  // the lift stays
    world->Destroy(lift.sceneObject());
  }
}

TEST_F(PathTriggers, WinningEndsTheLevelWithinTheContactAndTheRigHaltsWithinASecond) {
  MainScene main = Boot();
  std::vector<bool> ends;
  bool inContact = false;
  main.game->OnLevelEnd.Subscribe([&](bool win) {
    ends.push_back(win);
    inContact = world->inPhysicsStep();
  });
  WinTrigger& win = Ahead<WinTrigger>("Win");
  eng::Ref<eng::SceneObject> object = &win.sceneObject();
  const uint64_t contact = StepUntilContact(ContactsOf(win));
  ASSERT_NE(contact, 0u);
  EXPECT_EQ(ends, std::vector<bool>{true});
  EXPECT_TRUE(inContact);
  EXPECT_FALSE(Walking());
  Step(58);
  EXPECT_GT(rig.speed(), 0.f);
  Step(2);
  EXPECT_EQ(rig.speed(), 0.f);
  EXPECT_TRUE(object);  // the finish stays
  EXPECT_EQ(ends.size(), 1u);
}

// Only a collider whose object carries a Player sets a trigger off: a cart riding through
// all five with its own capsule changes nothing, and every trigger stays.
TEST_F(PathTriggers, CollidersWithoutAPlayerAreIgnored) {
  MainScene main = Boot();
  int ends = 0;
  main.game->OnLevelEnd.Subscribe([&](bool) { ++ends; });
  rig.follower->SetSpeed(0.f);
  Step();
  rig.camera->Walk();
  eng::SceneObject& point = Point("Point", {30, 0, 0});
  eng::SceneObject& goal = Point("Goal", {0, 5, 0});
  eng::SceneObject& platform = Point("Platform", {0, -5, 0});

  std::vector<eng::Ref<eng::SceneObject>> triggers;
  JumpTrigger& jump = Ahead<JumpTrigger>("Jump", 20);
  triggers.push_back(&jump.sceneObject());
  triggers.push_back(&Ahead<LandTrigger>("Land", 30).sceneObject());
  ViewChangeTrigger& view = Ahead<ViewChangeTrigger>("View", 40);
  view._objectLookAt = &point.transform();
  triggers.push_back(&view.sceneObject());
  LiftTrigger& lift = Ahead<LiftTrigger>("Lift", 50);
  lift._platformIStand = &goal.transform();
  lift._platformToMove = &platform.transform();
  triggers.push_back(&lift.sceneObject());
  triggers.push_back(&Ahead<WinTrigger>("Win", 60).sceneObject());

  eng::SceneObject& cart = LiveObject("Cart");
  cart.AddComponent<eng::CapsuleCollider>();
  cart.AddComponent<eng::Rigidbody>().isKinematic = true;
  for (float z = 15.f; z <= 65.f; z += 0.25f) {
    cart.transform().SetPosition({0, 0, z});
    Step();
  }
  for (const auto& t : triggers) EXPECT_TRUE(t);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(rig.speed(), 0.f);
  EXPECT_TRUE(Walking());
  EXPECT_FALSE(CameraIn("Jump"));
  EXPECT_LT(AngleTo(eng::kVec3Forward), 1e-4f);
  EXPECT_EQ(platform.transform().position().y, -5.f);
}

}  // namespace
