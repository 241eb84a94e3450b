// A level played headless through the real touch path: the shipped main scene boots and
// its scene provider loads the first level; then a test level takes that level's place and
// the rig is bound to its road, as a level load does. Frames run at 60 fps, and touches go
// through the input's raw feed at the screen points where the main camera sees the pimples.
//
// The test level is a straight road with two stages of shipped pop-it enemies
// (templates/enemy_*.json) well inside a portrait view, the first stage's trigger around the
// rig's start, and a win trigger near the far end. The won run fights both stages: each
// pimple popped by a touch held for one physics step, the coins followed to the counter,
// each cleared stage sending the rig on, and the win at the road's end. The lost run touches
// nothing: the first stage's enemies hop into their attack volume and attack until the
// stage's limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_stage.h"
#include "battle/coin_flights.h"
#include "battle/coin_move.h"
#include "battle/enemy_pop_it.h"
#include "battle/pimple.h"
#include "battle/player_coins_manager.h"
#include "battle/popit_death.h"
#include "battle/raycast_controll.h"
#include "core/event_aggregator.h"
#include "core/save_load_system.h"
#include "engine/camera.h"
#include "engine/haptics.h"
#include "engine/input_script.h"
#include "engine/scene_loader.h"
#include "game/fixture.h"
#include "game/game_c.h"
#include "game/levels_controller.h"
#include "runner/level_path.h"
#include "runner/path_follower.h"
#include "runner/player.h"

namespace {

// Stage 1 12 ahead, its trigger around the start; stage 2 at 40, its trigger 28 ahead, past
// where the move-on from stage 1 has finished speeding up; the win at 55.
constexpr const char* kTestLevel = R"({
  "name": "Battle Test Level",
  "objects": [
    {"name": "LevelScript", "components": [{"type": "LevelScript"}]},
    {"name": "Path", "components": [
      {"type": "BezierPath", "fields": {"points": [[0, 0, 0], [0, 0, 60]]}},
      {"type": "LevelPath", "fields": {"startDistance": 0, "end": 2}}]},
    {"name": "Stages", "children": [
      {"name": "Stage 1", "position": [0, 0, 12], "components": [
        {"type": "BattleStage", "fields": {"_attacksToLoose": 3, "_waitTimeBeforeMoveOn": 0.5,
                                           "_rotationDuration": 0.5}}],
       "children": [
        {"name": "BattleTrigger", "position": [0, 1, -12], "components": [
          {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 4]}},
          {"type": "BattleTrigger", "fields": {
            "_objectLookAt": {"object": "Stages/Stage 1"}, "_rotateDuration": 0.5,
            "_stopDuration": 0.3,
            "_battleStage": {"object": "Stages/Stage 1", "component": "BattleStage"}}}]},
        {"name": "AttackVolume", "position": [0, 4, -8.75], "components": [
          {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [14, 12, 6.5]}},
          {"type": "EnemyAttackTrigger"}]}]},
      {"name": "Stage 2", "position": [0, 0, 40], "components": [
        {"type": "BattleStage", "fields": {
          "_attacksToLoose": 3, "_waitTimeBeforeMoveOn": 0.5, "_rotationDuration": 0.5,
          "_objectToLookAtAfterBattleEnd": {"object": "Stages/Stage 2/LookAfter"}}}],
       "children": [
        {"name": "LookAfter", "position": [0, 1.7, 20]},
        {"name": "BattleTrigger", "position": [0, 1, -12], "components": [
          {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 4]}},
          {"type": "BattleTrigger", "fields": {
            "_objectLookAt": {"object": "Stages/Stage 2"}, "_rotateDuration": 0.5,
            "_stopDuration": 0.3,
            "_battleStage": {"object": "Stages/Stage 2", "component": "BattleStage"}}}]},
        {"name": "AttackVolume", "position": [0, 4, -8.75], "components": [
          {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [14, 12, 6.5]}},
          {"type": "EnemyAttackTrigger"}]}]}]},
    {"name": "WinTrigger", "position": [0, 1, 55], "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [6, 4, 2]}},
      {"type": "WinTrigger"}]}
  ]
})";

// The enemies, dropped below their stage as a designer drops templates there, facing the
// road's start.
struct Placement {
  const char* enemy;
  const char* stage;
  eng::Vec3 offset;
};
const Placement kEnemies[] = {
    {"templates/enemy_circle.json", "Stages/Stage 1", {-1.3f, 0.f, 0.f}},
    {"templates/enemy_square.json", "Stages/Stage 1", {1.3f, 0.f, 0.f}},
    {"templates/enemy_heart.json", "Stages/Stage 2", {0.f, 0.f, 0.f}},
};

