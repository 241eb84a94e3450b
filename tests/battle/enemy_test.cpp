// Pop-it enemies: pimple pops and death, the approach, the landing, the attack entry points,
// and the clip events of AddforceToJump, driven through the shipped enemy state machine.
#include "battle/enemy_pop_it.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "battle/add_force_to_jump.h"
#include "battle/coin_flights.h"
#include "battle/pimple.h"
#include "core/game_events.h"
#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/math.h"
#include "fixture.h"

namespace battle_test {
namespace {

using Death = GameEvents::EnemyPopItDeathEvent;

// Length of one RunFrames frame. The closed-form curves below are computed from it, so they hold
// only while it equals the step the world really advances by.
constexpr float kDt = spine_test::kFrameTime;

// Calls a named operation the way a clip event does.
void CallByName(eng::Component& c, std::string_view name) {
  // Goes through the type's registered method table, so it also proves that the name a clip would
  // use exists. The first match is invoked with empty arguments; an unknown name records a failure
  // but does not stop the calling test.
  for (const eng::MethodInfo& m : c.type().methods) {
    if (name == m.name) {
      m.invoke(c, eng::MethodCall{});
      return;
    }
  }
  ADD_FAILURE() << c.type().name << " has no operation " << name;
}

float Yaw(const eng::SceneObject& o) {
  return o.transform().eulerAngles().y;
}

// The tests share this fixture's world, level, rig and recorders. Enemies are placed first, then
// the level starts, and after that a test drives the enemies directly and steps frames by hand.
class EnemyTest : public BattleFixture {
 protected:
  // One stage of `enemies` enemies, no trigger: nothing moves until a test says so.
  Stage& Quiet(int enemies, int pimples) {
    // Tests that need enemies with special options cannot use this: they add them between AddStage
    // and StartLevel.
    Stage& s = AddStage(enemies, pimples);
    StartLevel();
    return s;
  }
  // Reads blend shape 0, the one a pop eases. The renderer is dereferenced unchecked, so the
  // pimple's own object must carry one.
  static float Weight(const Pimple& p) {
    return p.sceneObject().GetComponent<eng::SkinnedMeshRenderer>()->GetBlendShapeWeight(0);
  }
  // Searches direct children only and returns the first match. It is null until the pimple has
  // popped, so callers assert on it first.
  static eng::SceneObject* Burst(const Pimple& p) {
    for (const eng::Transform* child : p.transform().children()) {
      if (child->sceneObject().name() == "PimpleBurst") return &child->sceneObject();
    }
    return nullptr;
  }
};

// ---- Pimples --------------------------------------------------------------------------

TEST_F(EnemyTest, APickPopsTheOwnersPimpleOnceAndNobodyElses) {
  // Three pimples each, so one pop cannot empty a list and bring a death into the picture.
  Stage& s = Quiet(2, 3);
  Enemy& mine = s.enemies[0];
  Enemy& other = s.enemies[1];
  Pimple& picked = *mine.pimples[1];
  const eng::Vec3 at = picked.transform().position();

  Touch(picked);
  EXPECT_FALSE(picked.IsActive());
  EXPECT_EQ(mine.popit->Pimples().size(), 2u);
  EXPECT_EQ(other.popit->Pimples().size(), 3u);
  for (Pimple* p : other.pimples) EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(haptics().lightTaps(), 1);
  EXPECT_EQ(LiveRoots("Coin"), 1);
  const eng::SceneObject* coin = nullptr;
  for (const eng::SceneObject* o : world->activeScene()->roots()) {
    // There is no break, so the last match would win; the count of one checked above makes the
    // result unambiguous.
    if (o->name() == "Coin") coin = o;
  }
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->transform().position(), at);
  EXPECT_EQ(coin->transform().parent(), nullptr);
  eng::SceneObject* burst = Burst(picked);
  ASSERT_TRUE(burst) << "the pop burst is a child of the pimple";
  const eng::Vec3 burstAt = burst->transform().position();
  EXPECT_NEAR(burstAt.x, at.x, 1e-5f);
  EXPECT_NEAR(burstAt.y, at.y, 1e-5f);
  EXPECT_NEAR(burstAt.z, at.z - 1.f, 1e-5f);
  EXPECT_TRUE(burst->GetComponent<eng::ParticleSystem>()->isPlaying());
  EXPECT_GT(Weight(picked), 0.f) << "the first easing step runs inside the pick";

