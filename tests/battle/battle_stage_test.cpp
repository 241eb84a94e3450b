// Battle stages: the trigger that starts them, the attacks that lose the level, the
// clearance when the last enemy dies (nested inside the one pick), and the attack volume.
#include "battle/battle_stage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_trigger.h"
#include "battle/enemy_pop_it.h"
#include "battle/pimple.h"
#include "core/game_events.h"
#include "engine/log.h"
#include "engine/scene_loader.h"
#include "fixture.h"

namespace battle_test {
namespace {

using Entered = GameEvents::BattleTriggerEnteredEvent;
using Cleared = GameEvents::AllEnemiesOnCurrentBattleStageDead;
using Death = GameEvents::EnemyPopItDeathEvent;

class BattleStageTest : public BattleFixture {
 protected:
  // Pops every pimple of every enemy of the stage.
  static void KillAll(const Stage& s) {
    for (const Enemy& e : s.enemies) TouchAllBut(e, 0);
  }
  static bool Listed(const Stage& s, const Enemy& e) {
    for (const auto& ref : s.stage->EnemyPopits()) {
      if (ref.get() == e.popit) return true;
    }
    return false;
  }
};

TEST_F(BattleStageTest, TheRigEnteringTheTriggerStartsTheBattleOnce) {
  HubRecorder<Entered> entered;
  Stage& s = AddStage(2, 3);
  AddBattleTrigger(s);  // encloses the rig's start point
  eng::Ref<eng::SceneObject> trigger = &s.trigger->sceneObject();
  const float startZ = s.enemies[0].root->transform().position().z;
  StartLevel();  // the first physics step falls in the second frame

  EXPECT_EQ(logged.sink().Count(eng::LogLevel::Info, "Battle started"), 1);
  ASSERT_EQ(entered.count(), 1u);
  EXPECT_EQ(entered.senders[0], s.trigger);
  EXPECT_EQ(entered.records[0].ObjectToLook, &s.object->transform());
  EXPECT_FLOAT_EQ(entered.records[0].RotationDuration, 0.4f);
  EXPECT_FLOAT_EQ(entered.records[0].StopDuration, 0.3f);
  EXPECT_FALSE(trigger) << "the trigger removes itself";

  RunFrames(60);
  EXPECT_EQ(logged.sink().Count(eng::LogLevel::Info, "Battle started"), 1);
  for (const Enemy& e : s.enemies) {
    EXPECT_EQ(StateOf(*e.animator), "Walk");
    const eng::Vec3 at = e.root->transform().position();
    EXPECT_LT(at.z, startZ - 0.5f) << "walking towards the rig";
    EXPECT_FLOAT_EQ(at.y, 0.f);
  }
}

TEST_F(BattleStageTest, TheTriggerIgnoresEverythingButTheRigAndStaysArmed) {
  HubRecorder<Entered> entered;
  Stage& s = AddStage(1, 1);
  AddBattleTrigger(s, {0.f, 0.f, -20.f});
  eng::SceneObject& crate = level->CreateObject("Crate");
  crate.AddComponent<eng::BoxCollider>();
  crate.AddComponent<eng::Rigidbody>();
  crate.transform().SetPosition({0.f, 0.f, -10.f});
  StartLevel();

  crate.transform().SetPosition({0.f, 0.f, -20.f});
  RunFrames(3);
  EXPECT_EQ(entered.count(), 0u);
  EXPECT_EQ(StateOf(*s.enemies[0].animator), "Idle");

  rig->transform().SetPosition({0.f, 0.f, -20.f});
  RunFrames(3);
  EXPECT_EQ(entered.count(), 1u);
  EXPECT_EQ(logged.sink().Count(eng::LogLevel::Info, "Battle started"), 1);
}

TEST_F(BattleStageTest, EveryCountedAttackAtOrAboveTheLimitLosesTheLevel) {
  struct Case {
    int attacksToLoose;
    int attacks;
    int losses;
  };
  const Case cases[] = {{3, 2, 0}, {3, 3, 1}, {3, 4, 2}, {1, 1, 1}, {0, 1, 1}};
  std::vector<Stage*> made;
  for (const Case& c : cases) made.push_back(&AddStage(0, 0, {0.f, 0.f, 10.f}, c.attacksToLoose));
  StartLevel();
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::to_string(c.attacks) + " attacks, limit " + std::to_string(c.attacksToLoose));
    BattleStage& stage = *made[k]->stage;
    const int before = losses;
    for (int i = 0; i < c.attacks; ++i) stage.SetAttacks(stage.Attacks() + 1);
    EXPECT_EQ(stage.Attacks(), c.attacks);
    EXPECT_EQ(losses - before, c.losses);
  }
  EXPECT_EQ(wins, 0);
}

