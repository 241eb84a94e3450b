// The touch controller on a standing battle at 60 fps: scripted touches and mouse presses
// through the real input feed and the UI event system, picks counted on the event hub, the
// finger model's plane and band, and the frames in which physics steps do or do not run.
#include "battle/raycast_controll.h"

#include <gtest/gtest.h>

#include "battle/fixture.h"
#include "engine/camera.h"
#include "engine/input_script.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"
#include "runner/hands_animation_controller.h"

namespace {

using battle_test::HubRecorder;
using battle_test::kPimpleLayer;
using GameEvents::OnFirstScreenTouchEvent;
using GameEvents::PimpleTouchedEvent;

constexpr float kStep = eng::World::kFixedDeltaTime;
constexpr float kFingerDistance = 2.f;
const eng::Vec3 kFingerParked{0.f, -50.f, 0.f};

template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

// Counts the physics steps of a frame, so a test can say how many ran.
class StepProbe : public eng::Component {
  BR_COMPONENT(StepProbe)

 public:
  int steps = 0;

 protected:
  void OnPhysicsStep() override { ++steps; }
};

// The battle fixture's rig with what the touch path needs: a main camera at the rig's eye
// facing +z, the finger model, the right hand with its state machine, a screen-covering UI
// target (the touch surface) and the controller itself (pimple layer only, 100 units,
// finger plane 2 ahead). AddHudButton puts a button of the HUD above the surface.
class RaycastTest : public battle_test::BattleFixture {
 protected:
  RaycastTest() {
    eng::SceneObject& eye = world->CreateObject("MainCamera", rig);
    eye.SetTag(eng::Camera::kMainCameraTag);
    view = &eye.AddComponent<eng::Camera>();

    finger = &world->CreateObject("Finger", rig);
    player->_finger = &finger->transform();

    eng::SceneObject& hand = world->CreateObject("RightHand", rig);
    handAnimator = &hand.AddComponent<eng::Animator>();
    handAnimator->controller =
        LoadAsset<eng::AnimatorController>("animation/right_hand.animator.json");
    HandsAnimationController& hands = hand.AddComponent<HandsAnimationController>();
    hands._rightHandAnimator = handAnimator;
    player->_handsAnimationController = &hands;

    // The canvas's own rectangle is the whole screen.
    eng::SceneObject& canvas = world->CreateObject("TouchCanvas");
    canvas.AddComponent<eng::ui::Canvas>();
    surface = &canvas.AddComponent<eng::ui::Image>();
    surface->SetColor({1.f, 1.f, 1.f, 0.f});

    eng::SceneObject& controller = world->CreateObject("RaycastControll");
    raycast = &controller.AddComponent<RaycastControll>();
    raycast->_rayLength = 100.f;
    raycast->_layerMask = eng::LayerMask::GetMask({kPimpleLayer});
    raycast->_fingerDistance = kFingerDistance;
    raycast->_touchSurface = &canvas;
    probe = &controller.AddComponent<StepProbe>();
  }

  // A 200 x 200 button on a HUD canvas above the touch surface, centred on `at` (pixels;
  // the canvas is at the test screen's own 1080 x 1920, so canvas units are pixels).
  eng::ui::Button& AddHudButton(eng::Vec2 at) {
    if (!hud) {
      hud = &world->CreateObject("HUD");
      hud->AddComponent<eng::ui::Canvas>().sortingOrder = 10;
    }
    eng::SceneObject& o = world->CreateObject("Button", hud);
    eng::ui::RectTransform& rect = o.AddComponent<eng::ui::RectTransform>();
    rect.anchorMin = rect.anchorMax = {0.f, 0.f};
    rect.anchoredPosition = at;
    rect.sizeDelta = {200.f, 200.f};
    o.AddComponent<eng::ui::Image>();
    return o.AddComponent<eng::ui::Button>();
  }

  eng::Vec2 ScreenOf(const eng::Component& c) const {
    return eng::Vec2{view->WorldToScreenPoint(c.transform().position())};
  }
  // One frame of `dt`; returns the physics steps it ran.
  int RunFrame(float dt) {
    probe->steps = 0;
    world->Frame(dt);
    return probe->steps;
  }
  bool HandTouched() const { return handAnimator->GetCurrentAnimatorStateInfo(0).IsName("Touch"); }
  void ParkFinger() { finger->transform().SetPosition(kFingerParked); }
  bool FingerParked() const { return finger->transform().position() == kFingerParked; }

