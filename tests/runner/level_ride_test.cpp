// A whole level through the real start-up and level loading (tests/data/runner: a main scene
// with the rig, one level scene with a road and every kind of path trigger): the rig binds
// to the level's road, rides it once moved on, through a jump, a landing, a second move-on,
// a view change and a lift to the finish, and a restart in the middle of the ride starts it
// afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_scene.h"
#include "core/save_load_system.h"
#include "engine/analytics.h"
#include "engine/assets.h"
#include "game/game_c.h"
#include "game/levels_controller.h"
#include "rig_fixture.h"

namespace {

using Journal = std::vector<std::string>;
using rig_test::ExpectNear;
using rig_test::RideContactProbe;

std::filesystem::path RunnerData() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "runner";
}

class LevelRide : public rig_test::RigTest {
 protected:
  LevelRide() {
    RideContactProbe::journal = &journal;
    world.reset();
    spine_test::ResetProcessState();
    prefs.DeleteKey(SaveLoadSystem::DataKey);
    world = std::make_unique<eng::World>(
        eng::Services{&prefs, &analytics, &social, &logWindow, &assets});
    main = LoadMainScene(*world);
    main.game->OnLevelEnd.Subscribe([this](bool win) { ends.push_back(win); });
    steps = &main.scene->CreateObject("Steps").AddComponent<rig_test::PhysicsStepCounter>();
    rig.player = Player::Instance();
    rig.object = &rig.player->sceneObject();
    rig.follower = rig.player->PathFollower();
    rig.movement = rig.player->MovementController();
    rig.camera = rig.player->CameraAnimationController();
    rig.cameraAnimator = rig.camera->GetComponent<eng::Animator>();
    rig.capsule = rig.player->CapsuleCollider();
  }
  ~LevelRide() override { world.reset(); }  // before the assets it uses

  // Runs until the level controller reports a loaded level; returns its frame.
  uint64_t StepUntilLoaded() {
    bool loaded = false;
    LevelsController* levels = LevelsController::Instance();
    const eng::Connection note = levels->OnLevelLoaded.Connect([&loaded] { loaded = true; });
    for (int i = 0; i < 20 && !loaded; ++i) Step();
    EXPECT_TRUE(loaded);
    return Frame();
  }
  int Count(const char* name) const {
    return static_cast<int>(std::count(journal.begin(), journal.end(), name));
  }
  eng::Transform& LevelObject(const char* path) const {
    return world->sceneManager().GetSceneAt(1)->Find(path)->transform();
  }
  // The start of the road: its path point at startDistance 2, facing along it.
  void ExpectStandingAtTheStart() {
    ExpectNear(rig.position(), {0, 0, 2});
    EXPECT_LT(eng::AngleBetween(rig.object->transform().rotation(), eng::kQuatIdentity), 1e-3f);
    EXPECT_EQ(rig.speed(), 0.f);
    EXPECT_FALSE(Walking());
  }
  // The frame of the first physics step after the current one.
  uint64_t StepToThePhysicsStep() {
    const int before = steps->steps;
    while (steps->steps == before) Step();
    return Frame();
  }

  eng::AssetDatabase assets{RunnerData()};
  MainScene main;
  Journal journal;
  std::vector<bool> ends;
  rig_test::PhysicsStepCounter* steps = nullptr;
};

TEST_F(LevelRide, OnceMovedOnTheRigRidesThroughEveryTriggerToTheWin) {
  StepUntilLoaded();
  ExpectStandingAtTheStart();
  // The first battle trigger encloses the start: reported on the first step after binding.
  StepToThePhysicsStep();
  EXPECT_EQ(journal, Journal{"BattleStart"});
  Step(120);
  ExpectStandingAtTheStart();  // nothing but a cleared stage starts the ride

  PostStageCleared();
  float topSpeed = 0.f;
  bool cameraJumped = false;
  bool movedOnAgain = false;
  float speedAtViewChange = 0.f;
  for (int i = 0; i < 60 * 60 && ends.empty(); ++i) {
    Step();
    topSpeed = std::max(topSpeed, rig.speed());
    cameraJumped = cameraJumped || CameraIn("Jump");
    if (journal.back() == "Land" && !movedOnAgain && rig.speed() == 0.f) {
      EXPECT_TRUE(CameraIn("Land"));
      EXPECT_FALSE(Walking());
      movedOnAgain = true;
      PostStageCleared(&LevelObject("MoveOnPoint"), 0.3f, 0.2f);
    }
    if (journal.back() == "ViewChange" && speedAtViewChange == 0.f) {
      speedAtViewChange = rig.speed();
    }
  }
  EXPECT_EQ(journal, (Journal{"BattleStart", "Jump", "Land", "ViewChange", "Lift", "Win"}));
  EXPECT_EQ(ends, std::vector<bool>{true});
  EXPECT_EQ(topSpeed, 30.f);  // the movement controller's _jumpSpeed
  EXPECT_TRUE(cameraJumped);
  EXPECT_TRUE(movedOnAgain);
  EXPECT_EQ(speedAtViewChange, 10.f);  // a move-on with a look target cruises at 10
  EXPECT_GT(rig.forward().x, 0.5f);    // turned towards the view point
  EXPECT_NEAR(LevelObject("LiftPlatform").position().y, 0.f, 0.5f);
  const std::vector<eng::ProgressionRecord> events = analytics.Events();
  EXPECT_NE(
      std::find(events.begin(), events.end(),
                eng::ProgressionRecord{eng::ProgressionStatus::Complete, {"Game", "Level_1"}}),
      events.end());
  Step(60);
  EXPECT_EQ(rig.speed(), 0.f);
}

// A restart just before the rig reaches the landing, while the jump's speed tween runs, a
// turn is under way and a move-on waits: while the level reloads the rig touches nothing of
// the old level, and once it has loaded the rig stands at the start as at the first start,
// meets the first battle trigger once, and nothing of the old ride comes back.
TEST_F(LevelRide, ARestartInTheMiddleOfARideStartsTheRigAfresh) {
  StepUntilLoaded();
  PostStageCleared();
  while (rig.position().z < 38.f && Frame() < 600) Step();
  ASSERT_EQ(journal, (Journal{"BattleStart", "Jump"}));
  rig.movement->LookAtObject(&LevelObject("ViewPoint"), 2.f);
  PostStageCleared(&LevelObject("MoveOnPoint"), 0.3f, 0.5f);
  ASSERT_GT(rig.speed(), 20.f);

  main.game->RestartLevel();
  journal.clear();
  const uint64_t loaded = StepUntilLoaded();
  EXPECT_TRUE(journal.empty());  // not even the old landing, a frame ahead
  ExpectStandingAtTheStart();
  const uint64_t contact = StepToThePhysicsStep();
  EXPECT_EQ(journal, Journal{"BattleStart"});
  EXPECT_GT(contact, loaded);
  for (int second = 0; second < 3; ++second) {
    Step(60);
    ExpectStandingAtTheStart();
  }
  EXPECT_EQ(journal, Journal{"BattleStart"});
  EXPECT_TRUE(ends.empty());
}

}  // namespace