TEST_F(BattleStageTest, ClearingTheFirstOfTwoStagesLeavesTheSecond) {
  HubRecorder<Cleared> cleared;
  Stage& first = AddStage(2, 2);
  Stage& second = AddStage(2, 2, {0.f, 0.f, 30.f});
  first.stage->_objectToLookAtAfterBattleEnd = &second.object->transform();
  AddBattleTrigger(first);
  eng::Ref<eng::SceneObject> firstObject = first.object;
  StartLevel();

  Touch(*first.enemies[0].pimples[0]);
  KillAll(first);
  EXPECT_EQ(cleared.count(), 1u);
  EXPECT_EQ(cleared.senders[0], first.stage);
  EXPECT_EQ(cleared.records[0].ObjectToLook, &second.object->transform());
  EXPECT_FLOAT_EQ(cleared.records[0].RotationDuration, 0.5f);
  EXPECT_FLOAT_EQ(cleared.records[0].WaitTimeBeforeMove, 0.25f);
  EXPECT_EQ(second.stage->EnemyPopits().size(), 2u);

  RunFrames(1);
  EXPECT_FALSE(firstObject);
  ASSERT_EQ(second.stage->EnemyPopits().size(), 2u);
  KillAll(second);
  EXPECT_EQ(cleared.count(), 2u);
  EXPECT_EQ(cleared.senders[1], second.stage);
}

TEST_F(BattleStageTest, AnEnemyKilledBeforeTheTriggerFiresStillCounts) {
  HubRecorder<Cleared> cleared;
  Stage& s = AddStage(2, 1);
  AddBattleTrigger(s, {0.f, 0.f, -20.f});  // never reached
  StartLevel();
  Touch(*s.enemies[0].pimples[0]);
  EXPECT_FALSE(Listed(s, s.enemies[0]));
  EXPECT_EQ(cleared.count(), 0u);
  Touch(*s.enemies[1].pimples[0]);
  EXPECT_EQ(cleared.count(), 1u);
  EXPECT_TRUE(s.object->destroyed());
}

TEST_F(BattleStageTest, AStageWithoutEnemiesClearsAtTheFirstDeathAnywhere) {
  HubRecorder<Cleared> cleared;
  Stage& empty = AddStage(0, 0);
  Stage& fighting = AddStage(2, 1, {0.f, 0.f, 30.f});
  StartLevel();
  Touch(*fighting.enemies[0].pimples[0]);
  ASSERT_EQ(cleared.count(), 1u);
  EXPECT_EQ(cleared.senders[0], empty.stage);
  EXPECT_TRUE(empty.object->destroyed());
  EXPECT_FALSE(fighting.object->destroyed());

  // Gone but not yet removed: the hub still reaches it until the end of the frame, and a
  // cleared stage must not announce itself again.
  Touch(*fighting.enemies[1].pimples[0]);
  ASSERT_EQ(cleared.count(), 2u);
  EXPECT_EQ(cleared.senders[1], fighting.stage);
}

TEST_F(BattleStageTest, InactiveEnemiesAreNeitherStartedNorCounted) {
  HubRecorder<Cleared> cleared;
  Stage& s = AddStage(1, 1);
  Enemy& asleep = AddEnemy(s, {4.f, 0.f, 0.f}, EnemyOptions{.pimples = 1, .active = false});
  AddBattleTrigger(s);
  const eng::Vec3 asleepAt = asleep.root->transform().position();
  StartLevel();
  EXPECT_EQ(s.stage->EnemyPopits().size(), 1u);
  EXPECT_FALSE(Listed(s, asleep));

  asleep.root->SetActive(true);  // woken after the listing: still not the stage's
  RunFrames(60);
  EXPECT_EQ(StateOf(*asleep.animator), "Idle");
  EXPECT_EQ(asleep.root->transform().position(), asleepAt);
  Touch(*asleep.pimples[0]);
  EXPECT_EQ(cleared.count(), 0u) << "its death does not count towards clearance";
  Touch(*s.enemies[0].pimples[0]);
  EXPECT_EQ(cleared.count(), 1u);
}

