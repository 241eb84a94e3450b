// The death effect, the flying coins, the coin manager and the self-destruct timer at 60 fps:
// the squash phases and their bounds, the coin ring, the flight to the counter's point in
// front of the camera, the saved total and the level's count, and the shipped death effect
// lasting until its last ring coin has arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle/coin_flights.h"
#include "battle/coin_move.h"
#include "battle/fixture.h"
#include "battle/player_coins_manager.h"
#include "battle/popit_death.h"
#include "core/save_load_system.h"
#include "effects/auto_destroy.h"
#include "effects/object_rotate_control.h"
#include "engine/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace {

using battle_test::HubRecorder;
using GameEvents::CoinAddedEvent;

constexpr float kDt = spine_test::kFrameTime;

// The battle fixture's rig with a main camera at its eye facing +z, the coin manager wired
// into the player, and the heads-up counter: an element tagged "CoinUI" pinned by its top
// centre 100 canvas units below the top of a 1080 x 1920 screen.
class DeathAndCoinsTest : public battle_test::BattleFixture {
 protected:
  DeathAndCoinsTest() {
    eng::SceneObject& eye = world->CreateObject("MainCamera", rig);
    eye.SetTag(eng::Camera::kMainCameraTag);
    view = &eye.AddComponent<eng::Camera>();

    coins = &rig->AddComponent<PlayerCoinsManager>();
    player->_coinsManager = coins;

    eng::SceneObject& hud = world->CreateObject("HUD");
    hud.AddComponent<eng::ui::Canvas>();
    counter = &world->CreateObject("CoinCounter", &hud);
    counter->SetTag(CoinMove::kCoinUITag);
    counterRect = &counter->AddComponent<eng::ui::RectTransform>();
    counterRect->anchorMin = counterRect->anchorMax = {0.5f, 1.f};
    counterRect->pivot = {0.5f, 1.f};
    counterRect->anchoredPosition = {0.f, -100.f};
    counterRect->sizeDelta = {200.f, 80.f};
    counter->AddComponent<eng::ui::Image>();

    shippedCoin = LoadAsset<eng::ObjectTemplate>("templates/coin.json");
    bodyMesh = MakeBodyMesh();
  }

  // A death effect in the main scene: the effect object with PopitDeath, its body (a
  // skinned mesh with shapes 0 and 1 at the given weights) and its burst, as children.
  PopitDeath& MakeDeath(eng::Vec3 at, float yaw = 0.f, float scale = 1.f, float shape0 = 0.f,
                        float shape1 = 0.f) {
    eng::SceneObject& effect = world->CreateObject("Death");
    effect.transform().SetPosition(at);
    effect.transform().SetEulerAngles({0.f, yaw, 0.f});
    effect.transform().SetLocalScale(eng::Vec3{scale});
    eng::SceneObject& body = world->CreateObject("Body", &effect);
    eng::SkinnedMeshRenderer& skin = body.AddComponent<eng::SkinnedMeshRenderer>();
    skin.SetSharedMesh(bodyMesh);
    skin.SetBlendShapeWeight(0, shape0);
    skin.SetBlendShapeWeight(1, shape1);
    eng::SceneObject& burst = world->CreateObject("Burst", &effect);
    eng::ParticleSystem& particles = burst.AddComponent<eng::ParticleSystem>();
    particles.playOnAwake = false;
    PopitDeath& death = effect.AddComponent<PopitDeath>();
    death._skinMeshRenderer = &skin;
    death._deathEffect = &particles;
    return death;
  }
  static eng::SkinnedMeshRenderer& Body(const PopitDeath& d) { return *d._skinMeshRenderer; }

  // A live copy of the shipped coin: until its first frame hands it to the packed flights
  // its fields may be changed.
  CoinMove& SpawnCoin(eng::Vec3 at) {
    eng::SceneObject& c = world->Instantiate(shippedCoin->root(), at, eng::kQuatIdentity);
    return *c.GetComponent<CoinMove>();
  }
  CoinFlights& Flights() const { return CoinFlights::Of(*world); }
  CoinFlights::CoinState Coin(CoinFlights::Handle h) const {
    CoinFlights::CoinState s;
    EXPECT_TRUE(Flights().Read(h, s));
    return s;
  }
  // Where coins fly: 5 units in front of the camera, under the counter's pivot.
  eng::Vec3 CounterPoint() const {
    const eng::ui::Rect r = counterRect->ScreenRect(view->screenSize());
    const eng::Vec2 pivot = r.min + r.size * counterRect->pivot;
    return view->ScreenToWorldPoint({pivot, 5.f});
  }
  int SavedCoins() const { return SLS::Data().Game.Coins.Value(); }
  // Coins in flight with `o` as parent: packed ones and any that fly as objects.
  size_t CoinsUnder(const eng::SceneObject& o) const {
    size_t n = Flights().CountUnder(o.transform());
    for (const eng::Transform* child : o.transform().children()) {
      if (child->sceneObject().GetComponent<CoinMove>()) ++n;
    }
    return n;
  }

