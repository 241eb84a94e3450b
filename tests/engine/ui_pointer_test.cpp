// The UI pointer model: rectangles from anchors, pivots and canvas scaling
// (rect_transform.h, canvas.h), hit tests with canvas groups (canvas_group.h), and the
// delivery of pointer down, up, drag and clicks (event_system.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/input.h"
#include "engine/input_script.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"

namespace eng::ui {
namespace {

std::string Str(const Rect& r) {
  return "(" + std::to_string(r.min.x) + "," + std::to_string(r.min.y) + " " +
         std::to_string(r.size.x) + "x" + std::to_string(r.size.y) + ")";
}

// Allows a thousandth of a pixel of rounding and checks all four numbers in one expectation, so
// that a failure prints both rectangles in full.
void ExpectRect(const Rect& got, const Rect& want) {
  const float eps = 1e-3f;
  EXPECT_TRUE(std::abs(got.min.x - want.min.x) < eps && std::abs(got.min.y - want.min.y) < eps &&
              std::abs(got.size.x - want.size.x) < eps && std::abs(got.size.y - want.size.y) < eps)
      << Str(got) << " want " << Str(want);
}

// The cases fill this by position, so the order of the fields is part of how the tables below are
// read.
struct Layout {
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
};

class UiPointer : public testing::Test {
 protected:
  World world;
  Scene& scene = world.CreateScene("Main");
  Input input;
  EventSystem events;
  // Plain pointers to things that `world` owns; they are set again for each test in SetUp.
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;

  void SetUp() override {
    world.ActivateScene(scene);
    canvasObject = &world.CreateObject("Canvas");
    canvas = &canvasObject->AddComponent<Canvas>();
  }