  Touch(picked);  // a second pick of a popped pimple (the next physics step, same frame)
  EXPECT_EQ(mine.popit->Pimples().size(), 2u);
  EXPECT_EQ(haptics().lightTaps(), 1);
  EXPECT_EQ(LiveRoots("Coin"), 1);
  // The only child is the first burst, so the second pick added no other one.
  EXPECT_EQ(picked.transform().childCount(), 1u);
}

TEST_F(EnemyTest, LightTapsAreRateLimitedPerPimple) {
  Stage& s = Quiet(1, 3);  // a third pimple keeps the enemy alive
  Pimple& a = *s.enemies[0].pimples[0];
  Pimple& b = *s.enemies[0].pimples[1];
  Touch(a);
  Touch(b);
  EXPECT_EQ(haptics().lightTaps(), 2) << "two pimples popped in one step both tap";

  struct Case {
    int framesBefore;  // frames run before the call
    int taps;          // taps so far on `a`'s own limit
  };
  // The waits add up between taps. Counting from the tap of the pick, the calls come at 0, 3 and 7
  // frames, and only the last one taps; then 0 and 7 frames after that tap. The limit is therefore
  // longer than 3 frames and no longer than 7.
  const Case cases[] = {{0, 0}, {3, 0}, {4, 1}, {0, 0}, {7, 1}};
  int taps = haptics().lightTaps();
  for (const Case& c : cases) {
    RunFrames(c.framesBefore);
    a.UseTaptic();
    taps += c.taps;
    EXPECT_EQ(haptics().lightTaps(), taps) << "after " << c.framesBefore << " frames";
  }
  // Ten frames are more than the seven that were enough above, so the rate limit is already open
  // and only the switch can swallow this call.
  world->haptics().SetEnabled(false);
  RunFrames(10);
  a.UseTaptic();
  EXPECT_EQ(haptics().lightTaps(), taps) << "the service's switch drops it";
}

TEST_F(EnemyTest, PimpleShiftEasesTowardsAHundredAndSettlesJustBelow) {
  struct Case {
    float start;
    bool endsAtOnce;
  };
  // A weight that starts at exactly 100 ends its routine at once. The lower starts approach 100 by
  // a fraction of what is left, and never reach the value that would end theirs.
  const Case cases[] = {{0.f, false}, {60.f, false}, {100.f, true}};
  Stage& s = Quiet(1, 3);
  for (size_t i = 0; i < std::size(cases); ++i) {
    eng::SkinnedMeshRenderer* r =
        s.enemies[0].pimples[i]->sceneObject().GetComponent<eng::SkinnedMeshRenderer>();
    r->SetBlendShapeWeight(0, cases[i].start);
  }
  // Taken before the shifts start, so the final count shows how many of the three are still alive
  // whatever else is running.
  const size_t routinesBefore = world->Routines().RunningCount();
  std::vector<eng::RoutineHandle> shifts;
  for (Pimple* p : s.enemies[0].pimples) shifts.push_back(p->StartRoutine(p->PimpleShift()));

  RunFrames(1);
  const float afterOne = Weight(*s.enemies[0].pimples[0]);
  // Two steps have run, one inside StartRoutine and one in the frame. Each leaves 1 - 7/60, about
  // 0.883, of the gap, so about 0.780 of it remains and the weight is near 21.97.
  EXPECT_NEAR(afterOne, 100.f * (1.f - std::pow(1.f - 7.f * kDt, 2.f)), 0.01f);
  // After this many steps the exact gap would be far smaller than a float can show near 100. The
  // weight still stops just short, because the last steps are too small to change it.
  RunFrames(300);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].start);
    const float w = Weight(*s.enemies[0].pimples[i]);
    if (cases[i].endsAtOnce) {
      EXPECT_EQ(w, 100.f);
      EXPECT_FALSE(shifts[i].Running());
    } else {
      EXPECT_LT(w, 100.f);
      EXPECT_GT(w, 99.999f);
      EXPECT_TRUE(shifts[i].Running()) << "settled, and still running every frame";
      // Five more frames must leave the weight bit for bit the same, which shows it has settled
      // and is not merely slow.
      RunFrames(5);
      EXPECT_EQ(Weight(*s.enemies[0].pimples[i]), w);
    }
  }
  // The two shifts that started below 100 are still counted; the one that started at 100 has gone.
  EXPECT_EQ(world->Routines().RunningCount(), routinesBefore + 2);
}