  eng::Camera* view = nullptr;
  PlayerCoinsManager* coins = nullptr;
  eng::SceneObject* counter = nullptr;
  eng::ui::RectTransform* counterRect = nullptr;
  eng::ObjectTemplate* shippedCoin = nullptr;
  eng::Mesh* bodyMesh = nullptr;

 private:
  eng::Mesh* MakeBodyMesh() {
    auto mesh = std::make_unique<eng::Mesh>();
    const eng::Vec3 vertices[] = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
    const eng::Vec3 squash[] = {{0.f, -0.5f, 0.f}, {0.f, -0.5f, 0.f}, {0.f, -0.5f, 0.f}};
    const eng::Vec3 spread[] = {{-0.5f, 0.f, 0.f}, {0.5f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    mesh->SetVertices(vertices);
    mesh->AddBlendShape("Squash", squash);
    mesh->AddBlendShape("Spread", spread);
    return dynamic_cast<eng::Mesh*>(world->assets().Add("meshes/test_death_body", std::move(mesh)));
  }
};

// ---- The death effect ---------------------------------------------------------------------

// Coin i sits at the angle i x (360 / n in whole degrees) on a vertical ring of radius 6 in
// the world's x-y plane, starting straight above the effect: (-sin a, cos a, 0) x 6. The
// quaternion-as-degrees quirk tilts a turned effect's ring by at most a degree; a scaled
// effect keeps the coins' world size (their local scale shrinks instead).
TEST_F(DeathAndCoinsTest, TheRewardIsARingOfCoinsAboveTheEffect) {
  StartLevel();
  struct Case {
    int reward;
    float yaw;
    float scale;
    std::vector<float> angles;
    float tolerance;
  };
  const Case cases[] = {
      {10, 0.f, 1.f, {0, 36, 72, 108, 144, 180, 216, 252, 288, 324}, 1e-4f},
      {7, 0.f, 1.f, {0, 51, 102, 153, 204, 255, 306}, 1e-4f},
      {1, 0.f, 1.f, {0}, 1e-4f},
      {10, 180.f, 2.f, {0, 36, 72, 108, 144, 180, 216, 252, 288, 324}, 0.11f},
      {0, 0.f, 1.f, {}, 0.f},
      {-3, 0.f, 1.f, {}, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reward << " coins, yaw " << c.yaw);
    const eng::Vec3 centre{1.f, 2.f, 12.f};
    PopitDeath& death = MakeDeath(centre, c.yaw, c.scale);
    death.Reward(c.reward);
    death.PimpleButton(coinTemplate);
    death.RewardOnDeath();
    const eng::Transform& effect = death.transform();
    std::vector<const eng::Transform*> ring;
    for (const eng::Transform* child : effect.children()) {
      if (child->sceneObject().name() == "Coin") ring.push_back(child);
    }
    ASSERT_EQ(ring.size(), c.angles.size());
    for (size_t i = 0; i < ring.size(); ++i) {
      const float a = glm::radians(c.angles[i]);
      const eng::Vec3 expected = centre + eng::Vec3{-std::sin(a), std::cos(a), 0.f} * 6.f;
      const eng::Vec3 at = ring[i]->position();
      EXPECT_NEAR(at.x, expected.x, c.tolerance) << i;
      EXPECT_NEAR(at.y, expected.y, c.tolerance) << i;
      EXPECT_NEAR(at.z, expected.z, c.tolerance) << i;
      EXPECT_LT(eng::AngleBetween(ring[i]->rotation(), eng::kQuatIdentity), 1e-3f);
      EXPECT_NEAR(ring[i]->lossyScale().x, 1.f, 1e-5f);
      EXPECT_NEAR(ring[i]->localScale().x, 1.f / c.scale, 1e-5f);
    }
    world->Destroy(death.sceneObject());
    RunFrames(1);
  }
}

// A phase tests its bound before every pass, the first included: past the bound it ends
// inside its start call; on the bound (the bounds are inclusive) it makes one pass.
TEST_F(DeathAndCoinsTest, ASquashPhaseAlreadyPastItsBoundEndsAtOnce) {
  StartLevel();
  using Phase = eng::Routine (PopitDeath::*)();
  struct Case {
    const char* name;
    Phase phase;
    int shape;
    float weight;
    int passes;
  };
  const Case cases[] = {
      {"vertical plus", &PopitDeath::DeathSquishVerticalPlus, 0, 35.5f, 0},
      {"vertical plus", &PopitDeath::DeathSquishVerticalPlus, 0, 35.f, 1},
      {"vertical minus", &PopitDeath::DeathSquishVerticalMinus, 0, 9.9f, 0},
      {"vertical minus", &PopitDeath::DeathSquishVerticalMinus, 0, 10.f, 1},
      {"horizontal plus", &PopitDeath::DeathSquishHorizontalPlus, 1, 60.5f, 0},
      {"horizontal plus", &PopitDeath::DeathSquishHorizontalPlus, 1, 60.f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " from " << c.weight);
    PopitDeath& death = MakeDeath({0.f, 0.f, 10.f});
    Body(death).SetBlendShapeWeight(c.shape, c.weight);
    const eng::RoutineHandle run = death.StartRoutine((death.*c.phase)());
    int passes = 0;
    while (run.Running() && passes < 100) {
      RunFrames(1);
      ++passes;
    }
    EXPECT_EQ(passes, c.passes);
    if (c.passes == 0) {
      EXPECT_EQ(Body(death).GetBlendShapeWeight(c.shape), c.weight);
    }
    world->Destroy(death.sceneObject());
    RunFrames(1);
  }
}

// From a fresh body: shape 0 rises past 35, falls below 10, then shape 1 passes 60; then the
// body goes, the burst plays, one medium tap, ten coins. The effect itself stays.
TEST_F(DeathAndCoinsTest, TheChainSquashesThenBurstsTapsAndPaysOut) {
  StartLevel();
  PopitDeath& death = MakeDeath({0.f, 0.f, 10.f});
  eng::SkinnedMeshRenderer& body = Body(death);
  eng::Ref<eng::SceneObject> bodyObject(&body.sceneObject());
  eng::ParticleSystem& burst = *death._deathEffect;
  death.Reward(10);
  death.PimpleButton(shippedCoin);
  death.Kill();

  enum class Seen { Rising, Falling, Spreading };
  Seen seen = Seen::Rising;
  float lastSpread = 0.f;
  int frames = 0;
  while (bodyObject && frames < 200) {
    const float w0 = body.GetBlendShapeWeight(0);
    lastSpread = body.GetBlendShapeWeight(1);
    if (seen == Seen::Rising && w0 > 35.f) seen = Seen::Falling;
    if (seen == Seen::Falling && w0 < 10.f) seen = Seen::Spreading;
    if (seen != Seen::Spreading) {
      EXPECT_EQ(lastSpread, 0.f) << "frame " << frames;
    }
    EXPECT_EQ(CoinsUnder(death.sceneObject()), 0u);
    EXPECT_EQ(haptics().mediumTaps(), 0);
    RunFrames(1);
    ++frames;
  }
  ASSERT_FALSE(bodyObject);
  EXPECT_EQ(seen, Seen::Spreading);
  EXPECT_GT(lastSpread, 60.f);
  EXPECT_GT(frames, 30);
  EXPECT_TRUE(burst.isPlaying());
  EXPECT_EQ(haptics().mediumTaps(), 1);
  EXPECT_EQ(death.transform().childCount(), 1u);  // the burst; the ring flies packed
  EXPECT_EQ(CoinsUnder(death.sceneObject()), 10u);
  RunFrames(120);
  EXPECT_FALSE(death.sceneObject().destroyed());
  EXPECT_EQ(haptics().mediumTaps(), 1);
}

// Every shipped death effect keeps the toy's face through the squash: its eyes and pressed
// bubbles stay on the front of the body as drawn, however flat and wide it gets, and go with
// the body when it bursts.
TEST_F(DeathAndCoinsTest, TheShippedDeathEffectsKeepTheFaceOnTheSquashingBody) {
  StartLevel();
  const char* const shippedDeaths[] = {"popit_death",
                                       "popit_death_circle_lilac",
                                       "popit_death_circle_mint",
                                       "popit_death_heart_lilac",
                                       "popit_death_heart_pink",
                                       "popit_death_square_orange",
                                       "popit_death_square_sky",
                                       "popit_death_star_pink",
                                       "popit_death_star_yellow"};
  for (const char* name : shippedDeaths) {
    SCOPED_TRACE(name);
    eng::ObjectTemplate* shipped =
        LoadAsset<eng::ObjectTemplate>((std::string("templates/") + name + ".json").c_str());
    ASSERT_TRUE(shipped);
    eng::SceneObject& effect =
        world->Instantiate(shipped->root(), {0.f, 0.f, 10.f}, eng::EulerToQuat({0.f, 180.f, 0.f}));
    PopitDeath* death = effect.GetComponent<PopitDeath>();
    ASSERT_TRUE(death && death->_skinMeshRenderer && death->_face);
    eng::Transform& face = *death->_face.get();
    ASSERT_EQ(face.parent(), &death->_skinMeshRenderer->transform());
    int eyes = 0, bubbles = 0;
    for (const eng::Transform* part : face.children()) {
      const eng::SceneObject& o = part->sceneObject();
      if (o.GetComponent<eng::MeshRenderer>()) ++eyes;
      const auto* bubble = o.GetComponent<eng::SkinnedMeshRenderer>();
      if (bubble && bubble->GetBlendShapeWeight(0) == 100.f) ++bubbles;  // pressed
    }
    EXPECT_EQ(eyes, 2);
    EXPECT_GE(bubbles, 9);

    const eng::SkinnedMeshRenderer& body = *death->_skinMeshRenderer;
    const auto drawnBounds = [&body] {
      eng::Bounds b{eng::Vec3{1e9f}, eng::Vec3{-1e9f}};
      for (const eng::Vec3& v : body.CurrentVertices()) {
        b.min = glm::min(b.min, v);
        b.max = glm::max(b.max, v);
      }
      return b;
    };
    // Where each part sits on the body's front, as a fraction of its width and height.
    const eng::Bounds rest = drawnBounds();
    std::vector<eng::Vec2> spots;
    for (const eng::Transform* part : face.children()) {
      spots.push_back(eng::Vec2(part->localPosition() - rest.min) / eng::Vec2(rest.size()));
    }
    eng::Ref<eng::SceneObject> faceAlive(&face.sceneObject());
    death->Reward(0);
    death->Kill();
    float flattest = 1.f, widest = 1.f;
    for (int frame = 0; faceAlive && frame < 200; ++frame) {
      const eng::Bounds now = drawnBounds();
      const eng::Vec3 scale = face.localScale();
      flattest = std::min(flattest, scale.y);
      widest = std::max(widest, scale.x);
      for (size_t i = 0; i < face.childCount(); ++i) {
        const eng::Transform& part = face.GetChild(i);
        const eng::Vec3 at = scale * part.localPosition();  // in the body's space
        const eng::Vec2 spot = eng::Vec2(at - now.min) / eng::Vec2(now.size());
        EXPECT_LT(glm::length(spot - spots[i]), 0.01f)
            << part.sceneObject().name() << " slid on the body at frame " << frame;
        EXPECT_NEAR(at.z, now.max.z, 0.12f) << part.sceneObject().name() << " at frame " << frame;
      }
      RunFrames(1);
    }
    EXPECT_FALSE(faceAlive);
    EXPECT_LT(flattest, 0.8f);
    EXPECT_GT(widest, 1.25f);
    world->Destroy(effect);
    RunFrames(1);
  }
}

// A body past the first bound goes straight to the second phase inside Kill(), and with
// shape 1 past its bound the burst follows in the very pass that ends the second phase.
TEST_F(DeathAndCoinsTest, TheChainLosesNoFrameOnSkippedPhases) {
  StartLevel();
  PopitDeath& death = MakeDeath({0.f, 0.f, 10.f}, 0.f, 1.f, 50.f, 70.f);
  eng::SkinnedMeshRenderer& body = Body(death);
  death.Reward(3);
  death.PimpleButton(shippedCoin);
  death.Kill();
  EXPECT_FLOAT_EQ(body.GetBlendShapeWeight(0), eng::Lerp(50.f, 1.f, kDt * 10.f));
  int framesBelowTen = 0;
  float spread = 0.f;
  while (CoinsUnder(death.sceneObject()) == 0 && framesBelowTen < 10) {
    if (body.GetBlendShapeWeight(0) < 10.f) ++framesBelowTen;
    spread = body.GetBlendShapeWeight(1);
    RunFrames(1);  // the frame that bursts also removes the body
  }
  EXPECT_EQ(framesBelowTen, 1);
  EXPECT_EQ(CoinsUnder(death.sceneObject()), 3u);
  EXPECT_EQ(spread, 70.f);
}

// ---- The self-destruct timer --------------------------------------------------------------

// The schedule made when the component is enabled runs on while the object is inactive, and
// enabling again adds a later one that the first beats.
TEST_F(DeathAndCoinsTest, AutoDestroyRemovesItsObjectAfterItsDelay) {
  StartLevel();
  struct Case {
    const char* name;
    bool deactivate;
    int reenableAtFrame;  // 0: never
  };
  const Case cases[] = {{"plain", false, 0}, {"inactive", true, 0}, {"enabled again", false, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built inactive so the delay is in place before the first enable, as a scene sets it.
    eng::SceneObject& o = world->CreateObject("Temporary");
    o.SetActive(false);
    AutoDestroy& timer = o.AddComponent<AutoDestroy>();
    timer.sec = 0.5f;
    o.SetActive(true);
    if (c.deactivate) o.SetActive(false);
    eng::Ref<eng::SceneObject> alive(&o);
    int frames = 0;
    while (alive && frames < 100) {
      if (frames == c.reenableAtFrame && c.reenableAtFrame > 0) {
        timer.SetEnabled(false);
        timer.SetEnabled(true);
      }
      RunFrames(1);
      ++frames;
    }
    EXPECT_NEAR(frames, 30, 1);  // 0.5 s at 60 fps
  }
}

// The shipped death effect with the shipped coin, near and far from the standing rig: every
// ring coin reaches the counter before the effect's own timer removes it (with the coins
// still in flight as its children), well within half the delay.
TEST_F(DeathAndCoinsTest, TheShippedDeathEffectOutlivesItsRingCoins) {
  StartLevel();
  eng::ObjectTemplate* shippedDeath = LoadAsset<eng::ObjectTemplate>("templates/popit_death.json");
  ASSERT_TRUE(shippedDeath);
  for (const float distance : {10.f, 40.f}) {
    SCOPED_TRACE(distance);
    HubRecorder<CoinAddedEvent> arrivals;
    eng::SceneObject& effect = world->Instantiate(shippedDeath->root(), {0.f, 0.f, distance},
                                                  eng::EulerToQuat({0.f, 180.f, 0.f}));
    const AutoDestroy* timer = effect.GetComponent<AutoDestroy>();
    ASSERT_TRUE(timer);
    const float delay = timer->sec;
    PopitDeath* death = effect.GetComponentInChildren<PopitDeath>(true);
    ASSERT_TRUE(death);
    death->Reward(10);
    death->PimpleButton(shippedCoin);
    death->Kill();
    eng::Ref<eng::SceneObject> alive(&effect);
    int frames = 0;
    int lastArrival = -1;
    while (alive && frames < 1000) {
      RunFrames(1);
      ++frames;
      if (arrivals.count() == 10 && lastArrival < 0) lastArrival = frames;
    }
    EXPECT_EQ(arrivals.count(), 10u);
    ASSERT_GT(lastArrival, 0);
    EXPECT_LT(static_cast<float>(lastArrival) * kDt, 0.5f * delay);
    EXPECT_NEAR(static_cast<float>(frames) * kDt, delay, 2.f * kDt);
  }
  EXPECT_EQ(haptics().mediumTaps(), 2);
}

// ---- Coins and the coin manager -----------------------------------------------------------

// The target is the point 5 units in front of the camera under the counter's pivot, and it
// follows the camera as the rig turns.
TEST_F(DeathAndCoinsTest, ACoinFliesToThePointInFrontOfTheCameraUnderTheCounter) {
  StartLevel();
  const CoinFlights::Handle coin =
      CoinFlights::Spawn(*world, shippedCoin->root(), {0.f, -20.f, 60.f}, eng::kQuatIdentity);
  const float startScale = Coin(coin).localScale.x;
  EXPECT_FLOAT_EQ(startScale, shippedCoin->root().transform().localScale().x);
  RunFrames(1);
  const eng::Vec3 target = CoinMove::TargetOf(*world).position;
  const eng::Vec3 seen = view->WorldToScreenPoint(target);
  EXPECT_NEAR(seen.x, 540.f, 0.01f);
  EXPECT_NEAR(seen.y, 1920.f - 100.f, 0.01f);
  EXPECT_NEAR(seen.z, 5.f, 1e-4f);
  EXPECT_LT(
      glm::length(Coin(coin).position - eng::Lerp(eng::Vec3{0.f, -20.f, 60.f}, target, 5.f * kDt)),
      1e-3f);

  const eng::Vec3 before = Coin(coin).position;
  rig->transform().SetEulerAngles({0.f, 90.f, 0.f});
  RunFrames(1);
  EXPECT_LT(glm::length(CoinMove::TargetOf(*world).position - CounterPoint()), 1e-4f);
  EXPECT_LT(glm::length(Coin(coin).position - eng::Lerp(before, CounterPoint(), 5.f * kDt)), 1e-3f);
  const float finish = shippedCoin->root().GetComponent<CoinMove>()->_finishCoinScale;
  EXPECT_LT(Coin(coin).localScale.x, startScale);
  EXPECT_GT(Coin(coin).localScale.x, finish);
  EXPECT_EQ(Coin(coin).scale, Coin(coin).localScale);  // no parent
}

// With the defaults a coin covers 5 x frame time (1/12) of the rest of the way per frame and
// counts once closer than 5 units: spawned within reach it counts on its first step. (The
// shipped coin flies closer, up to the counter; these cases set the default reach.)
TEST_F(DeathAndCoinsTest, ACoinCountsInTheFirstStepThatEndsWithinReach) {
  StartLevel();
  struct Case {
    float away;
    int frames;
  };
  const Case cases[] = {{0.f, 1}, {4.9f, 1}, {5.4f, 1}, {5.5f, 2}, {30.f, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.away);
    HubRecorder<CoinAddedEvent> arrivals;
    CoinMove& coin = SpawnCoin(CounterPoint() + eng::Vec3{0.f, -c.away, 0.f});
    coin._distance = 5.f;
    eng::Ref<eng::SceneObject> alive(&coin.sceneObject());
    int frames = 0;
    while (arrivals.count() == 0 && frames < 100) {
      RunFrames(1);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    ASSERT_EQ(arrivals.count(), 1u);
    EXPECT_FALSE(alive) << "its object went when the packed flights took it";
    // The sender is the courier, holding the arriving coin's values and placement.
    const auto* sender = dynamic_cast<const CoinMove*>(arrivals.senders[0]);
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender, Flights().courier());
    EXPECT_EQ(sender->_distance, 5.f);
    EXPECT_LT(glm::length(sender->transform().position() - CounterPoint()), 5.f);
    EXPECT_LT(glm::length(sender->TargetPosition() - CounterPoint()), 1e-4f);
    EXPECT_EQ(arrivals.records[0].CoinsAdded, 1);
  }
}

// Each arrival adds one to the saved total and one to the level's count, in the same post;
// a coin removed by a collider with its target tag never counts; a level start (a restart
// too) puts the level's count back to 0 and leaves the total alone.
TEST_F(DeathAndCoinsTest, ArrivalsRaiseTheSavedTotalAndTheLevelCountWhichRestartsPerLevel) {
  StartLevel();
  SLS::Data().Game.Coins.SetValue(40);
  EXPECT_EQ(coins->CoinsOnCurrentLevel(), 0);
  EXPECT_EQ(player->CoinsManager(), coins);
  int seenTotal = 0;
  HubRecorder<CoinAddedEvent> arrivals;
  arrivals.onPost = [&](eng::Component*) { seenTotal = SavedCoins(); };

  for (const float away : {10.f, 20.f, 30.f}) SpawnCoin(CounterPoint() + eng::Vec3{0, 0, away});
  // Caught where it appears, far off: a frame without a physics step lets it fly only a
  // twelfth of the way before the catcher's contact.
  const eng::Vec3 farOff = CounterPoint() + eng::Vec3{40.f, 0.f, 0.f};
  eng::SceneObject& catcher = world->CreateObject("Catcher");
  catcher.SetTag("CoinCatcher");
  catcher.transform().SetPosition(farOff);
  catcher.AddComponent<eng::SphereCollider>().radius = 5.f;
  CoinMove& caught = SpawnCoin(farOff);
  caught._targetTag = "CoinCatcher";
  eng::Ref<eng::SceneObject> caughtAlive(&caught.sceneObject());

  size_t counted = 0;
  for (int frame = 0; frame < 60; ++frame) {
    RunFrames(1);
    ASSERT_LE(arrivals.count(), counted + 1) << "one coin at a time here";
    counted = arrivals.count();
    EXPECT_EQ(SavedCoins(), 40 + static_cast<int>(counted));
    EXPECT_EQ(coins->CoinsOnCurrentLevel(), static_cast<int>(counted));
  }
  EXPECT_FALSE(caughtAlive);
  EXPECT_EQ(Flights().InFlight(), 0u) << "the caught coin is gone, not waiting";
  EXPECT_EQ(counted, 3u);
  EXPECT_EQ(seenTotal, 40 + 3) << "the total is raised inside the coin's post";

  main.game->RestartLevel();
  EXPECT_EQ(coins->CoinsOnCurrentLevel(), 0);
  EXPECT_EQ(SavedCoins(), 43);
  SpawnCoin(CounterPoint());
  RunFrames(1);
  EXPECT_EQ(coins->CoinsOnCurrentLevel(), 1);
  EXPECT_EQ(SavedCoins(), 44);
  main.game->NextLevel();
  EXPECT_EQ(coins->CoinsOnCurrentLevel(), 0);
  EXPECT_EQ(SavedCoins(), 44);
}

// ---- Packed flights -----------------------------------------------------------------------

// A plain coin flies packed; the same coin with a child cannot and flies as its own object.
// Launched from one placement they keep the same position, local scale and spin frame by
// frame, and arrive in the same frame.
TEST_F(DeathAndCoinsTest, APackedCoinFliesAndSpinsAsTheSameCoinAsAnObject) {
  StartLevel();
  struct Case {
    const char* name;
    bool loop;
    eng::Ease ease;
    eng::Vec3 turn;
    float seconds;
    float turnsAtLeast;  // degrees away from the start at some frame
  };
  const Case cases[] = {
      {"the shipped spin: whole turns, linear, looped",
       true,
       eng::Ease::Linear,
       {0, 360, 0},
       0.8f,
       90.f},
      {"a quarter turn once, eased", false, eng::Ease::InOutSine, {0, 0, 90}, 0.3f, 89.f},
      {"a tilted loop", true, eng::Ease::OutQuad, {30, 45, 0}, 0.25f, 20.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plainCoin = [&c](eng::SceneObject& root) {
      root.transform().SetLocalScale(eng::Vec3{1.4f});
      eng::SphereCollider& trigger = root.AddComponent<eng::SphereCollider>();
      trigger.isTrigger = true;
      trigger.radius = 0.3f;
      root.AddComponent<CoinMove>()._distance = 0.5f;
      ObjectRotateControl& spin = root.AddComponent<ObjectRotateControl>();
      spin._isLoop = c.loop;
      spin._rotateEaseType = c.ease;
      spin._rotateValue = c.turn;
      spin._rotateSpeed = c.seconds;
    };
    eng::ObjectTemplate* packed = MakeTemplate("Coin", plainCoin);
    eng::ObjectTemplate* twin = MakeTemplate("Coin", [&](eng::SceneObject& root) {
      plainCoin(root);
      root.scene()->CreateObject("Sparkle", &root, /*dormant=*/true);
    });
    ASSERT_TRUE(CoinFlights::Packable(packed->root()));
    ASSERT_FALSE(CoinFlights::Packable(twin->root()));

    const eng::Vec3 from{3.f, -10.f, 40.f};
    const eng::Quat turned = eng::EulerToQuat({0.f, 30.f, 0.f});
    HubRecorder<CoinAddedEvent> arrivals;
    std::vector<int> arrivedAt;
    int frame = 0;
    arrivals.onPost = [&](eng::Component*) { arrivedAt.push_back(frame); };
    const CoinFlights::Handle coin = CoinFlights::Spawn(*world, packed->root(), from, turned);
    EXPECT_EQ(CoinFlights::Spawn(*world, twin->root(), from, turned).generation, 0u);
    const eng::Transform* object = nullptr;
    for (const eng::SceneObject* o : world->activeScene()->roots()) {
      if (o->name() == "Coin" && !o->destroyed() && o->transform().childCount() == 1) {
        object = &o->transform();
      }
    }
    ASSERT_TRUE(object);
    eng::Ref<eng::SceneObject> objectAlive(&object->sceneObject());
    float turnedBy = 0.f;
    while (arrivedAt.size() < 2 && frame < 200) {
      ++frame;
      RunFrames(1);
      if (arrivedAt.size() == 0) {
        ASSERT_TRUE(objectAlive);
        const CoinFlights::CoinState s = Coin(coin);
        EXPECT_LT(glm::length(s.position - object->position()), 1e-4f) << frame;
        EXPECT_LT(glm::length(s.localScale - object->localScale()), 1e-5f) << frame;
        EXPECT_LT(eng::AngleBetween(s.rotation, object->rotation()), 0.5f) << frame;
        turnedBy = std::max(turnedBy, eng::AngleBetween(s.rotation, turned));
      }
    }
    ASSERT_EQ(arrivedAt.size(), 2u);
    EXPECT_EQ(arrivedAt[0], arrivedAt[1]);
    EXPECT_GT(frame, 10);
    EXPECT_GT(turnedBy, c.turnsAtLeast) << "it spins";
    EXPECT_FALSE(Flights().Flying(coin));
  }
}

// A ring coin's parent is its death effect: its local scale is relative to the effect's,
// it waits unseen while the effect is inactive, the sender of its arrival has the effect as
// parent (a pop coin's has none), and a destroyed effect takes its coins along uncounted.
TEST_F(DeathAndCoinsTest, ARingCoinKeepsItsDeathEffectAsParent) {
  StartLevel();
  eng::SceneObject& effect = world->CreateObject("Death");
  effect.transform().SetPosition({0.f, 0.f, 30.f});
  effect.transform().SetLocalScale(eng::Vec3{2.f});
  const float shipped = shippedCoin->root().transform().localScale().x;
  std::vector<CoinFlights::Handle> ring;
  for (int i = 0; i < 3; ++i) {
    ring.push_back(CoinFlights::Spawn(*world, shippedCoin->root(),
                                      {static_cast<float>(i), 6.f, 30.f}, eng::kQuatIdentity,
                                      &effect.transform()));
  }
  CoinFlights::Spawn(*world, shippedCoin->root(), {0.f, -6.f, 30.f}, eng::kQuatIdentity);
  EXPECT_EQ(CoinsUnder(effect), 3u);
  EXPECT_EQ(Coin(ring[0]).parent, &effect.transform());
  EXPECT_NEAR(Coin(ring[0]).localScale.x, shipped / 2.f, 1e-5f);
  EXPECT_NEAR(Coin(ring[0]).scale.x, shipped, 1e-5f);

  HubRecorder<CoinAddedEvent> arrivals;
  std::vector<const eng::Transform*> parents;
  arrivals.onPost = [&](eng::Component* sender) {
    parents.push_back(sender->transform().parent());
  };
  RunFrames(1);
  effect.SetActive(false);
  const eng::Vec3 held = Coin(ring[0]).position;
  RunFrames(5);
  EXPECT_EQ(Coin(ring[0]).position, held);
  EXPECT_EQ(Coin(ring[0]).scale, eng::Vec3{0.f});
  effect.SetActive(true);
  RunFrames(1);
  EXPECT_NE(Coin(ring[0]).position, held);
  EXPECT_NEAR(Coin(ring[0]).scale.x, 2.f * Coin(ring[0]).localScale.x, 1e-5f);
  for (int f = 0; f < 200 && arrivals.count() < 4; ++f) RunFrames(1);
  ASSERT_EQ(arrivals.count(), 4u);
  EXPECT_EQ(std::count(parents.begin(), parents.end(), &effect.transform()), 3);
  EXPECT_EQ(std::count(parents.begin(), parents.end(), nullptr), 1);
  EXPECT_EQ(Flights().courier()->transform().parent(), nullptr) << "back at the root";

  for (int i = 0; i < 2; ++i) {
    CoinFlights::Spawn(*world, shippedCoin->root(), {0.f, 6.f, 30.f}, eng::kQuatIdentity,
                       &effect.transform());
  }
  world->Destroy(effect);
  RunFrames(2);
  EXPECT_EQ(Flights().InFlight(), 0u);
  EXPECT_EQ(arrivals.count(), 4u);
}

// Without a counter the coins wait where they are, with one warning, and fly on once a
// counter is tagged again.
// Coins that arrive out of launch order, and ring coins whose parent goes, leave rows behind
// them: every coin still in flight reads as itself (its distance to the counter shrinks by
// the same share each frame as every other's), the counts agree, and each coin arrives once.
TEST_F(DeathAndCoinsTest, CoinsThatGoLeaveTheOthersFlyingAsThemselves) {
  StartLevel();
  HubRecorder<CoinAddedEvent> arrivals;
  const eng::Vec3 target = CounterPoint();
  std::vector<CoinFlights::Handle> flying;
  for (int i = 0; i < 40; ++i) {  // far and near mixed: arrivals come from all over the rows
    const float away = 6.f + static_cast<float>((i * 7) % 40) * 3.f;
    flying.push_back(CoinFlights::Spawn(*world, shippedCoin->root(),
                                        target + eng::Vec3{0.f, -away, 0.f}, eng::kQuatIdentity));
  }
  eng::SceneObject& effect = world->CreateObject("Effect");
  effect.transform().SetPosition(target + eng::Vec3{0.f, -200.f, 0.f});
  for (int i = 0; i < 8; ++i) {
    flying.push_back(CoinFlights::Spawn(*world, shippedCoin->root(),
                                        target + eng::Vec3{static_cast<float>(i), -200.f, 0.f},
                                        eng::kQuatIdentity, &effect.transform()));
  }
  const size_t launched = flying.size();
  std::vector<float> last(launched);
  for (size_t i = 0; i < launched; ++i) last[i] = glm::length(Coin(flying[i]).position - target);

  std::vector<CoinFlights::CoinState> states;
  for (int frame = 1; frame <= 300 && Flights().InFlight() > 0; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 3) {
      world->Destroy(effect);
      EXPECT_EQ(Flights().CountUnder(effect.transform()), 8u);
    }
    RunFrames(1);
    size_t still = 0;
    float share = -1.f;  // this frame's distance over the last, the same for every coin
    for (size_t i = 0; i < launched; ++i) {
      CoinFlights::CoinState s;
      if (!Flights().Read(flying[i], s)) continue;
      ++still;
      const float d = glm::length(s.position - target);
      if (share < 0.f) share = d / last[i];
      EXPECT_NEAR(d / last[i], share, 1e-3f) << "coin " << i;
      last[i] = d;
    }
    EXPECT_EQ(Flights().InFlight(), still);
    Flights().States(states);
    EXPECT_EQ(states.size(), still);
    if (frame > 3) {
      EXPECT_EQ(launched - still, arrivals.count() + 8) << "the ring went, uncounted";
    }
  }
  EXPECT_EQ(Flights().InFlight(), 0u);
  EXPECT_EQ(arrivals.count(), 40u) << "each plain coin arrives once";
}

TEST_F(DeathAndCoinsTest, PackedCoinsWaitWithOneWarningWhileThereIsNoCounter) {
  StartLevel();
  counter->SetTag("Untagged");
  const CoinFlights::Handle coin =
      CoinFlights::Spawn(*world, shippedCoin->root(), {0.f, 0.f, 40.f}, eng::kQuatIdentity);
  RunFrames(10);
  EXPECT_EQ(Coin(coin).position, (eng::Vec3{0.f, 0.f, 40.f}));
  EXPECT_EQ(LoggedContaining(eng::LogLevel::Warning, "A coin has nowhere to fly"), 1);
  counter->SetTag(CoinMove::kCoinUITag);
  RunFrames(1);
  EXPECT_NE(Coin(coin).position, (eng::Vec3{0.f, 0.f, 40.f}));
}

}  // namespace
