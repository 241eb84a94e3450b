// The right hand reaching for a touch, on the shipped main scene at 60 fps: the first level's
// first battle, touches through the input's raw feed. While a finger moves on the glass the
// pointing hand's fingertip is on the touched point (held to the finger band); after the
// touch it is back at its rest pose on the hand within half a second, whatever the touch
// was, and the next touch reaches out again.
#include "runner/pointing_hand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/pimple.h"
#include "battle/raycast_controll.h"
#include "core/event_aggregator.h"
#include "engine/camera.h"
#include "engine/input_script.h"
#include "engine/physics.h"
#include "game/fixture.h"
#include "game/levels_controller.h"
#include "runner/hands_animation_controller.h"
#include "runner/player.h"

namespace {

using GameEvents::BattleTriggerEnteredEvent;
using GameEvents::PimpleTouchedEvent;

template <class T>
class Count {
 public:
  Count() : connection_(EventAggregator::Connect<T>(Callback())) {}
  Count(const Count&) = delete;
  Count& operator=(const Count&) = delete;
  int n = 0;

 private:
  EventAggregator::Callback<T> Callback() {
    return EventAggregator::Callback<T>::template Bind<&Count::On>(this);
  }
  void On(eng::Component*, const T&) { ++n; }

  eng::Connection connection_;
};

class PointingHandTest : public spine_test::SpineTest {
 protected:
  // Boots the game and waits until the first battle's enemies have walked a second.
  void Boot() {
    main = LoadMainScene(*world);
    ASSERT_TRUE(main.scene && main.game);
    for (int i = 0; i < 600 && battles.n == 0; ++i) RunFrames(1);
    ASSERT_EQ(battles.n, 1) << "the first battle never began";
    RunFrames(60);
    Player* player = Player::Instance();
    ASSERT_TRUE(player && player->Finger() && eng::Camera::main());
    finger = player->Finger();
    view = eng::Camera::main();
    ASSERT_TRUE(finger->parent());
    hand = finger->parent()->sceneObject().GetComponent<PointingHand>();
    ASSERT_TRUE(hand);
    EXPECT_EQ(finger->parent()->sceneObject().GetComponent<HandsAnimationController>(),
              player->HandsAnimationController())
        << "the finger model is a child of the right hand, whose clips pose it";
    restPosition = finger->localPosition();
    restRotation = finger->localRotation();
    EXPECT_EQ(hand->RestPosition(), restPosition);
  }

  // A pimple the pick ray reaches first, in the finger band, over the touch surface.
  bool PimpleInReach(eng::Vec2& at) const {
    const RaycastControll* caster = RaycastControll::Instance();
    const eng::Vec2 screen = world->input().screenSize();
    std::vector<Pimple*> pimples;
    for (const auto& scene : world->scenes()) {
      for (const eng::SceneObject* root : scene->roots()) root->GetComponentsInChildren(pimples);
    }
    for (const Pimple* p : pimples) {
      if (!p->IsActive()) continue;
      const eng::Vec3 s = view->WorldToScreenPoint(p->transform().position());
      if (!(s.z > 0.f) || s.x < 0.15f * screen.x || s.x > 0.65f * screen.x ||
          s.y < 0.25f * screen.y || s.y > 0.75f * screen.y) {
        continue;
      }
      eng::RaycastHit hit;
      const eng::Vec2 point{s.x, s.y};
      world->physics().SyncQueries(caster->_layerMask);
      if (caster->OverTouchSurface(point) &&
          world->physics().Raycast(view->ScreenPointToRay(point), hit, caster->_rayLength,
                                   caster->_layerMask) &&
          hit.transform == &p->transform()) {
        at = point;
        return true;
      }
    }
    return false;
  }

  // Where the camera sees the fingertip, against where the touch puts it: the touch point
  // held to the finger band (0.1 .. 0.7 of the width, 0.2 .. 0.8 of the height), give or
  // take the pixel the touch moved in a frame that ran no physics step.
  void ExpectTipOn(eng::Vec2 touch) const {
    const eng::Vec2 screen = world->input().screenSize();
    const eng::Vec3 seen = view->WorldToScreenPoint(finger->position());
    EXPECT_NEAR(seen.x, std::clamp(touch.x, 0.1f * screen.x, 0.7f * screen.x), 1.5f);
    EXPECT_NEAR(seen.y, std::clamp(touch.y, 0.2f * screen.y, 0.8f * screen.y), 1.5f);
  }
  bool AtRestPose() const {
    return glm::length(finger->localPosition() - restPosition) < 1e-5f &&
           eng::AngleBetween(finger->localRotation(), restRotation) < 0.01f;
  }

  MainScene main;
  Count<BattleTriggerEnteredEvent> battles;
  Count<PimpleTouchedEvent> picks;
  eng::Transform* finger = nullptr;
  eng::Camera* view = nullptr;
  PointingHand* hand = nullptr;
  eng::Vec3 restPosition{0.f};
  eng::Quat restRotation{eng::kQuatIdentity};
};

TEST_F(PointingHandTest, TheFingerReachesForEachTouchAndIsBackOnTheHandWithinHalfASecond) {
  Boot();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(AtRestPose());
  struct Case {
    const char* what;
    bool onPimple;  // else at `where`, in fractions of the screen
    eng::Vec2 where;
    int frames;       // the touch is down, moving a pixel every frame
    int stillFrames;  // then held still before it lifts
  };
  // The tip is checked against the camera, so every case runs before the first toy's attack
  // lands: the camera's hit clip rocks the view and not the hands. The longest cases go last.
  const Case cases[] = {
      {"a tap in the top right corner, outside the band", false, {0.97f, 0.95f}, 4, 0},
      {"a tap that pops a pimple", true, {}, 4, 0},
      {"a tap on the road", false, {0.3f, 0.3f}, 4, 0},
      {"a drag of a second", false, {0.3f, 0.3f}, 60, 0},
      {"a touch held still for a second", false, {0.5f, 0.4f}, 3, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Vec2 at = c.where * world->input().screenSize();
    if (c.onPimple) {
      ASSERT_TRUE(PimpleInReach(at));
    }
    const int picksBefore = picks.n;
    test::ScriptedFinger touch(world->input());
    touch.Press(at);
    RunFrames(1);
    for (int i = 1; i < c.frames; ++i) {
      touch.MoveTo(touch.position() + eng::Vec2{i % 2 ? 1.f : -1.f, 0.f});
      RunFrames(1);
      if (i == 1) {
        EXPECT_FALSE(AtRestPose()) << "the hand reaches out";
      }
      if (i == 2) ExpectTipOn(touch.position());
      if (i == c.frames - 1 && i > 30) {
        EXPECT_FALSE(AtRestPose()) << "a finger moving on the glass keeps the hand out";
      }
    }
    RunFrames(c.stillFrames);
    touch.Release();
    RunFrames(1);
    if (c.onPimple) {
      EXPECT_GT(picks.n, picksBefore);
    }
    int frames = 0;
    while (!AtRestPose() && frames < 60) {
      RunFrames(1);
      ++frames;
    }
    EXPECT_LE(frames, 29) << "back at the rest pose " << frames << " frames after the lift";
    EXPECT_TRUE(hand->AtRest());
    RunFrames(30);  // it stays there
    EXPECT_TRUE(AtRestPose());
  }
}

}  // namespace