// ---- Death ----------------------------------------------------------------------------

TEST_F(EnemyTest, TheLastPopKillsTheEnemyAfterThePopsOwnEffects) {
  HubRecorder<Death> deaths;
  Stage& s = Quiet(2, 2);
  Enemy& e = s.enemies[0];
  Touch(*e.pimples[0]);
  EXPECT_EQ(deaths.count(), 0u);
  // Starts at -1 so that a callback that never ran cannot be mistaken for a death with no coins
  // out.
  int coinsAtDeath = -1;
  // Runs while the death is being posted, so it sees the scene at that very moment. Counting after
  // Touch returns could not tell which came first, the coin or the death.
  deaths.onPost = [&](eng::Component*) { coinsAtDeath = LiveRoots("Coin"); };
  Touch(*e.pimples[1]);
  ASSERT_EQ(deaths.count(), 1u);
  EXPECT_EQ(deaths.senders[0], e.popit);
  EXPECT_EQ(coinsAtDeath, 2) << "the last pimple's coin comes before the death";
  EXPECT_TRUE(e.root->destroyed());
  EXPECT_FALSE(s.enemies[1].root->destroyed());

  // Dead but not removed until the end of the frame: more picks anywhere must not kill it
  // again (a frame with two physics steps).
  Touch(*s.enemies[1].pimples[0]);
  EXPECT_EQ(deaths.count(), 1u);

  // The object is marked destroyed at once, but a Ref to it turns null only when the frame has
  // ended. Hence the frame between this line and the check.
  eng::Ref<eng::SceneObject> root = e.root;
  RunFrames(1);
  EXPECT_FALSE(root);
  Touch(*s.enemies[1].pimples[1]);
  EXPECT_EQ(deaths.count(), 2u);
}

TEST_F(EnemyTest, TheDeathEffectIsLeftWhereTheModelStoodScaledLikeTheRoot) {
  struct Case {
    const char* name;
    bool withEffect;
  };
  const Case cases[] = {{"with a death effect", true}, {"without one", false}};
  eng::ObjectTemplate* effect = MakeDeathTemplate();
  Stage& s = AddStage(0, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Set before AddEnemy, because the fixture hands the current deathTemplate to the enemy it
    // builds.
    deathTemplate = cases[i].withEffect ? effect : nullptr;
    Enemy& e = AddEnemy(s, {6.f * static_cast<float>(i), 0.f, 0.f}, EnemyOptions{.pimples = 1});
    e.root->transform().SetLocalScale({2.f, 2.f, 2.f});
    // Together with the root's scale of 2 this lifts the model one unit above its root (0.5 x 2),
    // so an effect placed at the root instead of the model fails the position check.
    e.model->transform().SetLocalPosition({0.f, 0.5f, 0.f});
    e.popit->_rewardOnDeath = 7;
  }
  StartLevel();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    Enemy& e = s.enemies[i];
    // The pose is read before the pick, since the pick destroys the enemy.
    const eng::Vec3 at = e.model->transform().position();
    const eng::Quat turned = e.model->transform().rotation();
    const int before = LiveRoots("PopitDeath");
    Touch(*e.pimples[0]);
    EXPECT_TRUE(e.root->destroyed()) << "the enemy dies either way";
    if (!cases[i].withEffect) {
      EXPECT_EQ(LiveRoots("PopitDeath"), before);
      continue;
    }
    ASSERT_EQ(LiveRoots("PopitDeath"), before + 1);
    // Roots are appended in order of creation. The pop's coin comes before the death, so the
    // effect is the newest root and stands last.
    const eng::SceneObject* copy = world->activeScene()->roots().back();
    PopitDeath* death = copy->GetComponent<PopitDeath>();
    ASSERT_TRUE(death);
    EXPECT_EQ(copy->transform().position(), at);
    EXPECT_LT(eng::AngleBetween(copy->transform().rotation(), turned), 0.01f);
    EXPECT_EQ(copy->transform().localScale(), eng::Vec3(2.f));
    EXPECT_EQ(death->Reward(), 7);
    EXPECT_EQ(death->PimpleButton(), coinTemplate);
    const eng::SkinnedMeshRenderer* body = death->_skinMeshRenderer.get();
    ASSERT_TRUE(body);
    EXPECT_GT(body->GetBlendShapeWeight(0), 0.f) << "Kill started the squash";
  }
}

