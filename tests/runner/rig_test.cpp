// The player rig on a real path at 60 fps: what its creation does, the battle stop and the
// two ways of moving on, frame by frame, and its binding to a level's road.
#include "runner/player.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets.h"
#include "engine/math.h"
#include "rig_fixture.h"

namespace {

using GameEvents::AllEnemiesOnCurrentBattleStageDead;
using GameEvents::BattleTriggerEnteredEvent;
using rig_test::BattleTriggerStandIn;
using rig_test::ExpectNear;
using rig_test::kDt;

class PlayerRig : public rig_test::RigTest {
 protected:
  void BuildOnRoad() {
    BuildRig();
    rig.player->BindToLevel(&StraightRoad());
    Step();
  }
  float AngleTo(const eng::Vec3& direction) const {
    return eng::AngleBetween(rig.object->transform().rotation(), eng::LookRotation(direction));
  }
};

TEST_F(PlayerRig, CreationPutsThePopitTexturesTakesTheCapsuleAndStopsAtTheFirstUpdate) {
  eng::Material material;
  material.textures["_BaseMap"] = "textures/plain.png";
  BuildRig([&](Player& p) {
    p._material = &material;
    p._popitTexture = "textures/popit.png";
    p._popitShadowTexture = "textures/popit_shadow.png";
  });
  EXPECT_EQ(material.textures["_BaseMap"], "textures/popit.png");
  EXPECT_EQ(material.textures["_ShadowBaseMap"], "textures/popit_shadow.png");
  EXPECT_EQ(rig.player->CapsuleCollider(), rig.capsule);
  EXPECT_EQ(Player::Instance(), rig.player);

  EXPECT_EQ(rig.speed(), 5.f);  // the follower's default, until the first tween update
  Step();
  EXPECT_EQ(rig.speed(), 0.f);
  EXPECT_FALSE(Walking());
}

// The contact sets the speed to 0 after making the stop tween, which then runs from 0 to 0:
// no advance after the contact whatever StopDuration is. A look target turns the standing
// rig over RotationDuration; without one the view keeps its direction.
TEST_F(PlayerRig, ABattleTriggerHaltsTheRigOnTheSpot) {
  struct Case {
    float stopDuration;
    bool lookTarget;
  };
  const Case cases[] = {{0.f, false}, {0.5f, true}, {5.f, false}, {5.f, true}};
  BuildOnRoad();
  eng::SceneObject& battle = Point("Battle", {12, 0, 60});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stopDuration << (c.lookTarget ? " look" : ""));
    rig.player->BindToLevel(&StraightRoad());
    rig.follower->SetSpeed(20.f);
    rig.camera->Walk();
    auto& trigger = Trigger<BattleTriggerStandIn>("BattleTrigger", {0, 0, 10});
    trigger.objectToLook = c.lookTarget ? &battle.transform() : nullptr;
    trigger.rotationDuration = 0.5f;
    trigger.stopDuration = c.stopDuration;
    const auto& contacts = ContactsOf(trigger);
    eng::Vec3 before = rig.position();
    for (int i = 0; i < 300 && contacts.empty(); ++i) {
      before = rig.position();
      Step();
    }
    ASSERT_EQ(contacts.size(), 1u);
    ExpectNear(rig.position(), before);
    const eng::Vec3 aim = battle.transform().position() - rig.position();
    EXPECT_FALSE(Walking());
    Step(6 * 60);
    ExpectNear(rig.position(), before);
    EXPECT_EQ(rig.speed(), 0.f);
    EXPECT_LT(AngleTo(c.lookTarget ? aim : eng::kVec3Forward), 1e-3f);
    world->Destroy(trigger.sceneObject());
  }
}

// The last move-on's acceleration still runs: it writes first in each update, the stop
// starts from that value and slows the rig to 0 over StopDuration, and once the stop is over
// the acceleration writes alone again and the rig rides on at its end speed.
TEST_F(PlayerRig, ABattleStopDuringAnOlderAccelerationSlowsFromTheSpeedJustWritten) {
  BuildOnRoad();
  PostStageCleared();  // Accelerate(2) to _slowSpeed 20
  Step(30);
  const auto acceleration = [](int frame) { return 20.f * std::min(1.f, frame * kDt / 2.f); };
  ASSERT_NEAR(rig.speed(), acceleration(30), 1e-3f);

  PostBattle(nullptr, 0.f, 1.f);
  EXPECT_EQ(rig.speed(), 0.f);
  int accelerated = 30;  // frames the acceleration has advanced
  const float start = acceleration(accelerated + 1);
  for (int k = 1; k <= 60; ++k) {
    const float distance = rig.follower->DistanceTravelled();
    Step();
    ++accelerated;
    ASSERT_NEAR(rig.speed(), start * (1.f - std::min(1.f, k * kDt)), 1e-3f) << "frame " << k;
    if (k > 1) {
      EXPECT_GT(rig.follower->DistanceTravelled(), distance);  // still rolling
    }
  }
  // The stop's last write (0) may fall one frame later when its elapsed time sums just short
  // of the duration; from the next frame on the acceleration writes alone.
  for (int k = 0; k < 2 && rig.speed() < 1e-3f; ++k) {
    Step();
    ++accelerated;
  }
  EXPECT_NEAR(rig.speed(), acceleration(accelerated), 1e-3f);
  EXPECT_GT(rig.speed(), 10.f);
  Step(60);
  EXPECT_EQ(rig.speed(), 20.f);
}