using GameEvents::AllEnemiesOnCurrentBattleStageDead;
using GameEvents::BattleTriggerEnteredEvent;
using GameEvents::CoinAddedEvent;
using GameEvents::PimpleTouchedEvent;

// Every post of one hub record type while it lives, with a look at the world inside each.
template <class T>
class Posts {
 public:
  Posts() : connection_(EventAggregator::Connect<T>(Callback())) {}
  Posts(const Posts&) = delete;
  Posts& operator=(const Posts&) = delete;

  int count = 0;
  std::function<void(eng::Component* sender)> onPost;

 private:
  EventAggregator::Callback<T> Callback() {
    return EventAggregator::Callback<T>::template Bind<&Posts::On>(this);
  }
  void On(eng::Component* sender, const T&) {
    ++count;
    if (onPost) onPost(sender);
  }

  eng::Connection connection_;
};

// Counts the physics steps, so a touch can be held until exactly one has run.
class StepCounter : public eng::Component {
  BR_COMPONENT(StepCounter)

 public:
  int steps = 0;

 protected:
  void OnPhysicsStep() override { ++steps; }
};

class BattleLevel : public spine_test::SpineTest {
 protected:
  // Boots the shipped game, waits for the first level, puts the test level in its place and
  // waits for the first battle.
  void Play() {
    main = LoadMainScene(*world);
    ASSERT_TRUE(main.scene && main.game);
    LevelsController* levels = LevelsController::Instance();
    ASSERT_TRUE(levels);
    levels->OnLevelLoaded.Subscribe([this] { ++loads; });
    main.game->OnLevelEnd.Subscribe([this](bool win) { ends.push_back(win); });
    steps = &main.scene->CreateObject("StepCounter").AddComponent<StepCounter>();
    for (int i = 0; i < 120 && loads == 0; ++i) RunFrames(1);
    ASSERT_EQ(loads, 1) << "the first level never loaded";
    eng::Scene* shipped = nullptr;
    for (const auto& scene : world->scenes()) {
      if (scene.get() != main.scene) shipped = scene.get();
    }
    ASSERT_TRUE(shipped);
    player = Player::Instance();
    ASSERT_TRUE(player && player->CoinsManager() && RaycastControll::Instance());
    view = eng::Camera::main();
    ASSERT_TRUE(view);

    std::vector<eng::LoadError> errors;
    std::unique_ptr<eng::Scene> loaded =
        eng::LoadSceneText(kTestLevel, "battle test level", *world, world->assets(), errors);
    ASSERT_TRUE(loaded) << eng::FormatErrors(errors);
    world->RemoveScene(*shipped);
    eng::Scene& level = world->AddScene(std::move(loaded));
    world->ActivateScene(level);
    for (const Placement& p : kEnemies) {
      eng::ObjectTemplate* enemy = world->assets().LoadTemplate(p.enemy, *world, errors);
      ASSERT_TRUE(enemy) << eng::FormatErrors(errors);
      eng::SceneObject* stage = level.Find(p.stage);
      ASSERT_TRUE(stage);
      eng::Transform& at = stage->transform();
      world->Instantiate(enemy->root(), at.TransformPoint(p.offset),
                         eng::EulerToQuat({0.f, 180.f, 0.f}), &at);
    }
    const LevelPath* road = nullptr;
    for (const auto& o : level.objects()) {
      if (BattleStage* s = o->GetComponent<BattleStage>()) stages.emplace_back(s);
      if (!road) road = o->GetComponent<LevelPath>();
    }
    ASSERT_EQ(stages.size(), 2u);
    ASSERT_TRUE(road);
    battles.count = 0;  // the shipped level's first battle began before it went
    startedBefore = LoggedContaining(eng::LogLevel::Info, "Battle started");
    player->BindToLevel(road);
    ASSERT_TRUE(RunUntil([this] { return battles.count == 1; }, 1.f));
    for (const auto& stage : stages) ASSERT_FALSE(stage->EnemyPopits().empty());
  }

