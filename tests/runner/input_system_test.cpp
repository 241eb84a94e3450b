// The touch dispatcher: pointer callbacks of the UI event system turned into touch, release,
// swipe and drag events, swipes decided on world points seen by the main camera, and the
// registration of the first dispatcher as Instance.
#include <gtest/gtest.h>

#include <string>

#include "engine/camera.h"
#include "engine/input_script.h"
#include "engine/math.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "runner/input_system.h"

namespace {

using Dir = InputSystem::SwipeDirection;

const char* Name(Dir d) {
  switch (d) {
    case Dir::Up:
      return "Up";
    case Dir::Down:
      return "Down";
    case Dir::Right:
      return "Right";
    case Dir::Left:
      return "Left";
  }
  return "?";
}

class InputSystemTest : public testing::Test {
 protected:
  eng::World world;
  eng::Scene& scene = world.CreateScene("Main");
  test::ScriptedFinger finger{world.input()};
  std::string journal;

  void SetUp() override {
    world.ActivateScene(scene);
    // At the origin, facing world +z without roll: world x and y follow the screen's.
    eng::SceneObject& camera = world.CreateObject("Camera");
    camera.SetTag(eng::Camera::kMainCameraTag);
    camera.AddComponent<eng::Camera>();
  }

  // A dispatcher on a full-screen raycast target, as the scene carries it.
  InputSystem& Dispatcher(const char* name) {
    eng::SceneObject& o = world.CreateObject(name);
    o.AddComponent<eng::ui::Canvas>();
    o.AddComponent<eng::ui::Image>();
    return o.AddComponent<InputSystem>();
  }
  void Subscribe(InputSystem& d) {
    d.OnTouch.Subscribe([this] { journal += "Touch "; });
    d.OnRelease.Subscribe([this] { journal += "Release "; });
    d.OnSwipe.Subscribe([this](Dir dir) { journal += std::string("Swipe:") + Name(dir) + " "; });
    d.OnDragAction.Subscribe([this](eng::Vec2 delta) {
      journal += "Drag(" + std::to_string(static_cast<int>(delta.x)) + "," +
                 std::to_string(static_cast<int>(delta.y)) + ") ";
    });
  }
  void Frame() { world.Frame(1.f / 60.f); }
  // Down, a move in one frame, up: the swipe the dispatcher reports.
  void Swipe(eng::Vec2 from, eng::Vec2 to) {
    finger.Press(from);
    Frame();
    if (to != from) {
      finger.MoveTo(to);
      Frame();
    }
    finger.Release();
    Frame();
  }
};

TEST_F(InputSystemTest, SwipeDirectionIsTheLargerWorldAxisAndATieIsNone) {
  // A square screen with the press at its centre keeps the world points of an exact
  // diagonal exactly equal in |dx| and |dy|.
  world.input().SetScreenSize(1024, 1024);
  const eng::Vec2 c{512.f, 512.f};
  struct Case {
    const char* name;
    eng::Vec2 move;  // pixels
    const char* swipe;
  };
  const Case cases[] = {
      {"right", {256, 0}, "Swipe:Right "},
      {"left", {-256, 0}, "Swipe:Left "},
      {"up", {0, 256}, "Swipe:Up "},
      {"down", {0, -256}, "Swipe:Down "},
      {"mostly right, a little down", {200, -150}, "Swipe:Right "},
      {"mostly left, a little up", {-200, 150}, "Swipe:Left "},
      {"mostly up, a little left", {-150, 200}, "Swipe:Up "},
      {"mostly down, a little right", {100, -200}, "Swipe:Down "},
      {"exact diagonal", {256, 256}, ""},
      {"exact anti-diagonal", {-256, 256}, ""},
      {"no movement", {0, 0}, ""},
  };
  InputSystem& d = Dispatcher("Input");
  Frame();  // before its first frame it takes the main camera
  d.OnSwipe.Subscribe([this](Dir dir) { journal += std::string("Swipe:") + Name(dir) + " "; });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    journal.clear();
    Swipe(c, c + k.move);
    EXPECT_EQ(journal, k.swipe);
  }
}

TEST_F(InputSystemTest, ATapTouchesAndReleasesWithoutASwipe) {
  Subscribe(Dispatcher("Input"));
  Frame();
  finger.Tap({300.f, 700.f});  // down and up between two frames
  Frame();
  EXPECT_EQ(journal, "Touch ");
  Frame();
  EXPECT_EQ(journal, "Touch Release ");
}

TEST_F(InputSystemTest, OnePixelRightIsASwipeRight) {
  Subscribe(Dispatcher("Input"));
  Frame();
  Swipe({540.f, 960.f}, {541.f, 960.f});
  EXPECT_EQ(journal, "Touch Drag(1,0) Release Swipe:Right ");
}

TEST_F(InputSystemTest, DragStepsCarryTheirScreenDelta) {
  Subscribe(Dispatcher("Input"));
  Frame();
  finger.Press({500.f, 900.f});
  Frame();
  finger.MoveTo({530.f, 890.f});
  Frame();
  finger.MoveTo({535.f, 895.f});
  Frame();
  finger.Release();
  Frame();
  EXPECT_EQ(journal, "Touch Drag(30,-10) Drag(5,5) Release Swipe:Right ");
}

TEST_F(InputSystemTest, WithoutSubscribersNothingIsRaisedButThePointsAreRecorded) {
  InputSystem& d = Dispatcher("Input");
  Frame();
  finger.Press({500.f, 900.f});  // nobody listens to this press or the drag
  Frame();
  finger.MoveTo({500.f, 700.f});
  Frame();
  Subscribe(d);
  finger.Release();
  Frame();
  // The swipe needed the press point stored while nobody was subscribed.
  EXPECT_EQ(journal, "Release Swipe:Down ");
}

TEST_F(InputSystemTest, TheFirstDispatcherStaysInstanceWhileALaterOneWorksOnItsOwn) {
  InputSystem& first = Dispatcher("First");
  InputSystem& second = Dispatcher("Second");  // its canvas is above: it gets the pointer
  EXPECT_EQ(InputSystem::Instance(), &first);
  first.OnTouch.Subscribe([this] { journal += "first "; });
  second.OnTouch.Subscribe([this] { journal += "second "; });
  Frame();
  finger.Tap({100.f, 100.f});
  Frame();
  Frame();
  EXPECT_EQ(journal, "second ");
  EXPECT_EQ(InputSystem::Instance(), &first);

  // A destroyed dispatcher is no dispatcher: the next one created takes its place.
  world.Destroy(first.sceneObject());
  Frame();
  EXPECT_EQ(InputSystem::Instance(), nullptr);
  InputSystem& third = Dispatcher("Third");
  EXPECT_EQ(InputSystem::Instance(), &third);
}

}  // namespace