TEST_F(EnemyTest, AnEnemyWithoutPimplesDiesAtTheFirstPickAnywhere) {
  HubRecorder<Death> deaths;
  Stage& s = AddStage(1, 2);
  Enemy& bare = AddEnemy(s, {5.f, 0.f, 0.f}, EnemyOptions{.pimples = 0});
  StartLevel();
  // The pick belongs to the other enemy, so the bare one dies on hearing of a pick that is not its
  // own, because its list is empty. The picked enemy still has one pimple left and lives.
  Touch(*s.enemies[0].pimples[0]);
  ASSERT_EQ(deaths.count(), 1u);
  EXPECT_EQ(deaths.senders[0], bare.popit);
  EXPECT_TRUE(bare.root->destroyed());
  EXPECT_FALSE(s.enemies[0].root->destroyed());
}

// ---- Approach ---------------------------------------------------------------------------

TEST_F(EnemyTest, TheWalkClosesAFractionOfTheGapEachFrameAndNeverArrives) {
  struct Case {
    float walkSpeed;
    bool stopWalk;
  };
  // The first two differ only in speed, to show that the fraction scales with it. The third has
  // its stop flag set before the call, so even the immediate first pass must neither move it nor
  // start the Walk state.
  const Case cases[] = {{0.1f, false}, {2.f, false}, {0.1f, true}};
  Stage& s = AddStage(0, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    Enemy& e = AddEnemy(s, {4.f * static_cast<float>(i), 1.f, 0.f},
                        EnemyOptions{.pimples = 0, .stopWalk = cases[i].stopWalk});
    e.popit->_walkSpeed = cases[i].walkSpeed;
  }
  StartLevel();
  rig->transform().SetPosition({0.f, -3.f, 0.f});  // y is not followed
  std::vector<eng::Vec3> starts;
  for (Enemy& e : s.enemies) {
    starts.push_back(e.root->transform().position());
    e.popit->MoveToBattle();  // one pass at once, inside the call
  }
  // With the pass made inside MoveToBattle this makes 60 passes, the exponent used below.
  RunFrames(59);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Enemy& e = s.enemies[i];
    const eng::Vec3 at = e.root->transform().position();
    EXPECT_FLOAT_EQ(at.y, starts[i].y);
    if (cases[i].stopWalk) {
      EXPECT_EQ(at, starts[i]);
      EXPECT_EQ(StateOf(*e.animator), "Idle");
      continue;
    }
    EXPECT_EQ(StateOf(*e.animator), "Walk");
    // The target is the rig plus the enemy's sideways offset across its view (+x here).
    const eng::Vec2 gap0{0.f, starts[i].z};
    // Sideways distance is measured from the enemy's own start, not from the rig, because each
    // walker aims at a point offset by its own x.
    const eng::Vec2 gap{at.x - starts[i].x, at.z};
    // Each pass keeps 1 - speed/60 of the gap. After 60 passes about 0.905 of it is left at speed
    // 0.1 and about 0.131 at speed 2.
    const float expected = std::pow(1.f - cases[i].walkSpeed * kDt, 60.f);
    EXPECT_NEAR(glm::length(gap) / glm::length(gap0), expected, 1e-3f);
    EXPECT_GT(glm::length(gap), 0.f);
  }
}