  // One frame, then a look at the death effects: the most ring coins each has held.
  void Step() {
    RunFrames(1);
    const CoinFlights* flights = CoinFlights::Find(*world);
    for (const auto& o : main.scene->objects()) {
      PopitDeath* death = o->GetComponent<PopitDeath>();
      if (!death || o->destroyed()) continue;
      size_t coins = flights ? flights->CountUnder(o->transform()) : 0;
      for (const eng::Transform* child : o->transform().children()) {
        if (child->sceneObject().GetComponent<CoinMove>()) ++coins;
      }
      // Looked up by live reference: a gone effect's address may come back for a new one.
      auto it = std::find_if(rings.begin(), rings.end(),
                             [death](const Ring& r) { return r.effect.get() == death; });
      if (it == rings.end()) it = rings.insert(rings.end(), Ring{death, 0});
      if (coins > it->most) it->most = coins;
    }
  }
  template <class Done>
  bool RunUntil(Done done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.f) && !done(); ++i) Step();
    return done();
  }
  int DeathEffects() const {
    int n = 0;
    for (const auto& o : main.scene->objects()) {
      if (!o->destroyed() && o->GetComponent<PopitDeath>()) ++n;
    }
    return n;
  }
  // Empty once the stage is gone.
  static std::vector<Pimple*> LivePimples(const eng::Ref<BattleStage>& stage) {
    std::vector<Pimple*> out;
    if (!stage) return out;
    for (const auto& e : stage->EnemyPopits()) {
      if (!e || e->destroyed()) continue;
      for (const auto& p : e->Pimples()) {
        if (p && p->IsActive()) out.push_back(p.get());
      }
    }
    return out;
  }
  // What a stage pays when every pimple is popped: a coin per pimple, and each enemy's
  // death reward when it leaves a death effect.
  static int Payout(const BattleStage& stage) {
    int coins = 0;
    for (const auto& e : stage.EnemyPopits()) {
      if (e->PimpleButton()) coins += static_cast<int>(e->Pimples().size());
      if (e->_deathPopit && e->PimpleButton()) coins += e->_rewardOnDeath;
    }
    return coins;
  }
  // Coins on their way; `loose` counts only those not in a death effect's ring.
  int FlyingCoins(bool loose = false) const {
    int n = 0;
    if (const CoinFlights* flights = CoinFlights::Find(*world)) {
      flights->States(states);
      for (const CoinFlights::CoinState& c : states) n += !loose || !c.parent ? 1 : 0;
    }
    for (const auto& o : main.scene->objects()) {
      if (o->destroyed() || !o->activeInHierarchy() || !o->GetComponent<CoinMove>()) continue;
      if (!loose || !o->transform().parent()) ++n;
    }
    return n;
  }
  int SavedCoins() const { return SLS::Data().Game.Coins.Value(); }
  int LevelCoins() const { return player->CoinsManager()->CoinsOnCurrentLevel(); }
  eng::CountingHaptics& haptics() const {
    return dynamic_cast<eng::CountingHaptics&>(world->haptics());
  }

  MainScene main;
  mutable std::vector<CoinFlights::CoinState> states;
  Player* player = nullptr;
  eng::Camera* view = nullptr;
  StepCounter* steps = nullptr;
  std::vector<eng::Ref<BattleStage>> stages;  // in the level's order
  Posts<BattleTriggerEnteredEvent> battles;
  int startedBefore = 0;
  struct Ring {
    eng::Ref<PopitDeath> effect;
    size_t most = 0;
  };
  std::vector<Ring> rings;  // every death effect seen, with the most ring coins it held
  int loads = 0;
  std::vector<bool> ends;
};