  // A null parent means the canvas, so a node made here always ends up below a canvas unless its
  // parent chain says otherwise.
  SceneObject& Node(const char* name, SceneObject* parent, const Layout& l) {
    SceneObject& o = world.CreateObject(name, parent ? parent : canvasObject);
    RectTransform& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = l.anchorMin;
    rt.anchorMax = l.anchorMax;
    rt.pivot = l.pivot;
    rt.anchoredPosition = l.anchoredPosition;
    rt.sizeDelta = l.sizeDelta;
    return o;
  }
  // An image whose rectangle is `min`, `size` in canvas units (bottom-left anchored).
  SceneObject& Box(const char* name, Vec2 min, Vec2 size, SceneObject* parent = nullptr) {
    // With anchors and pivot all at zero, the anchored position is the bottom-left corner measured
    // from the parent's bottom-left, and the size delta is the size itself. A child at (0, 0)
    // therefore sits in its parent's corner, not the screen's.
    SceneObject& o = Node(name, parent, {{0, 0}, {0, 0}, {0, 0}, min, size});
    o.AddComponent<Image>();
    return o;
  }
  // The order matters: BeginFrame makes the queued input current, and Process then delivers it.
  // This does not run the world, so tests that destroy objects call world.Frame as well.
  void Frame() {
    input.BeginFrame();
    events.Process(input);
  }
  // Turns "nothing hit" into a dash, so that hits and misses can share one table and no null
  // object is read.
  std::string HitName(Vec2 p) {
    SceneObject* o = events.Raycast(p);
    return o ? o->name() : "-";
  }
};

// ---- Layout -------------------------------------------------------------------------

TEST_F(UiPointer, ScreenRectsFromAnchorsPivotAndCanvasScaling) {
  struct Case {
    const char* name;
    Vec2 screen;
    // 0 follows the width and 1 the height; values between mix the two scales in log space. For a
    // square 1080 screen those are 1 and 0.5625, and half way gives sqrt(0.5625) = 0.75, not the
    // plain average of 0.78.
    float match;
    // When anchors are apart, sizeDelta is added to the stretched span: -40 on a width of 1080
    // leaves 1040. When they coincide, it is the size.
    Layout layout;
    // Worked for the top-right case: the pivot lands at 1080 - 10 = 1070 and 1920 - 10 = 1910, and
    // taking off the size of 100 by 50 gives a corner at (970, 1860).
    Rect expect;  // pixels
  };
  const Vec2 c{0.5f, 0.5f};
  const Case cases[] = {
      {"centred at reference size",
       {1080, 1920},
       0.5f,
       {c, c, c, {0, 0}, {100, 100}},
       {{490, 910}, {100, 100}}},
      {"half-size screen halves everything",
       {540, 960},
       0.5f,
       {c, c, c, {0, 0}, {100, 100}},
       {{245, 455}, {50, 50}}},
      {"stretched with a 20-unit margin",
       {1080, 1920},
       0.5f,
       {{0, 0}, {1, 1}, c, {0, 0}, {-40, -40}},
       {{20, 20}, {1040, 1880}}},
      {"bottom-left pivot and anchor, doubled screen",
       {2160, 3840},
       0.f,
       {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {200, 100}},
       {{20, 40}, {400, 200}}},
      {"top-right corner, pivot at its own top-right",
       {1080, 1920},
       0.5f,
       {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}},
       {{970, 1860}, {100, 50}}},
      {"square screen matching width",
       {1080, 1080},
       0.f,
       {c, c, c, {0, 0}, {100, 100}},
       {{490, 490}, {100, 100}}},
      {"square screen matching height",
       {1080, 1080},
       1.f,
       {c, c, c, {0, 0}, {100, 100}},
       {{540 - 28.125f, 540 - 28.125f}, {56.25f, 56.25f}}},
      {"square screen, half way in log space",
       {1080, 1080},
       0.5f,
       {c, c, c, {0, 0}, {100, 100}},
       {{502.5f, 502.5f}, {75, 75}}},
      {"top band stretched across, offset by its pivot",
       {1080, 1920},
       0.5f,
       {{0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {0, 200}},
       {{0, 1690}, {1080, 200}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The canvas is shared by the cases, so this has to be set in each one. The nodes of earlier
    // cases stay, but none is a parent of another and they do not affect the result.
    canvas->matchWidthOrHeight = k.match;
    SceneObject& o = Node(k.name, nullptr, k.layout);
    ExpectRect(o.GetComponent<RectTransform>()->ScreenRect(k.screen), k.expect);
  }
}

TEST_F(UiPointer, ChildRectsFollowTheParentChainAndItsScale) {
  const Vec2 screen{540, 960};  // canvas scale 0.5
  // Parent: the top half of the canvas.
  SceneObject& parent = Node("Top", nullptr, {{0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  // Sits between the two rectangles to show that an object without one is passed over: the child's
  // anchors refer to "Top", not to the canvas.
  SceneObject& passThrough = world.CreateObject("Plain", &parent);  // no RectTransform
  SceneObject& child =
      Node("Child", &passThrough, {{1, 0}, {1, 0}, {1, 0}, {-100, 100}, {200, 300}});
  // In canvas units the parent starts at (0, 960) and is 1080 by 960; the canvas scale of 0.5
  // halves these.
  ExpectRect(parent.GetComponent<RectTransform>()->ScreenRect(screen), {{0, 480}, {540, 480}});
  // Child in canvas units: right edge 1080 - 100, bottom 960 + 100.
  ExpectRect(child.GetComponent<RectTransform>()->ScreenRect(screen), {{390, 530}, {100, 150}});

  // Doubling the parent about its centre (canvas (540, 1440)) doubles the child's distance.
  parent.transform().SetLocalScale({2, 2, 1});
  // Child in canvas units: (780, 1060) -> (540, 1440) + 2 * (240, -380) = (1020, 680).
  ExpectRect(child.GetComponent<RectTransform>()->ScreenRect(screen), {{510, 340}, {200, 300}});
}

// ---- Hit tests ----------------------------------------------------------------------

TEST_F(UiPointer, TopmostTargetIsTheLastDrawn) {
  // Drawing order follows the hierarchy: a parent before its children and earlier siblings before
  // later ones. The point (400, 400) lies in both "Back" and "Front", and the later sibling wins.
  SceneObject& back = Box("Back", {0, 0}, {500, 500});
  Box("BackChild", {100, 100}, {50, 50}, &back);
  Box("Front", {300, 300}, {500, 500});
  Frame();
  struct Case {
    Vec2 point;
    const char* hit;
  };
  const Case cases[] = {
      {{10, 10}, "Back"},    {{120, 120}, "BackChild"}, {{400, 400}, "Front"},
      {{500, 500}, "Front"}, {{700, 700}, "Front"},     {{900, 100}, "-"},
      {{0, 0}, "Back"},  // edges count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HitName(c.point), c.hit) << c.point.x << "," << c.point.y;
  }

  // A second root canvas with a higher sorting order is drawn above, wherever it sits.
  SceneObject& overlay = world.CreateObject("Overlay");
  // Sorting between root canvases comes before hierarchy order, so this one covers all of the
  // first canvas, nested children included.
  overlay.AddComponent<Canvas>().sortingOrder = 1;
  SceneObject& top = world.CreateObject("Top", &overlay);
  top.AddComponent<RectTransform>().sizeDelta = {2000, 2000};  // centred, covers the screen
  top.AddComponent<Image>();
  EXPECT_EQ(HitName({120, 120}), "Top");
  // No Frame in between: the changed order has to count for the very next raycast. Within the
  // winning canvas the usual order still holds, so the child is hit, not its parent.
  canvas->sortingOrder = 2;
  EXPECT_EQ(HitName({120, 120}), "BackChild");
}

TEST_F(UiPointer, PointerOverTargets) {
  struct Case {
    const char* name;
    // Plain function pointers, so the setups in the table cannot capture anything and get the two
    // objects as arguments.
    void (*setup)(SceneObject& panel, SceneObject& image);
    bool over;
  };
  const Case cases[] = {
      {"a plain image", [](SceneObject&, SceneObject&) {}, true},
      {"alpha 0 still catches",
       [](SceneObject& p, SceneObject&) { p.AddComponent<CanvasGroup>().alpha = 0.f; }, true},
      {"a non-interactable group still catches",
       [](SceneObject& p, SceneObject&) { p.AddComponent<CanvasGroup>().interactable = false; },
       true},
      {"a group not blocking raycasts lets it through",
       [](SceneObject& p, SceneObject&) { p.AddComponent<CanvasGroup>().blocksRaycasts = false; },
       false},
      {"a disabled group has no say",
       [](SceneObject& p, SceneObject&) {
         auto& g = p.AddComponent<CanvasGroup>();
         g.blocksRaycasts = false;
         // A disabled group has to act as if it were not there, so its blocksRaycasts = false must
         // not let the pointer through.
         g.SetEnabled(false);
       },
       true},
      {"raycastTarget off",
       [](SceneObject&, SceneObject& i) { i.GetComponent<Image>()->raycastTarget = false; }, false},
      {"a disabled image",
       [](SceneObject&, SceneObject& i) { i.GetComponent<Image>()->SetEnabled(false); }, false},
      {"an inactive object", [](SceneObject&, SceneObject& i) { i.SetActive(false); }, false},
      {"an inactive parent", [](SceneObject& p, SceneObject&) { p.SetActive(false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& panel = Box("Panel", {0, 0}, {1080, 1920});
    // The panel lies under the pointer too. If it could be hit, it would catch the pointer in the
    // very cases where the image is expected not to.
    panel.GetComponent<Image>()->raycastTarget = false;
    SceneObject& image = Box("Image", {100, 100}, {200, 200}, &panel);
    c.setup(panel, image);
    input.MouseMove({150, 150});
    Frame();
    EXPECT_EQ(events.IsPointerOverGameObject(), c.over);
    // With no finger down the mouse is the primary pointer, so asking by its id has to give the
    // same answer as asking without one.
    EXPECT_EQ(events.IsPointerOverGameObject(EventSystem::kMousePointerId), c.over);
    // Destruction takes effect in the following world frame; without both calls this panel would
    // still be there to catch the next case's pointer.
    world.Destroy(panel);
    world.Frame(0.f);
  }
}

TEST_F(UiPointer, PointerOverNeedsACanvasAndUsesEachFingersPosition) {
  // Much larger than the screen, so if an image without a canvas could be hit, it would be hard to
  // miss.
  SceneObject& loose = world.CreateObject("Loose");  // not under a canvas
  loose.AddComponent<RectTransform>().sizeDelta = {5000, 5000};
  loose.AddComponent<Image>();
  world.CreateObject("Plain", canvasObject).AddComponent<Image>();  // has no rectangle
  Box("Button", {0, 0}, {100, 100});
  // Ids that are neither 0 nor consecutive, so that a lookup by position in the list instead of by
  // id would fail.
  test::ScriptedFinger a(input, 3), b(input, 8);
  a.Press({50, 50});
  b.Press({500, 500});
  Frame();
  EXPECT_TRUE(events.IsPointerOverGameObject(3));
  EXPECT_FALSE(events.IsPointerOverGameObject(8));
  EXPECT_FALSE(events.IsPointerOverGameObject(99)) << "not a finger of this frame";
  EXPECT_TRUE(events.IsPointerOverGameObject()) << "the primary pointer is the first finger";

  // The fingers have not moved and no new frame is processed, so the changed answer cannot come
  // from a result stored during Process.
  canvas->SetEnabled(false);
  EXPECT_FALSE(events.IsPointerOverGameObject(3)) << "queries see the UI as it is now";
}

// ---- Delivery -----------------------------------------------------------------------

class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IDragHandler {
  BR_COMPONENT(Recorder)

 public:
  // Has to be set right after the component is added, since each handler writes through it without
  // a check.
  std::vector<std::string>* journal = nullptr;
  void OnPointerDown(const PointerEventData& d) override { Add("down", d); }
  void OnPointerUp(const PointerEventData& d) override { Add("up", d); }
  void OnDrag(const PointerEventData& d) override { Add("drag", d); }

 private:
  // One line per delivery, starting with the name of the object that received it. Coordinates are
  // cut to whole numbers so that the expected lines can be compared exactly; the tests use whole
  // pixels.
  void Add(const char* what, const PointerEventData& d) {
    auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
    journal->push_back(name() + " " + what + " #" + std::to_string(d.pointerId) + " at " +
                       n(d.position.x) + "," + n(d.position.y) + " d " + n(d.delta.x) + "," +
                       n(d.delta.y) + " from " + n(d.pressPosition.x) + "," + n(d.pressPosition.y));
  }
};

using Log = std::vector<std::string>;

TEST_F(UiPointer, DownDragUpGoToTheNearestHandlerAboveThePressedTarget) {
  Log log;
  SceneObject& pad = Box("Pad", {0, 0}, {400, 400});
  pad.AddComponent<Recorder>().journal = &log;
  SceneObject& knob = Box("Knob", {100, 100}, {50, 50}, &pad);  // no handler of its own
  SceneObject& other = Box("Other", {600, 600}, {100, 100});
  // Records as well, so that a drag or release wrongly sent to the object now under the finger
  // would appear in the log.
  other.AddComponent<Recorder>().journal = &log;
  (void)knob;

  test::ScriptedFinger f(input, 2);
  f.Press({110, 120});
  Frame();
  // Two steps of 10 pixels, with a frame processed after each, which gives the two separate drag
  // lines.
  f.DragTo({130, 120}, 2, [&] { Frame(); });
  Frame();               // stationary: nothing
  f.MoveTo({650, 650});  // over Other, still Pad's drag
  // Move and release fall in one frame. The movement is delivered first, as a drag of (520, 530),
  // and then the up with no delta, both to the object that took the press and both with the
  // original press position.
  f.Release();
  Frame();
  EXPECT_EQ(log, (Log{"Pad down #2 at 110,120 d 0,0 from 110,120",
                      "Pad drag #2 at 120,120 d 10,0 from 110,120",
                      "Pad drag #2 at 130,120 d 10,0 from 110,120",
                      "Pad drag #2 at 650,650 d 520,530 from 110,120",
                      "Pad up #2 at 650,650 d 0,0 from 110,120"}));

  log.clear();
  // A tap needs two frames: the down arrives in the first and the up in the second.
  f.Tap({900, 100});  // empty space
  Frame();
  Frame();
  EXPECT_TRUE(log.empty());

  // A handler on the hit object itself shadows the parent's; a disabled one does not.
  Recorder& own = knob.AddComponent<Recorder>();
  // The handler search starts at the object that was hit, so from here on the knob takes the
  // events that went to the pad before.
  own.journal = &log;
  f.Tap({120, 120});
  Frame();
  Frame();
  EXPECT_EQ(log, (Log{"Knob down #2 at 120,120 d 0,0 from 120,120",
                      "Knob up #2 at 120,120 d 0,0 from 120,120"}));
  log.clear();
  // The component stays on the object but is skipped in the search, so the pad receives the tap
  // again.
  own.SetEnabled(false);
  f.Tap({120, 120});
  Frame();
  Frame();
  EXPECT_EQ(log, (Log{"Pad down #2 at 120,120 d 0,0 from 120,120",
                      "Pad up #2 at 120,120 d 0,0 from 120,120"}));
}

TEST_F(UiPointer, MouseIsItsOwnPointer) {
  Log log;
  SceneObject& pad = Box("Pad", {0, 0}, {400, 400});
  pad.AddComponent<Recorder>().journal = &log;
  input.MouseMove({10, 10});
  // Pressed over the pad on purpose, so that the empty log comes from the choice of button and not
  // from missing the target.
  input.MouseButtonDown(1);  // only the primary button presses
  Frame();
  EXPECT_TRUE(log.empty());
  input.MouseButtonDown(0);
  Frame();
  // The button is held, so this counts as a drag. The earlier move to the pad happened without a
  // press and left no entry.
  input.MouseMove({20, 10});
  Frame();
  input.MouseButtonUp(0);
  Frame();
  EXPECT_EQ(
      log, (Log{"Pad down #-1 at 10,10 d 0,0 from 10,10", "Pad drag #-1 at 20,10 d 10,0 from 10,10",
                "Pad up #-1 at 20,10 d 0,0 from 10,10"}));
}

TEST_F(UiPointer, ButtonClicks) {
  struct Case {
    const char* name;
    void (*setup)(SceneObject& panel, Button& button);
    // Where the finger is when it goes up or is canceled; the press is always at `on`. (110, 110)
    // lies on the label, and that click counts because the search from the label leads up to the
    // button that was pressed.
    Vec2 release;
    bool cancel;
    int clicks;
  };
  const Vec2 on{150, 150}, off{800, 800};
  const Case cases[] = {
      {"down and up over it", [](SceneObject&, Button&) {}, on, false, 1},
      {"released elsewhere", [](SceneObject&, Button&) {}, off, false, 0},
      {"released over its child", [](SceneObject&, Button&) {}, {110, 110}, false, 1},
      {"a canceled touch", [](SceneObject&, Button&) {}, on, true, 0},
      {"not interactable", [](SceneObject&, Button& b) { b.interactable = false; }, on, false, 0},
      {"a disabled button", [](SceneObject&, Button& b) { b.SetEnabled(false); }, on, false, 0},
      {"under a non-interactable group",
       [](SceneObject& p, Button&) { p.AddComponent<CanvasGroup>().interactable = false; }, on,
       false, 0},
      {"under a group at alpha 0",
       [](SceneObject& p, Button&) { p.AddComponent<CanvasGroup>().alpha = 0.f; }, on, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& panel = Box("Panel", {0, 0}, {500, 500});
    SceneObject& buttonObject = Box("Button", {100, 100}, {100, 100}, &panel);
    Box("Label", {0, 0}, {20, 20}, &buttonObject);  // a child image over the button
    Button& button = buttonObject.AddComponent<Button>();
    int clicks = 0;
    // Refers to a local of this iteration, which works because the button is destroyed at the end
    // of the loop body, before the counter goes away.
    button.onClick.Subscribe([&clicks] { ++clicks; });
    c.setup(panel, button);

    test::ScriptedFinger f(input, 0);
    f.Press(on);
    Frame();
    f.MoveTo(c.release);
    // Both end the touch at the same place, so the case of a canceled touch differs from a click
    // in nothing but how it ends.
    c.cancel ? f.Cancel() : f.Release();
    Frame();
    EXPECT_EQ(clicks, c.clicks);
    world.Destroy(panel);
    world.Frame(0.f);
  }
}

TEST_F(UiPointer, ClickNeedsInteractionAtPressAndAtRelease) {
  SceneObject& b = Box("Button", {0, 0}, {100, 100});
  Button& button = b.AddComponent<Button>();
  int clicks = 0;
  button.onClick.Subscribe([&clicks] { ++clicks; });
  test::ScriptedFinger f(input, 0);

  f.Tap({50, 50});  // down and up inside one frame still clicks
  Frame();
  EXPECT_EQ(clicks, 0) << "the click comes with the release, a frame later";
  Frame();
  EXPECT_EQ(clicks, 1);

  button.interactable = false;
  f.Press({50, 50});
  Frame();
  // Turned back on before the release, so the state at the press is the only thing left that can
  // prevent the click.
  button.interactable = true;
  f.Release();
  Frame();
  EXPECT_EQ(clicks, 1) << "not interactable when pressed";

  f.Press({50, 50});
  Frame();
  // The reverse case: the press is accepted, and the release alone has to refuse the click.
  button.interactable = false;
  f.Release();
  Frame();
  EXPECT_EQ(clicks, 1) << "not interactable when released";

  button.interactable = true;
  // The button itself stays interactable from here on, so the last refusal can come only from the
  // group.
  CanvasGroup& group = b.AddComponent<CanvasGroup>();
  f.Press({50, 50});
  Frame();
  group.interactable = false;  // a panel's fade-out starts while the finger is down
  f.Release();
  Frame();
  EXPECT_EQ(clicks, 1) << "a group turned interaction off before the release";
}

TEST_F(UiPointer, DestroyedPressTargetReceivesNothing) {
  Log log;
  SceneObject& pad = Box("Pad", {0, 0}, {400, 400});
  pad.AddComponent<Recorder>().journal = &log;
  test::ScriptedFinger f(input, 0);
  f.Press({10, 10});
  Frame();
  // The object goes between press and release, while it is still the target of that press. The
  // release then has to be dropped rather than delivered to the destroyed object or to something
  // else.
  world.Destroy(pad);
  world.Frame(0.f);
  f.Release();
  Frame();
  EXPECT_EQ(log, (Log{"Pad down #0 at 10,10 d 0,0 from 10,10"}));
}

// Counts deliveries without touching the heap.
class Counter : public Component,
                public IPointerDownHandler,
                public IPointerUpHandler,
                public IDragHandler {
  BR_COMPONENT(Counter)

 public:
  // A number is enough here; the strings that Recorder builds would allocate by themselves and
  // spoil the measurement.
  int events = 0;
  void OnPointerDown(const PointerEventData&) override { ++events; }
  void OnPointerUp(const PointerEventData&) override { ++events; }
  void OnDrag(const PointerEventData&) override { ++events; }
};

TEST_F(UiPointer, SteadyStateProcessingDoesNotAllocate) {
  SceneObject& pad = Box("Pad", {0, 0}, {1080, 1920});
  Counter& counter = pad.AddComponent<Counter>();
  SceneObject& b = Box("Button", {0, 0}, {100, 100}, &pad);
  b.AddComponent<Button>();
  // Not under either finger, but it puts a group at partial alpha among the objects that each hit
  // test has to consider.
  Box("Other", {500, 500}, {100, 100}).AddComponent<CanvasGroup>().alpha = 0.5f;
  test::ScriptedFinger drag(input, 0), tap(input, 1);
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      // Goes through x from 300 to 349 and then jumps back, so the held finger keeps moving and
      // drags keep arriving at the pad.
      drag.MoveTo({300 + float(i % 50), 300});
      // The two frames below deliver the down and the up of this tap, so each round includes a
      // complete click on the button while the other finger drags.
      tap.Tap({50, 50});
      Frame();
      Frame();
      (void)events.IsPointerOverGameObject(0);
      (void)events.IsPointerOverGameObject();
    }
  };
  // Held down through the warm-up and the measured frames, so there are always two pointers at
  // work, one of them with a captured target.
  drag.Press({300, 300});
  frames(4);  // warm-up
  // Taken after the warm-up, so the last check proves that events arrived in the measured rounds;
  // without it, a loop that delivered nothing would also pass with no allocations.
  const int before = counter.events;
  test::AllocationScope scope;
  frames(100);
  EXPECT_EQ(scope.Count(), 0);
  EXPECT_GT(counter.events, before) << "the loop delivered events";
}

}  // namespace
}  // namespace eng::ui
