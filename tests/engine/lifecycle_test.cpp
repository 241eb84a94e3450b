// The component lifecycle and the order of a frame (world.h, component.h, scene_object.h),
// one test per ordering rule, each comparing the recorded hook sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/world.h"
#include "probe.h"

namespace eng {
namespace {

using probe::EarlyProbe;
using probe::Journal;
using probe::Probe;

constexpr float kDt = 1.f / 60.f;

// The scene is built but not activated: a test adds its probes first and calls ActivateScene when
// it wants hooks to start. Members are initialised in the order written, so scene has to stay
// below the world it is taken from.
class Lifecycle : public testing::Test {
 protected:
  Journal journal;  // declared before the world: its teardown still records
  World world;
  Scene& scene = world.CreateScene("Main");

  SceneObject& Object(std::string name, SceneObject* parent = nullptr) {
    return scene.CreateObject(std::move(name), parent);
  }
  // An empty label makes the probe record under its object's name, as in A.OnCreate. The action
  // gets the hook's name after the entry is written, so whatever it causes shows up behind that
  // entry.
  Probe& Add(SceneObject& o, std::string label = {}, Probe::Action action = {}) {
    return probe::Attach(o, journal, std::move(label), std::move(action));
  }
  void Frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) world.Frame(dt);
  }
  Journal Take() {
    Journal out;
    out.swap(journal);
    return out;
  }
};

// OnCreate and OnEnable are paired per component and not done in two passes: A gets both hooks
// before B gets its first.
TEST_F(Lifecycle, ActivationCreatesThenEnablesEachComponentByCreationOrderThenAddOrder) {
  SceneObject& a = Object("A");
  SceneObject& b = Object("B");
  SceneObject& c = Object("C", &a);  // made after B: creation order, not hierarchy order
  Add(a);
  Add(b);
  probe::Attach<EarlyProbe>(b, journal, "Early");  // added last, created first
  Add(c);
  Add(c, "C-off").SetEnabled(false);  // created, never enabled
  EXPECT_TRUE(journal.empty()) << "a scene being built runs no hooks";

  world.ActivateScene(scene);
  EXPECT_EQ(Take(),
            (Journal{"Early.OnCreate", "Early.OnEnable", "A.OnCreate", "A.OnEnable", "B.OnCreate",
                     "B.OnEnable", "C.OnCreate", "C.OnEnable", "C-off.OnCreate"}));
  world.ActivateScene(scene);
  EXPECT_TRUE(journal.empty()) << "a scene goes live once";
}

TEST_F(Lifecycle, ComponentsOfInactiveObjectsAreCreatedWhenTheObjectFirstActivates) {
  SceneObject& parent = Object("P");
  SceneObject& child = Object("C", &parent);
  Add(parent);
  Add(child);
  Add(Object("O"));
  parent.SetActive(false);
  world.ActivateScene(scene);
  EXPECT_EQ(Take(), (Journal{"O.OnCreate", "O.OnEnable"}));

  Add(parent, "P2");  // on a live but inactive object: waits too
  EXPECT_TRUE(journal.empty());

  parent.SetActive(true);
  EXPECT_EQ(Take(), (Journal{"P.OnCreate", "P.OnEnable", "P2.OnCreate", "P2.OnEnable", "C.OnCreate",
                             "C.OnEnable"}));
  parent.SetActive(false);
  parent.SetActive(true);
  EXPECT_EQ(Take(), (Journal{"P.OnDisable", "P2.OnDisable", "C.OnDisable", "P.OnEnable",
                             "P2.OnEnable", "C.OnEnable"}))
      << "created once only";
}

TEST_F(Lifecycle, AddComponentOnALiveObjectRunsCreatedHooksInsideTheCall) {
  world.ActivateScene(scene);
  SceneObject& o = world.CreateObject("Late");
  Add(o);
  EXPECT_EQ(Take(), (Journal{"Late.OnCreate", "Late.OnEnable"}));
}