// Walkers side by side across the rig's view keep their spacing as they close in; a centred
// one walks straight at the rig. The rig faces +x here, so "across" is the world's z.
TEST_F(EnemyTest, WalkersKeepTheirSidewaysPlaceAcrossTheViewAsTheyCloseIn) {
  // The stage sits 12 units along +x from the rig at the origin. The outer two walkers start at x
  // = 12 and the centred one at 12 + 3 = 15, the length its remaining gap is divided by.
  Stage& s = AddStage(0, 0, {12.f, 0.f, 0.f});
  const eng::Vec3 places[] = {{0.f, 0.f, -1.5f}, {0.f, 0.f, 1.5f}, {3.f, 0.f, 0.f}};
  for (const eng::Vec3& place : places) AddEnemy(s, place, EnemyOptions{.pimples = 0});
  StartLevel();
  // The rig must face the stage before StartBattleStage, which fixes each walker's sideways offset
  // from the view at that moment.
  rig->transform().SetEulerAngles({0.f, 90.f, 0.f});
  s.stage->StartBattleStage();
  // The rig turning after the start does not move the targets round with it.
  rig->transform().SetEulerAngles({0.f, 60.f, 0.f});
  for (int second = 1; second <= 4; ++second) {
    RunFrames(60);
    SCOPED_TRACE(second);
    const eng::Vec3 left = s.enemies[0].root->transform().position();
    const eng::Vec3 right = s.enemies[1].root->transform().position();
    const eng::Vec3 centre = s.enemies[2].root->transform().position();
    EXPECT_NEAR(right.z - left.z, 3.f, 1e-4f);
    EXPECT_NEAR(left.x, right.x, 1e-4f);
    EXPECT_NEAR(left.z, -1.5f, 1e-4f);
    EXPECT_NEAR(centre.z, 0.f, 1e-4f);
    // As before the mend: the gap to the rig shrinks by the fraction every frame (the first
    // pass ran inside the start).
    const float expected = std::pow(1.f - 0.1f * kDt, 60.f * static_cast<float>(second) + 1.f);
    EXPECT_NEAR(centre.x / 15.f, expected, 1e-3f);
    EXPECT_LT(left.x, 12.f);
  }
}

TEST_F(EnemyTest, TheHopFiresEveryFourSecondsAndOnceMoreAfterTheFlagIsSet) {
  Stage& s = Quiet(1, 0);
  Enemy& e = s.enemies[0];
  e.popit->_stopWalk = true;
  e.popit->JumpToBattle();
  std::vector<uint64_t> jumps;
  std::string was = StateOf(*e.animator);
  // Thirteen seconds take in the 12 s mark, where a third hop would show if the flag were ignored.
  for (int i = 0; i < 60 * 13; ++i) {
    // Six seconds lies between the hops at 4 s and 8 s. The wait already under way is not cut
    // short, so its hop still fires and only the next round is dropped.
    if (i == 60 * 6) e.popit->_stopJump = true;  // during the second wait
    RunFrames(1);
    const std::string now = StateOf(*e.animator);
    // Only the change into Jump counts, so a state that lasts many frames is recorded once.
    if (now == "Jump" && was != "Jump") jumps.push_back(Frame());
    was = now;
  }
  ASSERT_EQ(jumps.size(), 2u) << "at 4 s and at 8 s, then no more";
  EXPECT_NEAR(static_cast<double>(jumps[0]), 2 + 240, 2);
  EXPECT_NEAR(static_cast<double>(jumps[1] - jumps[0]), 240, 2);
}