// The whole road of a pick runs inside the one post made by the touch ray caster: pop, death,
// the stage's clearance and its removal, and the enemy's removal.
TEST_F(BattleStageTest, ClearanceHappensInsideThePostOfTheLastPick) {
  HubRecorder<Death> deaths;
  HubRecorder<Cleared> cleared;
  Stage& s = AddStage(1, 2);
  AddBattleTrigger(s);
  Enemy& e = s.enemies[0];
  StartLevel();
  Touch(*e.pimples[0]);
  const int coinsBefore = LiveRoots("Coin");

  bool inPick = false;
  std::vector<std::string> seen;
  deaths.onPost = [&](eng::Component* sender) {
    EXPECT_TRUE(inPick);
    EXPECT_EQ(sender, e.popit);
    EXPECT_FALSE(e.pimples[1]->IsActive()) << "the last pop comes before the death";
    EXPECT_EQ(LiveRoots("Coin"), coinsBefore + 1);
    seen.push_back("death");
  };
  cleared.onPost = [&](eng::Component* sender) {
    EXPECT_TRUE(inPick);
    EXPECT_EQ(sender, s.stage);
    EXPECT_TRUE(s.stage->EnemyPopits().empty());
    EXPECT_FALSE(e.root->destroyed()) << "the stage clears before the enemy goes";
    seen.push_back("cleared");
  };
  inPick = true;
  Touch(*e.pimples[1]);
  inPick = false;
  EXPECT_EQ(seen, (std::vector<std::string>{"death", "cleared"}));
  EXPECT_TRUE(s.object->destroyed());
  EXPECT_TRUE(e.root->destroyed());

  eng::Ref<eng::SceneObject> stageObject = s.object;
  RunFrames(1);
  EXPECT_FALSE(stageObject);
  EXPECT_EQ(cleared.count(), 1u);
}

TEST_F(BattleStageTest, WalkingEnemiesStopAndAttackWhereTheyEnterTheAttackVolume) {
  Stage& s = AddStage(2, 1);
  AddBattleTrigger(s);
  // From the rig up to half a unit before the enemies' bodies (radius 1 around z = 10).
  AddAttackVolume({0.f, 0.f, 4.25f}, {10.f, 4.f, 8.5f});
  StartLevel();
  RunFrames(60);  // a walk of 0.1 of the gap per second covers the half unit in ~0.5 s
  for (const Enemy& e : s.enemies) {
    EXPECT_TRUE(e.popit->_stopWalk);
    EXPECT_TRUE(e.popit->_stopJump);
    EXPECT_EQ(StateOf(*e.animator), "Attack");
    const float z = e.root->transform().position().z;
    EXPECT_LT(z, 9.6f);
    RunFrames(30);
    EXPECT_EQ(e.root->transform().position().z, z) << "no walking while attacking";
  }
}

TEST_F(BattleStageTest, AnEnemyInTheAttackVolumeAttacksOnATimerUntilTheLevelIsLost) {
  Stage& s = AddStage(0, 0, {0.f, 0.f, 10.f}, 2);
  Enemy& e = AddEnemy(s, {0.f, 0.f, 0.f}, EnemyOptions{.pimples = 2, .stopWalk = true});
  // Deep inside: the clips' squash and stretch of the body cannot take it out and back in.
  AddAttackVolume({0.f, 0.f, 10.f}, {10.f, 6.f, 6.f});
  StartLevel();  // it enters at the first physics step, in the second frame

  struct Event {
    uint64_t frame;
    std::string what;
  };
  std::vector<Event> events;
  bool attackWas = false;
  int attacksWere = 0;
  bool hitWas = false;
  auto note = [&] {
    const bool attack = e.animator->GetBool(EnemyPopIt::hashInAttack);
    if (attack && !attackWas) events.push_back({Frame(), "request"});
    attackWas = attack;
    if (s.stage->Attacks() != attacksWere) events.push_back({Frame(), "counted"});
    attacksWere = s.stage->Attacks();
    const bool hit = StateOf(*cameraAnimator) == "Hit";
    if (hit && !hitWas) events.push_back({Frame(), "hit"});
    hitWas = hit;
  };
  note();
  int lostAt = 0;
  for (int i = 0; i < 200; ++i) {  // the third request would come at ~290
    RunFrames(1);
    note();
    if (losses > 0 && lostAt == 0) lostAt = static_cast<int>(Frame());
  }
  ASSERT_EQ(events.size(), 6u);
  const char* order[] = {"request", "counted", "hit", "request", "counted", "hit"};
  for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].what, order[i]) << i;
  EXPECT_EQ(events[0].frame, 2u);
  // The clip lands 0.6 s after the request; the camera reacts at its next step.
  EXPECT_NEAR(static_cast<double>(events[1].frame - events[0].frame), 36, 1);
  EXPECT_EQ(events[2].frame, events[1].frame + 1);
  // The next request waits twice the length of the state current at the first (Idle, 1.2 s).
  EXPECT_NEAR(static_cast<double>(events[3].frame - events[0].frame), 144, 1);
  EXPECT_NEAR(static_cast<double>(events[4].frame - events[3].frame), 36, 1);
  EXPECT_EQ(losses, 1) << "the second counted attack reaches the limit of 2";
  EXPECT_EQ(static_cast<uint64_t>(lostAt), events[4].frame);
}