// Step 2 serves what was created before the frame, step 4 what the physics steps created;
// what a per-frame hook creates waits for step 2 of the next frame.
TEST_F(Lifecycle, FirstFrameHookRunsOnceBeforeTheFirstPerFrameHookInStep2Or4) {
  SceneObject& b = Object("B");
  SceneObject& c = Object("C");
  Add(Object("A"), {}, [&](std::string_view hook) {
    // Frame 1 holds two physics steps, so the check for an existing probe keeps the second step
    // from adding another one to B.
    if (hook == "OnPhysicsStep" && world.frameCount() == 1 && !b.GetComponent<Probe>()) Add(b);
    if (hook == "OnFrame" && world.frameCount() == 1) Add(c);
  });
  world.ActivateScene(scene);
  Take();

  // B is created in the first step but has had no OnFirstFrame yet, so the second step passes it
  // by; its OnFirstFrame follows the steps, and its OnFrame still comes in this frame. C, made
  // during A's OnFrame, gets nothing beyond its creation hooks until the next frame opens with
  // C.OnFirstFrame.
  world.Frame(2 * World::kFixedDeltaTime);
  EXPECT_EQ(Take(), (Journal{"A.OnFirstFrame", "A.OnPhysicsStep", "B.OnCreate", "B.OnEnable",
                             "A.OnPhysicsStep", "B.OnFirstFrame", "A.OnFrame", "C.OnCreate",
                             "C.OnEnable", "B.OnFrame"}));
  world.Frame(2 * World::kFixedDeltaTime);
  EXPECT_EQ(Take(), (Journal{"C.OnFirstFrame", "A.OnPhysicsStep", "B.OnPhysicsStep",
                             "C.OnPhysicsStep", "A.OnPhysicsStep", "B.OnPhysicsStep",
                             "C.OnPhysicsStep", "A.OnFrame", "B.OnFrame", "C.OnFrame"}));
}