TEST_F(EnemyTest, AnEnemyInTheAirLandsOnAnotherEnemyOnly) {
  struct Case {
    const char* name;
    bool inAir;
    bool otherIsEnemy;
    bool lands;
  };
  // Landing needs both conditions at once: the first case meets both, and each of the others lacks
  // exactly one.
  const Case cases[] = {
      {"in the air, on an enemy", true, true, true},
      {"in the air, on a crate", true, false, false},
      {"on the ground, on an enemy", false, true, false},
  };
  Stage& s = AddStage(0, 0);
  std::vector<Enemy*> jumpers;
  std::vector<eng::SceneObject*> others;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Pairs stand 10 units apart and partners 5 units from each other, so nothing touches until
    // the test moves a partner.
    const float x = 10.f * static_cast<float>(i);
    jumpers.push_back(&AddEnemy(s, {x, 0.f, 0.f}, EnemyOptions{.pimples = 0}));
    if (cases[i].otherIsEnemy) {
      others.push_back(AddEnemy(s, {x, 0.f, 5.f}, EnemyOptions{.pimples = 0}).root);
    } else {
      eng::SceneObject& crate = level->CreateObject("Crate", s.object);
      crate.transform().SetLocalPosition({x, 0.f, 5.f});
      crate.AddComponent<eng::BoxCollider>();
      others.push_back(&crate);
    }
  }
  StartLevel();
  for (size_t i = 0; i < std::size(cases); ++i) {
    jumpers[i]->animator->Play("Jump");
    // Set by hand, because Play shows the Jump state without going through the clip that would
    // take the enemy into the air.
    jumpers[i]->popit->SetIsInAir(cases[i].inAir);
    jumpers[i]->popit->Jump();  // a pending "Jump" that a landing must cancel
  }
  RunFrames(1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Moving each partner onto its jumper after a frame spent apart makes the contact begin now,
    // with the flags and states already in place.
    others[i]->transform().SetPosition(jumpers[i]->root->transform().position());
  }
  RunFrames(2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(StateOf(*jumpers[i]->animator), cases[i].lands ? "Land" : "Jump");
    EXPECT_EQ(jumpers[i]->popit->IsInAir(), cases[i].inAir && !cases[i].lands);
  }
  // Land lasts 0.35 s, about 21 frames, but a leftover Jump request could pull the animator back.
  // These frames give it time to show.
  RunFrames(10);
  EXPECT_NE(StateOf(*jumpers[0]->animator), "Jump") << "the pending Jump was reset";
}

// ---- Attack entry points ----------------------------------------------------------------

TEST_F(EnemyTest, StartAttackingStopsBothApproachesAndRequestsAtOnce) {
  Stage& s = Quiet(1, 0);
  Enemy& e = s.enemies[0];
  e.root->transform().SetEulerAngles({0.f, 150.f, 0.f});  // swayed off its heading
  // Gives StartAttacking a walk in progress to stop.
  e.popit->MoveToBattle();
  e.popit->StartAttacking();
  EXPECT_TRUE(e.popit->_stopWalk);
  EXPECT_TRUE(e.popit->_stopJump);
  EXPECT_TRUE(e.animator->GetBool(EnemyPopIt::hashInAttack)) << "the first request is at once";
  // Twenty frames are about 0.33 s, just past the end of the turn.
  RunFrames(20);  // the turn back takes 0.3 s
  EXPECT_NEAR(Yaw(*e.root), 180.f, 0.01f);
  EXPECT_EQ(StateOf(*e.animator), "Attack");
}

TEST_F(EnemyTest, TheLungeCountsOneAttackAndLogsEveryFrame) {
  Stage& s = Quiet(1, 0);
  Enemy& e = s.enemies[0];
  const eng::Vec3 start = e.model->transform().position();
  const eng::Vec3 attackPoint{0.f, 0.f, 0.5f};  // the capsule's radius short of the rig
  // The attack is counted as the call starts the lunge, before a single frame has moved the model;
  // the count is checked again at the end to show that the lunge adds no second one.
  CallByName(*e.popit, "Attack");
  EXPECT_EQ(s.stage->Attacks(), 1);
  float nearest = 1e9f;
  for (int i = 0; i < 30; ++i) {
    RunFrames(1);
    nearest = std::min(nearest, glm::length(e.model->transform().position() - attackPoint));
  }
  EXPECT_LT(nearest, 0.05f) << "reaches the rig's capsule halfway";
  EXPECT_EQ(e.model->transform().position(), start) << "and is back where it started";
  // Percent grows by 3 x 1/60 per frame from 0 and the loop runs while it is at most 1.
  EXPECT_NEAR(logged.sink().Count(eng::LogLevel::Info, "PopIt ATTACK"), 21, 1);
  EXPECT_EQ(s.stage->Attacks(), 1);
}

// ---- Clip events ------------------------------------------------------------------------