TEST_F(BattleLevel, EveryPimplePoppedByTouchPaysOutAndEachClearedStageSendsTheRigOnToTheWin) {
  Play();
  const int savedBefore = SavedCoins();
  EXPECT_EQ(LevelCoins(), 0);
  Posts<PimpleTouchedEvent> picks;
  Posts<AllEnemiesOnCurrentBattleStageDead> cleared;
  Posts<CoinAddedEvent> arrivals;
  int arrived = 0;
  int arrivedLoose = 0;  // pop coins, not ring coins
  arrivals.onPost = [&](eng::Component* coin) {
    ++arrived;
    if (!coin->transform().parent()) ++arrivedLoose;
    EXPECT_EQ(SavedCoins(), savedBefore + arrived);
    EXPECT_EQ(LevelCoins(), arrived);
  };

  test::ScriptedFinger finger(world->input());
  int popped = 0;
  int expected = 0;
  int deaths = 0;
  for (size_t s = 0; s < stages.size(); ++s) {
    SCOPED_TRACE(testing::Message() << "stage " << s + 1);
    ASSERT_TRUE(RunUntil([&] { return battles.count == static_cast<int>(s) + 1; }, 30.f))
        << "the rig never reached the stage's trigger";
    BattleStage& stage = *stages[s];
    expected += Payout(stage);
    deaths += static_cast<int>(stage.EnemyPopits().size());
    const float travelled = player->PathFollower()->DistanceTravelled();

    // One touch per pimple, held until one physics step has run: one pick, one coin.
    for (std::vector<Pimple*> left = LivePimples(stages[s]); !left.empty();
         left = LivePimples(stages[s])) {
      Pimple* target = left.front();
      const eng::Vec3 at = view->WorldToScreenPoint(target->transform().position());
      ASSERT_TRUE(at.z > 0.f && at.x > 0.f && at.x < 1080.f && at.y > 0.f && at.y < 1920.f)
          << "a pimple out of view at " << at.x << ", " << at.y;
      const eng::Ref<Pimple> touched(target);  // gone with its enemy when it was the last
      const int madeBefore = FlyingCoins(/*loose=*/true) + arrivedLoose;
      // A frame without a physics step lets the world move on before the pick: the finger
      // follows the pimple to where it is now.
      finger.Press(eng::Vec2{at});
      int ran = 0;
      for (int tries = 0; tries < 3 && ran == 0; ++tries) {
        steps->steps = 0;
        Step();
        ran = steps->steps;
        if (ran == 0 && touched) {
          finger.MoveTo(eng::Vec2{view->WorldToScreenPoint(touched->transform().position())});
        }
      }
      ASSERT_EQ(ran, 1);
      ++popped;
      ASSERT_EQ(picks.count, popped);
      EXPECT_TRUE(!touched || !touched->IsActive());
      EXPECT_EQ(FlyingCoins(/*loose=*/true) + arrivedLoose, madeBefore + 1) << "a coin per pop";
      finger.Release();
      Step();
    }
    EXPECT_EQ(cleared.count, static_cast<int>(s) + 1);
    EXPECT_FALSE(stages[s]) << "the cleared stage removed itself";

    // The rig moves on: a wait, a turn, then the ride.
    ASSERT_TRUE(RunUntil(
        [&] { return player->PathFollower()->DistanceTravelled() > travelled + 0.5f; }, 10.f));
  }

  // Every death effect has squashed, burst and paid its ring; every coin reached the counter.
  ASSERT_TRUE(RunUntil([&] { return arrived >= expected && FlyingCoins() == 0; }, 10.f));
  EXPECT_EQ(arrived, expected);
  EXPECT_EQ(haptics().mediumTaps(), deaths);
  EXPECT_EQ(rings.size(), static_cast<size_t>(deaths));
  for (const Ring& r : rings) EXPECT_EQ(r.most, 10u) << "a ring of ten per death";
  EXPECT_TRUE(RunUntil([&] { return DeathEffects() == 0; }, 5.f))
      << "the effects remove themselves";
  EXPECT_EQ(SavedCoins(), savedBefore + expected);
  EXPECT_EQ(LevelCoins(), expected);

  ASSERT_TRUE(RunUntil([&] { return !ends.empty(); }, 60.f)) << "the rig never reached the win";
  EXPECT_EQ(ends, std::vector<bool>{true});
  EXPECT_EQ(LoggedContaining(eng::LogLevel::Info, "WIN UI" + std::to_string(expected)), 1);
  EXPECT_EQ(LoggedContaining(eng::LogLevel::Info, "Battle started") - startedBefore,
            static_cast<int>(stages.size()));
  EXPECT_EQ(
      LoggedContaining(eng::LogLevel::Warning, "") + LoggedContaining(eng::LogLevel::Error, ""), 0);
}

TEST_F(BattleLevel, WithoutATouchTheFirstStagesEnemiesAttackUntilItsLimitLosesTheLevel) {
  Play();
  BattleStage* first = stages.front().get();
  const int limit = first->_attacksToLoose;
  ASSERT_GT(limit, 0);
  std::vector<int> attacksAtEnd;
  main.game->OnLevelEnd.Subscribe(
      [first, &attacksAtEnd](bool) { attacksAtEnd.push_back(first->Attacks()); });
  const int savedBefore = SavedCoins();

  ASSERT_TRUE(RunUntil([&] { return !ends.empty(); }, 60.f)) << "the level was never lost";
  EXPECT_FALSE(ends[0]);
  EXPECT_EQ(attacksAtEnd[0], limit) << "lost at the limit, not before";
  for (const bool win : ends) EXPECT_FALSE(win);
  EXPECT_EQ(SavedCoins(), savedBefore);
  EXPECT_EQ(LevelCoins(), 0);
  EXPECT_TRUE(stages.front()) << "the stage stands: nobody died";
  EXPECT_EQ(
      LoggedContaining(eng::LogLevel::Warning, "") + LoggedContaining(eng::LogLevel::Error, ""), 0);
}

}  // namespace