TEST_F(BattleStageTest, EachEntryIntoTheAttackVolumeStartsAnotherAttackLoop) {
  Stage& s = AddStage(0, 0);
  Enemy& e = AddEnemy(s, {0.f, 0.f, 0.f}, EnemyOptions{.pimples = 1});
  eng::SceneObject& volume = AddAttackVolume({0.f, 0.f, 10.f}, {4.f, 4.f, 4.f});
  StartLevel();  // the enemy stands in it: one loop
  const size_t loops = world->Routines().RunningCount();
  EXPECT_TRUE(e.popit->_stopWalk);
  EXPECT_TRUE(e.popit->_stopJump);
  EXPECT_FALSE(e.popit->IsAttacking());

  volume.transform().SetPosition({0.f, 0.f, 30.f});
  RunFrames(3);
  volume.transform().SetPosition({0.f, 0.f, 10.f});
  RunFrames(3);
  EXPECT_EQ(world->Routines().RunningCount(), loops + 1);
}

// Each shipped level: its first trigger encloses the road's start, where the rig stands, and
// every stage holds two or three enemies in the layout the enemies rely on.
TEST_F(BattleStageTest, ShippedLevelsStartTheirFirstBattleWhereTheRigStands) {
  const char* levels[] = {"scenes/level_1.json", "scenes/level_2.json", "scenes/level_3.json"};
  for (const char* path : levels) {
    SCOPED_TRACE(path);
    std::vector<eng::LoadError> errors;
    std::unique_ptr<eng::Scene> loaded = eng::LoadSceneFile(path, *world, world->assets(), errors);
    ASSERT_TRUE(loaded) << eng::FormatErrors(errors);
    eng::Scene& scene = world->AddScene(std::move(loaded));
    rig->transform().SetPosition({0.f, 0.f, 0.f});
    HubRecorder<Entered> entered;
    HubRecorder<Cleared> cleared;
    BattleStage* started = nullptr;  // the trigger is gone by the end of its frame
    entered.onPost = [&](eng::Component* sender) {
      started = static_cast<BattleTrigger*>(sender)->_battleStage.get();
    };
    world->ActivateScene(scene);
    RunFrames(2);
    ASSERT_EQ(entered.count(), 1u);

    std::vector<BattleStage*> levelStages;
    for (const auto& o : scene.objects()) {
      if (BattleStage* stage = o->GetComponent<BattleStage>()) levelStages.push_back(stage);
    }
    ASSERT_GE(levelStages.size(), 1u);
    for (BattleStage* stage : levelStages) {
      EXPECT_GE(stage->EnemyPopits().size(), 2u) << stage->name();
      EXPECT_LE(stage->EnemyPopits().size(), 3u) << stage->name();
      for (const auto& enemy : stage->EnemyPopits()) EXPECT_EQ(enemy->_battleStage.get(), stage);
    }
    BattleStage& first = *levelStages.front();
    EXPECT_EQ(started, &first);
    std::vector<eng::Ref<EnemyPopIt>> enemies = first.EnemyPopits();
    for (const auto& enemy : enemies) {
      const std::vector<eng::Ref<Pimple>> pimples = enemy->Pimples();
      for (const auto& pimple : pimples) Touch(*pimple.get());
    }
    ASSERT_EQ(cleared.count(), 1u);
    EXPECT_EQ(cleared.senders[0], &first);

    world->RemoveScene(scene);
    RunFrames(1);
  }
}

}  // namespace
}  // namespace battle_test