TEST_F(EnemyTest, TheJumpClipHopsTheRootForwardAndLandsWhenTheArcEnds) {
  Stage& s = Quiet(1, 0);
  Enemy& e = s.enemies[0];
  const eng::Vec3 start = e.root->transform().position();
  // The clip moves the root, but the direction comes from the model's forward; the hop covers 4
  // units.
  const eng::Vec3 landing = start + e.model->transform().forward() * 4.f;
  e.popit->Jump();
  std::vector<std::string> states;
  float highest = start.y;
  // 65 frames are about 1.08 s: past the end of the arc, but before Land finishes at about 1.25 s.
  // Running longer would add a third state to the list.
  for (int i = 0; i < 65; ++i) {  // the arc ends after ~0.9 s, Land lasts 0.35 s
    RunFrames(1);
    const std::string now = StateOf(*e.animator);
    if (states.empty() || states.back() != now) states.push_back(now);
    highest = std::max(highest, e.root->transform().position().y);
  }
  EXPECT_EQ(states, (std::vector<std::string>{"Jump", "Land"}));
  EXPECT_TRUE(e.popit->IsInAir()) << "only a landing collision clears it";
  // The height is sampled once a frame and can miss the exact top of the arc, hence the wider
  // tolerance.
  EXPECT_NEAR(highest, start.y + 5.f, 0.05f);
  const eng::Vec3 at = e.root->transform().position();
  EXPECT_NEAR(at.x, landing.x, 1e-4f);
  EXPECT_NEAR(at.y, landing.y, 1e-4f);
  EXPECT_NEAR(at.z, landing.z, 1e-4f);
}

TEST_F(EnemyTest, LegStepsSwayTheRootAroundItsStartingHeading) {
  struct Case {
    std::vector<const char*> events;
    float yaw;
  };
  // Enemies start at a yaw of 180 and a step sways 25 degrees to either side. In the third case
  // the left step gives 180 - 25 = 155; measured from the right step's target it would have given
  // 205 - 25 = 180.
  const Case cases[] = {
      {{"RightLegStep"}, 205.f},
      {{"LeftLegStep"}, 155.f},
      {{"RightLegStep", "LeftLegStep"}, 155.f},  // the newer step's target stands
      {{"Landed"}, 180.f},
  };
  Stage& s = AddStage(0, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    AddEnemy(s, {4.f * static_cast<float>(i), 0.f, 0.f}, EnemyOptions{.pimples = 0});
  }
  StartLevel();
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (const char* name : cases[i].events) CallByName(*s.enemies[i].events, name);
  }
  RunFrames(1);
  // After one frame the root has begun to turn but has not arrived, so the sway is spread over
  // time and not a jump.
  EXPECT_NE(Yaw(*s.enemies[0].root), 180.f);
  EXPECT_NE(Yaw(*s.enemies[0].root), 205.f) << "over half the Idle state's 1.2 s";
  // 37 frames in all are about 0.62 s, just past the 0.6 s the sway takes.
  RunFrames(36);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].events.back());
    EXPECT_NEAR(Yaw(*s.enemies[i].root), cases[i].yaw, 0.01f);
  }
}

TEST_F(EnemyTest, TheAttackClipCountsTheLandedAttackAndHitsTheCamera) {
  // With 1 as the last argument, a single landed attack is also the one that loses the battle, as
  // the losses check below shows.
  Stage& s = AddStage(1, 0, {0.f, 0.f, 10.f}, 1);
  StartLevel();
  Enemy& e = s.enemies[0];
  e.popit->NewAttack();
  // 34 frames are about 0.57 s and the next four reach about 0.63 s, so the two sets of checks
  // stand on either side of the landing events.
  RunFrames(34);  // the landing events sit at 0.6 s of the 1 s clip
  EXPECT_EQ(s.stage->Attacks(), 0);
  EXPECT_FALSE(e.attackParticle->isPlaying());
  RunFrames(4);
  EXPECT_EQ(s.stage->Attacks(), 1);
  EXPECT_EQ(losses, 1);
  // The landing clears the request that NewAttack set.
  EXPECT_FALSE(e.animator->GetBool(EnemyPopIt::hashInAttack));
  EXPECT_TRUE(e.attackParticle->isPlaying());
  EXPECT_EQ(StateOf(*cameraAnimator), "Hit");
}

TEST_F(EnemyTest, AttackParticleBurstPlaysTheAttackParticles) {
  Stage& s = Quiet(1, 0);
  CallByName(*s.enemies[0].popit, "AttackParticleBurst");
  EXPECT_TRUE(s.enemies[0].attackParticle->isPlaying());
}