// Without a look target the rig sets off at once towards the controller's _slowSpeed and
// the camera walks at once; with one it waits, turns, and only then walks and cruises at 10.
TEST_F(PlayerRig, MovingOnCruisesAtSlowSpeedWithoutATargetAndAtTenWithOne) {
  struct Case {
    const char* name;
    bool lookTarget;
    float wait;
    int framesBeforeTheTurn;  // frames after the post in which the view has not turned
    float cruise;
  };
  const Case cases[] = {
      {"no target", false, 0.f, 0, 25.f},
      {"target, no wait", true, 0.f, 0, 10.f},
      {"target, half a second", true, 0.5f, 29, 10.f},
  };
  BuildOnRoad();
  rig.movement->_slowSpeed = 25.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.player->BindToLevel(&StraightRoad());
    Step();
    eng::SceneObject& target = Point("Target", rig.position() + eng::Vec3(10, 0, 0));
    PostStageCleared(c.lookTarget ? &target.transform() : nullptr, 0.5f, c.wait);
    EXPECT_EQ(Walking(), !c.lookTarget);
    for (int frame = 0; frame < c.framesBeforeTheTurn; ++frame) {
      Step();
      EXPECT_LT(AngleTo(eng::kVec3Forward), 1e-4f) << "frame " << frame;
    }
    if (c.lookTarget) {
      EXPECT_LT(AngleTo(eng::kVec3Forward), 1e-4f);  // the turn waits for the next frame
      Step();
      EXPECT_GT(AngleTo(eng::kVec3Forward), 0.1f);
      EXPECT_FALSE(Walking());
    }
    Step(5 * 60);
    EXPECT_TRUE(Walking());
    EXPECT_EQ(rig.speed(), c.cruise);
  }
}

TEST_F(PlayerRig, DestroyingTheRigWhileItWaitsCancelsTheMoveAndLeavesTheHub) {
  BuildOnRoad();
  eng::SceneObject& target = Point("Target", {10, 0, 0});
  PostStageCleared(&target.transform(), 0.5f, 0.5f);
  Step(5);
  world->Destroy(*rig.object);
  Step();
  EXPECT_EQ(EventAggregator::SubscriberCount<AllEnemiesOnCurrentBattleStageDead>(), 0u);
  EXPECT_EQ(EventAggregator::SubscriberCount<BattleTriggerEnteredEvent>(), 0u);
  Step(60);  // the wait would have ended here
  PostStageCleared();
  PostBattle(nullptr, 0.f, 0.f);
  Step();
}

// Whatever the old level left running on the rig ends at the binding: the acceleration, a
// turn, a look-at of the rig's transform and a move-on still waiting. The rig stands on the
// new road's start distance, facing along it, and stays so.
TEST_F(PlayerRig, BindingToALevelStartsAfresh) {
  BuildOnRoad();
  eng::SceneObject& target = Point("Target", {30, 5, 0});
  PostStageCleared();
  rig.movement->LookAtObject(&target.transform(), 2.f);
  world->tweens().LookAt(rig.object->transform(), {-30, 0, 0}, 2.f);
  PostStageCleared(&target.transform(), 0.2f, 0.5f);
  Step(20);
  ASSERT_GT(rig.speed(), 0.f);
  ASSERT_TRUE(Walking());

  rig.player->BindToLevel(&Road({{0, 0, 0}, {100, 0, 0}}, 7.f));
  for (int frame = 0; frame <= 3 * 60; frame += 60) {
    SCOPED_TRACE(frame);
    ExpectNear(rig.position(), {7, 0, 0});
    EXPECT_LT(AngleTo(eng::kVec3Right), 1e-3f);
    EXPECT_EQ(rig.speed(), 0.f);
    EXPECT_FALSE(Walking());
    EXPECT_EQ(rig.follower->DistanceTravelled(), 7.f);
    Step(60);
  }
}

// A trigger that already encloses the rig when it binds (the level's first battle trigger
// around the start point, the rig standing there from before) is reported again, once, on
// the first physics step after the binding.
TEST_F(PlayerRig, BindingReportsWhatEnclosesTheStartOnTheNextPhysicsStep) {
  BuildOnRoad();
  auto& steps = LiveObject("Steps").AddComponent<rig_test::PhysicsStepCounter>();
  auto& trigger = Trigger<BattleTriggerStandIn>("BattleTrigger", {0, 0, 0}, {4, 4, 4});
  const auto& contacts = ContactsOf(trigger);
  Step(10);
  ASSERT_EQ(contacts.size(), 1u);

  rig.player->BindToLevel(&StraightRoad());
  const int stepsAtBinding = steps.steps;
  while (steps.steps == stepsAtBinding) Step();
  EXPECT_EQ(contacts.size(), 2u);
  EXPECT_EQ(contacts.back(), Frame());
  Step(30);
  EXPECT_EQ(contacts.size(), 2u);
}

}  // namespace