TEST(LifecycleActivity, PerFrameHooksRunOnlyWhileActive) {
  struct Case {
    const char* name;
    void (*set)(Probe&, bool active);
  };
  const Case kCases[] = {
      {"component enabled flag", [](Probe& p, bool on) { p.SetEnabled(on); }},
      {"object active flag", [](Probe& p, bool on) { p.sceneObject().SetActive(on); }},
      {"parent active flag",
       [](Probe& p, bool on) { p.transform().parent()->sceneObject().SetActive(on); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Journal journal;
    World world;
    Scene& scene = world.CreateScene("Main");
    SceneObject& parent = scene.CreateObject("Parent");
    Probe& p = probe::Attach(scene.CreateObject("P", &parent), journal);
    world.ActivateScene(scene);
    const float step = World::kFixedDeltaTime;  // one physics step per frame

    world.Frame(step);
    c.set(p, false);
    world.Frame(step);
    world.Frame(step);
    EXPECT_EQ(journal, (Journal{"P.OnCreate", "P.OnEnable", "P.OnFirstFrame", "P.OnPhysicsStep",
                                "P.OnFrame", "P.OnDisable"}));
    journal.clear();
    // Switching back on gives OnEnable but no second OnFirstFrame, since that hook was used up
    // before the pause.
    c.set(p, true);
    world.Frame(step);
    EXPECT_EQ(journal, (Journal{"P.OnEnable", "P.OnPhysicsStep", "P.OnFrame"}));
  }
}

TEST(LifecyclePhysics, FixedStepsFollowAccumulatedTimeAndAreCappedPerFrame) {
  struct Case {
    float dt;
    int frames;
    int steps;
    int tolerance;
    bool capped;  // the rest of the hitch is dropped, not carried over
  };
  // At 50 steps a second, a frame of 1 s owes 50 steps but runs 8; two frames of 5 s run 8 each,
  // which gives 16.
  const Case kCases[] = {
      {1.f / 60, 60, 50, 1, false}, {1.f / 30, 30, 50, 1, false}, {0.02f, 50, 50, 0, false},
      {0.05f, 20, 50, 1, false},    {1.f, 1, 8, 0, true},         {5.f, 2, 16, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "dt " << c.dt);
    World world;
    Scene& scene = world.CreateScene("Main");
    int steps = 0;
    int wrongDelta = 0;
    float frameDelta = -1.f;
    scene.CreateObject("P").AddComponent<Probe>(nullptr, "", [&](std::string_view hook) {
      if (hook == "OnPhysicsStep") {
        ++steps;
        if (world.deltaTime() != World::kFixedDeltaTime || !world.inPhysicsStep()) ++wrongDelta;
      }
      if (hook == "OnFrame") frameDelta = world.deltaTime();
    });
    world.ActivateScene(scene);
    world.Frame(c.dt);
    steps = 0;  // the first frame only starts the component
    for (int i = 0; i < c.frames; ++i) world.Frame(c.dt);
    EXPECT_NEAR(steps, c.steps, c.tolerance);
    EXPECT_EQ(wrongDelta, 0);
    EXPECT_EQ(frameDelta, c.dt) << "the frame's delta is back after the steps";
    // Of the 50 steps owed by a 1 s hitch, 42 must be gone. Had they been kept, this short frame
    // would run several steps in place of its single one.
    if (c.capped) {
      steps = 0;
      world.Frame(World::kFixedDeltaTime);
      EXPECT_EQ(steps, 1);
    }
  }
}

TEST(LifecyclePhysics, StepsPerFrameAt60HzFollowTheAccumulator) {
  World world;
  Scene& scene = world.CreateScene("Main");
  int steps = 0;
  scene.CreateObject("P").AddComponent<Probe>(nullptr, "", [&](std::string_view hook) {
    if (hook == "OnPhysicsStep") ++steps;
  });
  world.ActivateScene(scene);
  std::vector<int> perFrame;
  for (int i = 0; i < 12; ++i) {
    steps = 0;
    world.Frame(kDt);
    perFrame.push_back(steps);
  }
  // Counted in units of 1/300 s, a frame adds 5 and a step takes 6. Frame 1 holds 5 and runs
  // nothing; frames 2 to 6 hold 10, 9, 8, 7 and 6 and run one step each, leaving 0. Frame 7 starts
  // the pattern over. Frame 6 is the close one: rounding must not push its step into frame 7.
  EXPECT_EQ(perFrame, (std::vector<int>{0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
}

// A glitch in the frontend's clock must not stop time for the rest of the run.
TEST(LifecyclePhysics, ANonFiniteOrNegativeFrameTimeCountsAsNone) {
  World world;
  Scene& scene = world.CreateScene("Main");
  int steps = 0;
  scene.CreateObject("P").AddComponent<Probe>(nullptr, "", [&](std::string_view hook) {
    if (hook == "OnPhysicsStep") ++steps;
  });
  world.ActivateScene(scene);
  // Each bad value is followed by a good frame in the same world. A NaN added to the accumulated
  // time would make later comparisons false, and a negative amount would have to be made up first,
  // so exactly one step from the good frame shows that nothing stuck.
  for (const float bad : {std::nanf(""), INFINITY, -INFINITY, -1.f}) {
    SCOPED_TRACE(bad);
    steps = 0;
    const double before = world.time();
    world.Frame(bad);
    EXPECT_EQ(world.time(), before);
    EXPECT_EQ(world.deltaTime(), 0.f);
    EXPECT_EQ(steps, 0);
    world.Frame(World::kFixedDeltaTime);
    EXPECT_EQ(steps, 1);
  }
}

// The loop has no exit, so the routine ends when something stops it. The entry is taken by value
// because the coroutine's frame then keeps its own copy across suspensions; a reference to the
// caller's temporary string would dangle.
Routine TickEveryFrame(Journal* journal, std::string entry) {
  for (;;) {
    journal->push_back(entry);
    co_await NextFrame{};
  }
}

TEST_F(Lifecycle, DeactivationDisablesTheSubtreeParentFirstAndStopsRoutinesForGood) {
  SceneObject& p = Object("P");
  SceneObject& c = Object("C", &p);
  SceneObject& g = Object("G", &c);
  Add(p);
  Probe& cp = Add(c);
  Add(g).SetEnabled(false);
  world.ActivateScene(scene);
  const RoutineHandle tick = cp.StartRoutine(TickEveryFrame(&journal, "tick"));
  Frames(1);
  Take();

  p.SetActive(false);
  EXPECT_EQ(Take(), (Journal{"P.OnDisable", "C.OnDisable"}));
  EXPECT_TRUE(tick.Ended());
  EXPECT_FALSE(g.activeInHierarchy());
  EXPECT_TRUE(g.activeSelf());

  p.SetActive(true);
  Frames(3);
  const Journal seen = Take();
  // Dropping the per-frame entries leaves the enable hooks, and a surviving routine would still
  // show up as tick.
  EXPECT_EQ(probe::Without(probe::Without(seen, "OnFrame"), "OnPhysicsStep"),
            (Journal{"P.OnEnable", "C.OnEnable"}))
      << "the routine does not come back";
}

TEST_F(Lifecycle, SetEnabledTogglesEnableHooksAndDelaysTheFirstFrameHook) {
  SceneObject& a = Object("A");
  Probe& p = Add(a);
  p.SetEnabled(false);
  world.ActivateScene(scene);
  // Two frames pass without OnFirstFrame, as the hook waits for the component to be enabled; it
  // then comes once, at the start of the next frame.
  Frames(2);
  EXPECT_EQ(Take(), (Journal{"A.OnCreate"}));

  p.SetEnabled(true);
  p.SetEnabled(true);
  EXPECT_EQ(Take(), (Journal{"A.OnEnable"}));
  Frames(1, World::kFixedDeltaTime);
  EXPECT_EQ(Take(), (Journal{"A.OnFirstFrame", "A.OnPhysicsStep", "A.OnFrame"}));

  p.SetEnabled(false);
  p.SetEnabled(false);
  EXPECT_EQ(Take(), (Journal{"A.OnDisable"}));

  // While the object is inactive the flag is only remembered.
  p.SetEnabled(true);
  // Gives A.OnDisable through the object. The next two calls are silent: the first alters a flag
  // on an inactive object, and the second reactivates an object whose component is now switched
  // off.
  a.SetActive(false);
  p.SetEnabled(false);
  a.SetActive(true);
  EXPECT_EQ(Take(), (Journal{"A.OnEnable", "A.OnDisable"}));
  p.SetEnabled(true);
  EXPECT_EQ(Take(), (Journal{"A.OnEnable"}));
}

TEST_F(Lifecycle, DestroyedObjectGoesAtTheEndOfTheFrameDisablingThenDestroyingTheSubtree) {
  SceneObject& a = Object("A");
  SceneObject& victim = Object("V");
  SceneObject& child = Object("W", &victim);
  SceneObject& o = Object("O");
  const Ref<SceneObject> victimRef(&victim);
  Ref<Probe> childProbe;
  Add(a, {}, [&](std::string_view hook) {
    if (hook != "OnFrame") return;
    // Destroy marks the subtree at once and removes it at the end of the frame: V and W get no
    // OnFrame, yet O, which runs later in the same frame, still finds W alive.
    world.Destroy(victim);
    journal.push_back(victimRef ? "V alive after Destroy" : "V gone after Destroy");
  });
  Add(victim);
  childProbe = &Add(child);
  Add(o, {}, [&](std::string_view hook) {
    if (hook == "OnFrame") journal.push_back(childProbe ? "W alive" : "W gone");
  });
  world.ActivateScene(scene);
  Take();

  world.Frame(kDt);  // no physics step in the first frame at 60 Hz
  EXPECT_EQ(Take(), (Journal{"A.OnFirstFrame", "V.OnFirstFrame", "W.OnFirstFrame", "O.OnFirstFrame",
                             "A.OnFrame", "V alive after Destroy", "O.OnFrame", "W alive",
                             "V.OnDisable", "W.OnDisable", "V.OnDestroy", "W.OnDestroy"}))
      << "a destroyed component gets no more per-frame hooks";
  EXPECT_FALSE(victimRef);
  EXPECT_FALSE(childProbe);
  EXPECT_EQ(scene.roots().size(), 2u);
  EXPECT_EQ(scene.objects().size(), 2u);
}

TEST_F(Lifecycle, DestroyedComponentGoesAloneAtTheEndOfTheFrame) {
  SceneObject& a = Object("A");
  Probe& doomed = Add(a, "A1");
  Add(a, "A2");
  world.ActivateScene(scene);
  Frames(1);
  Take();

  const Ref<Probe> ref(&doomed);
  // Asking twice changes nothing: one OnDisable and one OnDestroy follow. destroyed() is true from
  // here on, while the reference holds until the frame's end.
  world.Destroy(doomed);
  world.Destroy(doomed);
  EXPECT_TRUE(ref);
  EXPECT_TRUE(doomed.destroyed());
  Frames(1, World::kFixedDeltaTime);
  EXPECT_EQ(Take(), (Journal{"A2.OnPhysicsStep", "A2.OnFrame", "A1.OnDisable", "A1.OnDestroy"}));
  EXPECT_FALSE(ref);
  ASSERT_EQ(a.components().size(), 1u);
  EXPECT_EQ(a.GetComponent<Probe>()->Label(), "A2");
}

// Objects put under a dying one by its hooks (made there or moved there) go too, each with
// its full set of hooks.
TEST_F(Lifecycle, PerFrameOrderOfTheRestSurvivesDestructionsInSuccessiveFrames) {
  // Frames of zero length keep physics steps out of the journal. After B's component and the whole
  // object D are gone, A, C and E must keep their order, so a removal may not fill the gap with
  // the last entry.
  std::vector<Probe*> probes;
  for (const char* name : {"A", "B", "C", "D", "E"}) probes.push_back(&Add(Object(name)));
  world.ActivateScene(scene);
  Frames(1, 0.f);
  world.Destroy(*probes[1]);
  world.Destroy(probes[3]->sceneObject());
  Frames(1, 0.f);
  Take();
  Frames(1, 0.f);
  EXPECT_EQ(Take(), (Journal{"A.OnFrame", "C.OnFrame", "E.OnFrame"}));
  // Requested in the order E, A and carried out in that order, each one disabled and destroyed
  // before the next begins. probes[1] and probes[3] point at destroyed components by now and must
  // not be used.
  world.Destroy(*probes[4]);
  world.Destroy(*probes[0]);
  Frames(2, 0.f);
  EXPECT_EQ(Take(), (Journal{"C.OnFrame", "E.OnDisable", "E.OnDestroy", "A.OnDisable",
                             "A.OnDestroy", "C.OnFrame"}));
}

TEST_F(Lifecycle, DestroyAndCreateFromInsideOnDestroyAreHandledInTheSamePass) {
  SceneObject& a = Object("A");
  SceneObject& b = Object("B");
  SceneObject& c = Object("C");
  SceneObject& moved = Object("M");
  Probe& cp = Add(c);
  Add(moved);
  // Requests made in this hook join the pass that is under way. B goes next, and its own hook adds
  // C's component; Orphan, created under the dying A, and M, moved there, follow after those two.
  Add(a, {}, [&](std::string_view hook) {
    if (hook != "OnDestroy") return;
    world.Destroy(a);  // already going
    world.Destroy(b);
    Add(world.CreateObject("Fx"));
    Add(a, "A-late");  // on a dying object: never created
    Add(world.CreateObject("Orphan", &a));
    moved.transform().SetParent(&a.transform());
  });
  Add(b, {}, [&](std::string_view hook) {
    if (hook == "OnDestroy") world.Destroy(cp);
  });
  world.ActivateScene(scene);
  Frames(1);
  Take();

  world.Destroy(a);
  // A is marked before the frame and gets no OnFrame, while B, C and M still do, since nothing
  // condemns them until the end of the frame.
  Frames(1, 0.f);
  EXPECT_EQ(Take(),
            (Journal{"B.OnFrame", "C.OnFrame", "M.OnFrame", "A.OnDisable", "A.OnDestroy",
                     "Fx.OnCreate", "Fx.OnEnable", "Orphan.OnCreate", "Orphan.OnEnable",
                     "B.OnDisable", "B.OnDestroy", "C.OnDisable", "C.OnDestroy", "Orphan.OnDisable",
                     "Orphan.OnDestroy", "M.OnDisable", "M.OnDestroy"}));
  ASSERT_EQ(scene.roots().size(), 2u);
  EXPECT_EQ(scene.roots()[0], &c);
  EXPECT_TRUE(c.components().empty());
  EXPECT_EQ(scene.roots()[1]->name(), "Fx");
  EXPECT_EQ(scene.objects().size(), 2u);
  Frames(1, 0.f);
  EXPECT_EQ(Take(), (Journal{"Fx.OnFirstFrame", "Fx.OnFrame"}));
}

// Removing a scene from a hook destroys its objects at once; the frame's walk over the
// components must neither skip nor repeat anyone afterwards.
TEST_F(Lifecycle, RemovingASceneFromAPerFrameHookKeepsTheFrameWalkIntact) {
  Scene& level = world.CreateScene("Level");
  Add(Object("A"), {}, [&](std::string_view hook) {
    if (hook == "OnFrame" && world.frameCount() == 2) world.RemoveScene(level);
  });
  world.ActivateScene(scene);
  Add(level.CreateObject("L1"), {}, [&](std::string_view hook) {
    if (hook == "OnDestroy") Add(world.CreateObject("Fx"));  // lands in the scene that stays
  });
  Add(level.CreateObject("L2"));
  world.ActivateScene(level);
  // Activating Level has not made it the active scene, so Z lands in Main and outlives Level.
  Add(world.CreateObject("Z"));  // registered after the level's components
  // Makes the scene about to be removed the active one. The world has to fall back to Main before
  // L1's OnDestroy runs, or Fx would be created in a scene that is going.
  world.SetActiveScene(level);
  Frames(1, 0.f);
  Take();

  // A's hook takes out the two components behind it in the walk and causes Fx to be added at the
  // end. Z must still run once, and Fx waits for the next frame.
  Frames(1, 0.f);
  EXPECT_EQ(Take(), (Journal{"A.OnFrame", "L1.OnDisable", "L1.OnDestroy", "Fx.OnCreate",
                             "Fx.OnEnable", "L2.OnDisable", "L2.OnDestroy", "Z.OnFrame"}));
  ASSERT_EQ(world.scenes().size(), 1u);
  EXPECT_EQ(world.activeScene(), &scene);
  EXPECT_EQ(scene.roots().back()->name(), "Fx");
  Frames(1, 0.f);
  EXPECT_EQ(Take(), (Journal{"Fx.OnFirstFrame", "A.OnFrame", "Z.OnFrame", "Fx.OnFrame"}));
}

TEST(LifecycleTeardown, WorldDestructorDisablesAndDestroysEveryLiveComponent) {
  Journal journal;
  size_t framesBefore = 0;
  {
    World world;
    framesBefore = GetRoutinePoolStats().liveFrames;
    Scene& scene = world.CreateScene("Main");
    SceneObject& a = scene.CreateObject("A");
    probe::Attach(a, journal, {}, [&](std::string_view hook) {
      if (hook == "OnDestroy") probe::Attach(world.CreateObject("Fx"), journal);
    });
    probe::Attach(scene.CreateObject("A1", &a), journal);
    SceneObject& never = scene.CreateObject("Never");  // inactive: never created
    never.SetActive(false);
    probe::Attach(never, journal);
    probe::Attach(scene.CreateObject("Off"), journal).SetEnabled(false);
    SceneObject& later = scene.CreateObject("Later");
    probe::Attach(later, journal);
    world.ActivateScene(scene);
    probe::Probe& ticker = *a.GetComponent<Probe>();
    ticker.StartRoutine(TickEveryFrame(&journal, "tick"));
    // Later already had its OnCreate and now its OnDisable, so teardown owes it OnDestroy alone.
    // The same goes for Off, which was created but never enabled.
    later.SetActive(false);
    // A scene that never went live and a template: no hooks, freed all the same.
    Scene& loading = world.CreateScene("Loading");
    for (const char* name : {"L1", "L2", "L3", "L4"}) {
      probe::Attach(loading.CreateObject(name), journal);
    }
    probe::Attach(world.CreateTemplateScene("Templates").CreateObject("T"), journal);
    world.Frame(kDt);
    world.Destroy(a);  // pending at teardown
    // What gets recorded from here on is teardown. A and A1 are both disabled before A's
    // OnDestroy, which creates Fx; Fx goes live even now and is taken down last.
    journal.clear();
  }
  EXPECT_EQ(journal, (Journal{"A.OnDisable", "A1.OnDisable", "A.OnDestroy", "Fx.OnCreate",
                              "Fx.OnEnable", "A1.OnDestroy", "Off.OnDestroy", "Later.OnDestroy",
                              "Fx.OnDisable", "Fx.OnDestroy"}))
      << "what a hook makes during teardown goes too";
  EXPECT_EQ(GetRoutinePoolStats().liveFrames, framesBefore);
}

class Marker : public Component {
  BR_COMPONENT(Marker)
};

TEST_F(Lifecycle, LookupsSkipInactiveAndDestroyedObjects) {
  SceneObject& hidden = Object("Hidden");
  hidden.SetActive(false);
  SceneObject& underHidden = Object("UnderHidden", &hidden);
  SceneObject& shown = Object("Shown");
  for (SceneObject* o : {&hidden, &underHidden, &shown}) {
    o->AddComponent<Marker>();
    o->SetTag("Enemy");
  }
  shown.GetComponent<Marker>()->SetEnabled(false);  // disabled still counts: the object is active
  world.ActivateScene(scene);

  EXPECT_EQ(world.FindFirst<Marker>(), shown.GetComponent<Marker>());
  EXPECT_EQ(world.FindWithTag("Enemy"), &shown);
  EXPECT_EQ(world.FindWithTag("Player"), nullptr);

  // Lookups stop seeing a destroyed object at once, though no frame has run to remove it.
  world.Destroy(shown);
  EXPECT_EQ(world.FindFirst<Marker>(), nullptr);
  EXPECT_EQ(world.FindWithTag("Enemy"), nullptr);
  // Brings back UnderHidden as well, so two objects match and the one created earlier is the
  // answer.
  hidden.SetActive(true);
  EXPECT_EQ(world.FindFirst<Marker>(), hidden.GetComponent<Marker>());
  EXPECT_EQ(world.FindWithTag("Enemy"), &hidden);
}

TEST_F(Lifecycle, QuitRunsOnQuitOnEveryCreatedComponent) {
  Add(Object("A"));
  Add(Object("Off")).SetEnabled(false);
  SceneObject& never = Object("Never");
  never.SetActive(false);
  Add(never);
  world.ActivateScene(scene);
  Frames(1);
  Take();
  // Off is disabled but was created, so it hears OnQuit; Never, whose OnCreate has not run, does
  // not. Quitting by itself brings no OnDisable or OnDestroy.
  world.Quit();
  EXPECT_EQ(Take(), (Journal{"A.OnQuit", "Off.OnQuit"}));
}

}  // namespace
}  // namespace eng