// ---- Shipped templates ------------------------------------------------------------------

TEST_F(EnemyTest, ShippedEnemyTemplatesFollowTheLayoutAndCanBeBeaten) {
  HubRecorder<Death> deaths;
  const char* paths[] = {"templates/enemy_square.json", "templates/enemy_circle.json",
                         "templates/enemy_heart.json", "templates/enemy_star.json"};
  StartLevel();
  std::vector<eng::SceneObject*> roots;
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    eng::ObjectTemplate* t = LoadAsset<eng::ObjectTemplate>(path);
    ASSERT_TRUE(t);
    // Not under a stage: a stage holding none of them would clear, and take them all along,
    // at the first death.
    eng::SceneObject& root = world->Instantiate(t->root());
    roots.push_back(&root);
    eng::Transform* model = root.transform().Find("Model");
    ASSERT_TRUE(model);
    const eng::SceneObject& m = model->sceneObject();
    ASSERT_TRUE(m.GetComponent<EnemyPopIt>());
    EXPECT_TRUE(m.GetComponent<AddforceToJump>());
    EXPECT_TRUE(m.GetComponent<eng::Collider>());
    EXPECT_TRUE(m.GetComponent<eng::Rigidbody>());
    ASSERT_TRUE(m.GetComponent<eng::Animator>());
    EXPECT_EQ(m.GetComponent<eng::Animator>()->controller.get(), enemyMachine);
    const EnemyPopIt& popit = *m.GetComponent<EnemyPopIt>();
    EXPECT_TRUE(popit.PimpleButton());
    EXPECT_TRUE(popit.ParticleForPimple());
    EXPECT_TRUE(popit._deathPopit);
    ASSERT_TRUE(popit.AttackParticle());
    EXPECT_TRUE(popit.AttackParticle()->transform().IsChildOf(*model));
    int pimples = 0;
    // Only direct children of the model are looked at, so a pimple nested deeper would not count
    // towards the minimum.
    for (const eng::Transform* child : model->children()) {
      const eng::SceneObject& p = child->sceneObject();
      if (!p.GetComponent<Pimple>()) continue;
      ++pimples;
      EXPECT_EQ(p.layer(), kPimpleLayer) << p.name();
      const eng::SphereCollider* c = p.GetComponent<eng::SphereCollider>();
      ASSERT_TRUE(c) << p.name();
      EXPECT_TRUE(c->isTrigger);
      const eng::SkinnedMeshRenderer* r = p.GetComponent<eng::SkinnedMeshRenderer>();
      ASSERT_TRUE(r) << p.name();
      // The pop eases blend shape 0, so the mesh needs at least that one.
      EXPECT_GE(r->blendShapeCount(), 1);
    }
    EXPECT_GE(pimples, 8);
  }
  RunFrames(1);  // the copies' first frames
  for (size_t i = 0; i < roots.size(); ++i) {
    EnemyPopIt* popit = roots[i]->GetComponentInChildren<EnemyPopIt>();
    // A copy is needed: each pick takes its pimple out of the enemy's own list, and looping over
    // that list while it shrinks would break the iteration.
    const std::vector<eng::Ref<Pimple>> pimples = popit->Pimples();
    // The shipped coin flies packed: its copies are rows of the world's coin flights.
    const auto coinsNow = [this] {
      // Find gives null when the world has no coin flights, which counts as none in the air.
      // Adding both kinds keeps the check independent of how a coin is drawn.
      const CoinFlights* flights = CoinFlights::Find(*world);
      return LiveRoots("Coin") + (flights ? static_cast<int>(flights->InFlight()) : 0);
    };
    const int coins = coinsNow();
    for (const eng::Ref<Pimple>& p : pimples) Touch(*p.get());
    EXPECT_EQ(coinsNow(), coins + static_cast<int>(pimples.size()));
    // Enemies fall one at a time. The later ones hear these picks too, but still hold their own
    // pimples.
    EXPECT_EQ(deaths.count(), i + 1);
    EXPECT_TRUE(roots[i]->destroyed());
  }
  // One effect for each template, all still present because no frame has run since the first
  // death.
  EXPECT_EQ(LiveRoots("PopitDeath"), 4);
}

}  // namespace
}  // namespace battle_test