  eng::Camera* view = nullptr;
  eng::SceneObject* finger = nullptr;
  eng::Animator* handAnimator = nullptr;
  eng::ui::Image* surface = nullptr;
  eng::SceneObject* hud = nullptr;
  RaycastControll* raycast = nullptr;
  StepProbe* probe = nullptr;
  HubRecorder<PimpleTouchedEvent> picks;
  HubRecorder<OnFirstScreenTouchEvent> firstTouches;
};

TEST_F(RaycastTest, TwoPhysicsStepsInAFramePopAPimpleOnceAndAStepLessFrameHandlesNothing) {
  Stage& s = AddStage(1, 3);
  StartLevel();
  EXPECT_EQ(raycast->Finger(), &finger->transform());
  Pimple& first = *s.enemies[0].pimples[0];
  Pimple& second = *s.enemies[0].pimples[1];
  test::ScriptedFinger touch(world->input());

  touch.Press(ScreenOf(first));
  ASSERT_EQ(RunFrame(2 * kStep), 2);
  ASSERT_EQ(picks.count(), 1u) << "the second step finds the pimple inactive";
  EXPECT_EQ(picks.senders[0], &first);
  EXPECT_FALSE(first.IsActive());
  EXPECT_EQ(firstTouches.count(), 2u) << "one finger over the surface: posted in every step";
  EXPECT_EQ(firstTouches.senders[0], raycast);
  EXPECT_EQ(LiveRoots("Coin"), 1);
  EXPECT_TRUE(HandTouched());

  touch.MoveTo(ScreenOf(second));
  ParkFinger();
  ASSERT_EQ(RunFrame(0.f), 0);
  EXPECT_EQ(picks.count(), 1u);
  EXPECT_TRUE(second.IsActive());
  EXPECT_TRUE(FingerParked());
  EXPECT_EQ(firstTouches.count(), 2u);
}

TEST_F(RaycastTest, TwoFingersDownPostNoFirstTouchEventButStillPick) {
  Stage& s = AddStage(1, 3);
  StartLevel();
  Pimple& target = *s.enemies[0].pimples[0];
  test::ScriptedFinger first(world->input(), 0);
  test::ScriptedFinger second(world->input(), 1);
  first.Press(ScreenOf(target));
  second.Press({100.f, 100.f});
  ASSERT_EQ(RunFrame(kStep), 1);
  EXPECT_EQ(firstTouches.count(), 0u);
  ASSERT_EQ(picks.count(), 1u);
  EXPECT_EQ(picks.senders[0], &target);
}

// Each case prepares its touch in a frame without a physics step, then acts before a frame
// with exactly one.
struct PhaseCase {
  const char* name;
  void (*prepare)(test::ScriptedFinger&, eng::Vec2 pimple);
  void (*act)(test::ScriptedFinger&, eng::Vec2 pimple);
  bool picks;  // and moves the finger model
};
const eng::Vec2 kEmptySky{540.f, 1700.f};

class RaycastPhases : public RaycastTest, public testing::WithParamInterface<PhaseCase> {};

TEST_P(RaycastPhases, OnlyBeganMovedAndEndedPickAndMoveTheFinger) {
  const PhaseCase& c = GetParam();
  Stage& s = AddStage(1, 3);
  StartLevel();
  Pimple& target = *s.enemies[0].pimples[0];
  test::ScriptedFinger touch(world->input());
  c.prepare(touch, ScreenOf(target));
  ASSERT_EQ(RunFrame(0.f), 0);
  ASSERT_EQ(picks.count(), 0u);
  c.act(touch, ScreenOf(target));
  ParkFinger();
  ASSERT_EQ(RunFrame(kStep), 1);
  EXPECT_EQ(picks.count(), c.picks ? 1u : 0u);
  EXPECT_EQ(target.IsActive(), !c.picks);
  EXPECT_EQ(FingerParked(), !c.picks);
}

INSTANTIATE_TEST_SUITE_P(
    Raycast, RaycastPhases,
    testing::Values(PhaseCase{"Began", [](test::ScriptedFinger&, eng::Vec2) {},
                              [](test::ScriptedFinger& f, eng::Vec2 p) { f.Press(p); }, true},
                    PhaseCase{"Moved",
                              [](test::ScriptedFinger& f, eng::Vec2) { f.Press(kEmptySky); },
                              [](test::ScriptedFinger& f, eng::Vec2 p) { f.MoveTo(p); }, true},
                    PhaseCase{"Stationary",
                              [](test::ScriptedFinger& f, eng::Vec2 p) { f.Press(p); },
                              [](test::ScriptedFinger&, eng::Vec2) {}, false},
                    PhaseCase{"Ended", [](test::ScriptedFinger& f, eng::Vec2 p) { f.Press(p); },
                              [](test::ScriptedFinger& f, eng::Vec2) { f.Release(); }, true},
                    PhaseCase{"Canceled", [](test::ScriptedFinger& f, eng::Vec2 p) { f.Press(p); },
                              [](test::ScriptedFinger& f, eng::Vec2) { f.Cancel(); }, false}),
    CaseName<PhaseCase>);

// Only the nearest hit on the pick layers counts: a collider on those layers in front of a
// pimple shields it, one on another layer does not.
TEST_F(RaycastTest, AColliderOnThePickLayersInFrontOfAPimpleShieldsIt) {
  Stage& s = AddStage(1, 3);
  StartLevel();
  Pimple& target = *s.enemies[0].pimples[0];
  eng::SceneObject& wall = world->CreateObject("Wall");
  wall.transform().SetPosition(target.transform().position() * 0.5f);  // halfway from the eye
  wall.AddComponent<eng::BoxCollider>().size = {0.5f, 0.5f, 0.1f};
  test::ScriptedFinger touch(world->input());

  struct Case {
    int wallLayer;
    size_t picksAfter;
  };
  const Case cases[] = {{kPimpleLayer, 0u}, {0, 1u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wallLayer);
    wall.SetLayer(c.wallLayer);
    ParkFinger();
    touch.Press(ScreenOf(target));
    ASSERT_EQ(RunFrame(kStep), 1);
    EXPECT_EQ(picks.count(), c.picksAfter);
    EXPECT_FALSE(FingerParked()) << "the finger moves whether or not the ray hits";
    touch.Release();
    RunFrame(0.f);
    RunFrame(0.f);  // the released finger is gone
  }
}

// Without a UI target under the first finger, or without a finger model, a touch does
// nothing at all: no first-touch event, no pick, no finger move.
struct QuietCase {
  const char* name;
  bool surfaceOff;
  bool fingerGone;
};
class RaycastQuiet : public RaycastTest, public testing::WithParamInterface<QuietCase> {};

TEST_P(RaycastQuiet, ATouchDoesNothing) {
  const QuietCase& c = GetParam();
  Stage& s = AddStage(1, 3);
  StartLevel();
  Pimple& target = *s.enemies[0].pimples[0];
  if (c.surfaceOff) surface->raycastTarget = false;
  if (c.fingerGone) world->Destroy(*finger);
  RunFrame(0.f);
  if (!c.fingerGone) ParkFinger();
  test::ScriptedFinger touch(world->input());
  touch.Press(ScreenOf(target));
  ASSERT_EQ(RunFrame(kStep), 1);
  EXPECT_EQ(firstTouches.count(), 0u);
  EXPECT_EQ(picks.count(), 0u);
  EXPECT_TRUE(target.IsActive());
  EXPECT_FALSE(HandTouched());
  if (!c.fingerGone) {
    EXPECT_TRUE(FingerParked());
  }
}

INSTANTIATE_TEST_SUITE_P(Raycast, RaycastQuiet,
                         testing::Values(QuietCase{"NoUITarget", true, false},
                                         QuietCase{"NoFingerModel", false, true}),
                         CaseName<QuietCase>);

// The secondary button announces its press (hand and first-touch event) and picks for as
// long as it is held; the primary button does neither.
TEST_F(RaycastTest, TheSecondaryMouseButtonPicksWhileHeld) {
  Stage& s = AddStage(1, 3);
  StartLevel();
  eng::Input& input = world->input();
  Pimple& first = *s.enemies[0].pimples[0];
  Pimple& second = *s.enemies[0].pimples[1];
  Pimple& third = *s.enemies[0].pimples[2];

  input.MouseMove(ScreenOf(first));
  input.MouseButtonDown(1);
  ASSERT_EQ(RunFrame(kStep), 1);
  EXPECT_EQ(firstTouches.count(), 1u);
  EXPECT_EQ(picks.count(), 1u);
  EXPECT_TRUE(HandTouched());

  input.MouseMove(ScreenOf(second));
  ASSERT_EQ(RunFrame(kStep), 1);
  EXPECT_EQ(firstTouches.count(), 1u) << "held, not pressed again";
  ASSERT_EQ(picks.count(), 2u);
  EXPECT_EQ(picks.senders[1], &second);

  input.MouseButtonUp(1);
  RunFrame(kStep);
  input.MouseMove(ScreenOf(third));
  input.MouseButtonDown(0);
  RunFrame(kStep);
  RunFrame(kStep);
  EXPECT_EQ(picks.count(), 2u);
  EXPECT_TRUE(third.IsActive());
}

// The finger model lies on the plane _fingerDistance in front of the player, under the touch
// held to the band 0.1..0.7 of the width and 0.2..0.8 of the height (1080 x 1920 here); a
// negative distance puts the plane behind the camera and the point on the ray's backward
// line (seen at the same screen point, at a negative depth).
TEST_F(RaycastTest, TheFingerFollowsTheTouchOnItsPlaneWithinTheBand) {
  StartLevel();
  struct Case {
    eng::Vec2 touch;
    eng::Vec2 seen;
    float distance;
  };
  const Case cases[] = {
      {{540.f, 960.f}, {540.f, 960.f}, kFingerDistance},
      {{0.f, 0.f}, {108.f, 384.f}, kFingerDistance},
      {{1080.f, 1920.f}, {756.f, 1536.f}, kFingerDistance},
      {{900.f, 100.f}, {756.f, 384.f}, 7.f},
      {{300.f, 1000.f}, {300.f, 1000.f}, -3.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.touch.x << ", " << c.touch.y << " at " << c.distance);
    raycast->_fingerDistance = c.distance;
    const eng::Vec3 at = raycast->GetWorldPositionOnPlane({c.touch, 0.f});
    EXPECT_NEAR(at.z, c.distance, 1e-4f);
    const eng::Vec3 seen = view->WorldToScreenPoint(at);
    EXPECT_NEAR(seen.x, c.seen.x, 0.05f);
    EXPECT_NEAR(seen.y, c.seen.y, 0.05f);
  }
}

// Near the screen's right edge the finger stops at the band while the pick ray goes through
// the real touch point.
TEST_F(RaycastTest, AnEdgeTouchPicksAtTheRealPointWithTheFingerOnTheBand) {
  Stage& s = AddStage(1, 3, {2.5f, 0.f, 10.f});
  StartLevel();
  Pimple& target = *s.enemies[0].pimples[0];
  const eng::Vec2 at = ScreenOf(target);
  ASSERT_GT(at.x, 0.7f * 1080.f);
  ASSERT_LT(at.x, 1080.f);
  test::ScriptedFinger touch(world->input());
  touch.Press(at);
  ASSERT_EQ(RunFrame(kStep), 1);
  ASSERT_EQ(picks.count(), 1u);
  EXPECT_EQ(picks.senders[0], &target);
  const eng::Vec3 fingerSeen = view->WorldToScreenPoint(finger->transform().position());
  EXPECT_NEAR(fingerSeen.x, 756.f, 0.05f);
  EXPECT_NEAR(fingerSeen.y, at.y, 0.05f);
  EXPECT_NEAR(fingerSeen.z, kFingerDistance, 1e-4f);
}

// A touch on a HUD button is the button's alone: over a pimple it neither picks, nor moves
// the finger model, nor posts the first-touch event, in any picking phase; the button still
// gets its click. The secondary mouse button keeps its own rule: any UI target will do.
TEST_F(RaycastTest, AHudButtonTapNeitherPicksNorMovesTheFinger) {
  Stage& s = AddStage(1, 3);
  StartLevel();
  Pimple& target = *s.enemies[0].pimples[0];
  eng::ui::Button& button = AddHudButton(ScreenOf(target));
  int clicks = 0;
  button.onClick.Subscribe([&clicks] { ++clicks; });
  EXPECT_FALSE(raycast->OverTouchSurface(ScreenOf(target)));
  EXPECT_TRUE(raycast->OverTouchSurface(kEmptySky));

  test::ScriptedFinger touch(world->input());
  ParkFinger();
  touch.Press(ScreenOf(target));
  ASSERT_EQ(RunFrame(kStep), 1);
  touch.MoveTo(ScreenOf(target) + eng::Vec2{3.f, 0.f});
  ASSERT_EQ(RunFrame(kStep), 1);
  touch.Release();
  ASSERT_EQ(RunFrame(kStep), 1);
  EXPECT_EQ(picks.count(), 0u);
  EXPECT_EQ(firstTouches.count(), 0u);
  EXPECT_TRUE(target.IsActive());
  EXPECT_TRUE(FingerParked());
  EXPECT_FALSE(HandTouched());
  EXPECT_EQ(clicks, 1);

  eng::Input& input = world->input();
  input.MouseMove(ScreenOf(target));
  input.MouseButtonDown(1);
  ASSERT_EQ(RunFrame(kStep), 1);
  EXPECT_EQ(picks.count(), 1u) << "the pointer path picks over any UI target";
  EXPECT_EQ(firstTouches.count(), 1u);
}

// Several fingers: each one over the touch surface in phase Began, Moved or Ended picks at
// its own point, in touch order, and the finger model ends at the last one that picked; a
// finger resting still, or held on a HUD button, neither picks nor stops the others.
struct FingersCase {
  const char* name;
  // The first finger goes down a step early, on a HUD button or on empty sky, and then rests
  // or moves a little there (or onto pimple firstToPimple); the second goes down on pimple 1.
  bool firstOnButton;
  bool firstRests;
  int firstToPimple;  // -1: empty sky
  std::vector<int> picked;
};
class RaycastFingers : public RaycastTest, public testing::WithParamInterface<FingersCase> {};

TEST_P(RaycastFingers, EveryMovingFingerOverTheSurfacePicksAtItsOwnPoint) {
  const FingersCase& c = GetParam();
  Stage& s = AddStage(1, 3);
  StartLevel();
  const std::vector<Pimple*>& pimples = s.enemies[0].pimples;
  const eng::Vec2 buttonAt{120.f, 300.f};
  AddHudButton(buttonAt);
  test::ScriptedFinger first(world->input(), 0);
  test::ScriptedFinger second(world->input(), 1);

  const eng::Vec2 firstAt = c.firstOnButton ? buttonAt : kEmptySky;
  first.Press(firstAt);
  ASSERT_EQ(RunFrame(kStep), 1);
  ASSERT_EQ(picks.count(), 0u);
  if (!c.firstRests) {
    first.MoveTo(c.firstToPimple < 0 ? firstAt + eng::Vec2{5.f, 0.f}
                                     : ScreenOf(*pimples[static_cast<size_t>(c.firstToPimple)]));
  }
  second.Press(ScreenOf(*pimples[1]));
  ParkFinger();
  ASSERT_EQ(RunFrame(kStep), 1);

  ASSERT_EQ(picks.count(), c.picked.size());
  for (size_t i = 0; i < c.picked.size(); ++i) {
    EXPECT_EQ(picks.senders[i], pimples[static_cast<size_t>(c.picked[i])]) << i;
  }
  EXPECT_EQ(firstTouches.count(), c.firstOnButton ? 0u : 1u) << "one finger, once, in step 1";
  // The second finger picked last: the model lies under it on the finger plane.
  const eng::Vec3 seen = view->WorldToScreenPoint(finger->transform().position());
  EXPECT_NEAR(seen.x, second.position().x, 0.05f);
  EXPECT_NEAR(seen.y, second.position().y, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Raycast, RaycastFingers,
    testing::Values(FingersCase{"ThumbRestingOnTheSurface", false, true, -1, {1}},
                    FingersCase{"ThumbHeldOnAHudButton", true, true, -1, {1}},
                    FingersCase{"ThumbMovedOnAHudButton", true, false, -1, {1}},
                    FingersCase{"BothFingersOnPimplesInTouchOrder", false, false, 0, {0, 1}},
                    FingersCase{"FirstMovesOverEmptySky", false, false, -1, {1}}),
    CaseName<FingersCase>);

}  // namespace
