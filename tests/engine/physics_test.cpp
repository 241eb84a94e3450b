// Contacts (physics.h): which pairs begin, who hears about it and in what order, what
// happens when hooks tear colliders down mid-pass, the exact overlap tests behind it, and
// that a steady step never touches the heap.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/collider.h"
#include "engine/physics.h"
#include "engine/world.h"

namespace eng {
namespace {

using Journal = std::vector<std::string>;

// Writes "Object.Trigger(Other:OtherColliderType)" for each contact hook it gets.
class ContactLog : public Component {
  BR_COMPONENT(ContactLog)
 public:
  // Not owned, and used without a check, so it must be set before the first step; Listen does
  // that. Logs share one journal, which is how the order of calls across objects becomes visible.
  Journal* journal = nullptr;
  std::function<void()> onFirst;  // runs once, after the first entry
  int heard = 0;

 protected:
  void OnTriggerEnter(Collider& other) override { Note("Trigger", other); }
  void OnCollisionBegin(Collider& other) override { Note("Collision", other); }

 private:
  void Note(const char* hook, Collider& other) {
    journal->push_back(name() + "." + hook + "(" + other.name() + ":" + other.type().name + ")");
    // Runs after the entry is written, because the callback may remove either collider. Nothing of
    // this object or of `other` is read once it returns.
    if (++heard == 1 && onFirst) onFirst();
  }
};

// Owns a world with one active scene and a physics pass over it. The usual pattern is to build
// objects, listen on some, then compare what StepAndTake returns with the expected journal.
class Contacts : public testing::Test {
 protected:
  // The body runs after the member initialisers, so the scene declared below already exists.
  // Members are built in the order of declaration, which makes the order of world, scene and
  // physics matter.
  Contacts() { world.ActivateScene(scene); }

  World world;
  Scene& scene = world.CreateScene("Main");
  Physics physics;  // made after the world, so the colliders below join this one
  Journal journal;

  SceneObject& Object(const std::string& name, Vec3 position = Vec3(0.f)) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(position);
    return o;
  }
  // Each call adds a further log, so an object that listens twice writes two entries for one
  // contact.
  ContactLog& Listen(SceneObject& o) {
    ContactLog& log = o.AddComponent<ContactLog>();
    log.journal = &journal;
    return log;
  }
  BoxCollider& Box(SceneObject& o, Vec3 size, bool trigger) {
    auto& box = o.AddComponent<BoxCollider>();
    // Set after the collider has joined but before the first step reads it. Once a step has run, a
    // changed field counts at the collider's next move, as the case of the gate made solid shows.
    box.size = size;
    box.isTrigger = trigger;
    return box;
  }
  SphereCollider& Ball(SceneObject& o, float radius, bool trigger = false) {
    auto& ball = o.AddComponent<SphereCollider>();
    ball.radius = radius;
    ball.isTrigger = trigger;
    return ball;
  }
  Journal StepAndTake() {
    physics.Step();
    Journal out;
    // The swap empties the shared journal, so the result holds the entries of this step only and
    // nothing carries over to the next call.
    out.swap(journal);
    return out;
  }
};

TEST_F(Contacts, TriggerEntryReachesBothObjectsOncePerEntry) {
  SceneObject& rig = Object("Rig", {0, 0, -10});
  rig.AddComponent<CapsuleCollider>();  // moved by its transform only: no body needed
  Listen(rig);
  SceneObject& gate = Object("Gate");
  Box(gate, Vec3(2.f), /*trigger=*/true);
  Listen(gate);
  // Placed between two enabled logs, so the expected journal shows both that it is skipped and
  // that the logs after it are still reached.
  Listen(gate).SetEnabled(false);  // disabled components hear nothing
  Listen(gate);
  EXPECT_TRUE(StepAndTake().empty());

  rig.transform().SetPosition({0, 0, -0.5f});
  // The rig's collider joined first, so its side hears first. The gate appears twice, once for
  // each of its enabled logs.
  const Journal entry{"Rig.Trigger(Gate:BoxCollider)", "Gate.Trigger(Rig:CapsuleCollider)",
                      "Gate.Trigger(Rig:CapsuleCollider)"};
  EXPECT_EQ(StepAndTake(), entry);
  // The box reaches from -1 to 1 along z, so the rig moves within it and the overlap never breaks.
  rig.transform().SetPosition({0, 0, 0.5f});
  EXPECT_TRUE(StepAndTake().empty()) << "staying inside is not a new entry";

  rig.transform().SetPosition({0, 0, 10});
  EXPECT_TRUE(StepAndTake().empty());
  rig.transform().SetPosition({0, 0, 0});
  EXPECT_EQ(StepAndTake(), entry) << "leaving and coming back enters again";
}

TEST_F(Contacts, OverlapThatExistsWhenAColliderAppearsIsReportedOnTheNextStep) {
  struct Case {
    const char* how;
    // Run before a step that must be quiet, so the overlap cannot have been seen until `appear`
    // runs.
    std::function<void(SceneObject& gate)> before;  // leaves the gate without a collider
    std::function<void(SceneObject& gate)> appear;
  };
  const Case cases[] = {
      {"created", [](SceneObject&) {}, [this](SceneObject& g) { Box(g, Vec3(4.f), true); }},
      {"object activated",
       [this](SceneObject& g) {
         Box(g, Vec3(4.f), true);
         g.SetActive(false);
       },
       [](SceneObject& g) { g.SetActive(true); }},
      {"collider enabled", [this](SceneObject& g) { Box(g, Vec3(4.f), true).SetEnabled(false); },
       [](SceneObject& g) { g.GetComponent<BoxCollider>()->SetEnabled(true); }},
  };
  SceneObject& rig = Object("Rig");
  // A solid ball without a body: a trigger on one side is enough for a report.
  Ball(rig, 0.5f);
  Listen(rig);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    SceneObject& gate = Object("Gate");
    c.before(gate);
    EXPECT_TRUE(StepAndTake().empty());
    c.appear(gate);
    EXPECT_EQ(StepAndTake(), Journal{"Rig.Trigger(Gate:BoxCollider)"});
    EXPECT_TRUE(StepAndTake().empty());
    // Switched off so that the next case's gate meets only the rig.
    gate.SetActive(false);
  }
}

TEST_F(Contacts, SolidsBeginToCollideOnlyWhenOneOfThemMoves) {
  // kBodyAfterFirstStep is not handled by addBody: the body arrives after a quiet step, with the
  // balls already overlapping.
  enum Body { kNone, kBody, kDisabledBody, kBodyAfterFirstStep };
  struct Case {
    const char* name;
    Body first, second;
    bool sameObject;
    bool collides;
  };
  const Case cases[] = {
      {"two still solids", kNone, kNone, false, false},
      {"first moves", kBody, kNone, false, true},
      {"second moves", kNone, kBody, false, true},
      {"both move", kBody, kBody, false, true},
      {"a disabled body does not move", kDisabledBody, kNone, false, false},
      {"a body added later starts the contact", kNone, kBodyAfterFirstStep, false, true},
      {"one object never touches itself", kBody, kBody, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& a = Object("A");
    // Two balls of radius 0.5 reach 1.0 together, so at 0.9 they overlap by 0.1 from the start and
    // only the bodies decide the outcome.
    SceneObject& b = c.sameObject ? a : Object("B", {0.9f, 0, 0});
    auto addBody = [](SceneObject& o, Body kind) {
      if (kind == kBody || kind == kDisabledBody) {
        o.AddComponent<Rigidbody>().SetEnabled(kind == kBody);
      }
    };
    addBody(a, c.first);
    Ball(a, 0.5f);
    Listen(a);
    addBody(b, c.second);
    if (c.sameObject) {
      // The second collider sits on the same object, so the pair overlaps and has a body, yet must
      // stay silent.
      b.AddComponent<BoxCollider>();
    } else {
      Ball(b, 0.5f);
      Listen(b);
    }
    Journal heard = StepAndTake();
    if (c.second == kBodyAfterFirstStep) {
      EXPECT_TRUE(heard.empty());
      // Nothing moves here. The pair was not taken as touching while both were still, so gaining a
      // body counts as a beginning.
      b.AddComponent<Rigidbody>();
      heard = StepAndTake();
    }
    if (c.collides) {
      EXPECT_EQ(heard, (Journal{"A.Collision(B:SphereCollider)", "B.Collision(A:SphereCollider)"}));
    } else {
      EXPECT_TRUE(heard.empty());
    }
    EXPECT_TRUE(StepAndTake().empty());
    // The next case places its objects at the same spots; left active, these would touch them.
    a.SetActive(false);
    b.SetActive(false);
  }
}

TEST_F(Contacts, BeginsFollowRegistrationOrderNotPlacement) {
  // Registered First, Second, Third; placed so that a sweep along x meets them backwards.
  SceneObject& first = Object("First", {0.6f, 0, 0});
  SceneObject& second = Object("Second", {0.3f, 0, 0});
  SceneObject& third = Object("Third", {0, 0, 0});
  // The loop order is the registration order. The outermost centres are 0.6 apart against a reach
  // of 1.0, so each ball overlaps both others.
  for (SceneObject* o : {&first, &second, &third}) {
    Ball(*o, 0.5f, /*trigger=*/true);
    Listen(*o);
  }
  // Pairs come ordered by their later member, then by their earlier one, and within a pair the
  // earlier registered side hears first.
  EXPECT_EQ(StepAndTake(), (Journal{
                               "First.Trigger(Second:SphereCollider)",
                               "Second.Trigger(First:SphereCollider)",
                               "First.Trigger(Third:SphereCollider)",
                               "Third.Trigger(First:SphereCollider)",
                               "Second.Trigger(Third:SphereCollider)",
                               "Third.Trigger(Second:SphereCollider)",
                           }));

  // Re-enabling registers again, at the end of the order.
  first.GetComponent<SphereCollider>()->SetEnabled(false);
  // First now ranks behind the others, so it is the second to hear in both of its pairs. Second
  // and Third never parted, so their pair does not begin again.
  first.GetComponent<SphereCollider>()->SetEnabled(true);
  EXPECT_EQ(StepAndTake(), (Journal{
                               "Second.Trigger(First:SphereCollider)",
                               "First.Trigger(Second:SphereCollider)",
                               "Third.Trigger(First:SphereCollider)",
                               "First.Trigger(Third:SphereCollider)",
                           }));
}

// The project's layer table decides which layers may pair at all; ray casts ignore it.
TEST_F(Contacts, LayersThatDoNotTouchNeverPair) {
  struct Case {
    const char* name;
    int layerA, layerB;
    // Bit n allows contact with layer n, and both sides must allow it: layer 9 with all bits set
    // still does not meet layer 0 when that one allows only layer 8.
    uint32_t touchesA, touchesB;  // set on layerA / layerB (every layer when ~0u)
    bool pair;
  };
  const Case cases[] = {
      {"untouched table", 8, 8, ~0u, ~0u, true},
      {"a layer that touches none", 8, 0, 0u, ~0u, false},
      {"the other side refuses", 9, 0, ~0u, 1u << 8, false},
      {"each touches the other", 9, 0, 1u << 0, 1u << 9, true},
      {"a layer that touches only others, against itself", 9, 9, 1u << 0, 1u << 0, false},
      {"an object outside 0..31 meets a layer that touches others", 40, 8, ~0u, 1u << 0, true},
      {"but not a layer that touches none", 40, 8, ~0u, 0u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is static and outlives a case, so each case starts from the default, and the reset
    // after the loop keeps later tests from inheriting the last one.
    Physics::ResetLayerContacts();
    // The table covers layers 0 to 31; layer 40 has no entry to set. When both objects share a
    // layer, the first mask stands and the second is not written.
    if (c.layerA < 32) Physics::SetLayerContacts(c.layerA, c.touchesA);
    if (c.layerB < 32 && c.layerB != c.layerA) Physics::SetLayerContacts(c.layerB, c.touchesB);
    SceneObject& a = Object("A");
    a.SetLayer(c.layerA);
    Ball(a, 0.5f, /*trigger=*/true);
    Listen(a);
    SceneObject& b = Object("B", {0.3f, 0.f, 0.f});
    b.SetLayer(c.layerB);
    Ball(b, 0.5f, /*trigger=*/true);
    // Only A listens, so a pair leaves one entry, not two.
    EXPECT_EQ(StepAndTake().size(), c.pair ? 1u : 0u);
    if (c.layerA == 8 && c.touchesA == 0u) {
      RaycastHit hit;
      // Queries read what the last sync brought up to date, so it precedes the ray and uses the
      // same layer mask. The ray meets the ball about 4.5 units along, well within its 10.
      physics.SyncQueries(1u << 8);
      EXPECT_TRUE(physics.Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit, 10.f, 1u << 8))
          << "a layer without contacts is still there for the pick";
    }
    world.Destroy(a);
    world.Destroy(b);
    // Destroy only marks the objects; the frame removes them, and a step of zero seconds does so
    // without passing time.
    world.Frame(0.f);
  }
  Physics::ResetLayerContacts();
}

// First (main scene) overlaps Second and Third (a level scene), all triggers, so the pairs
// come as (First, Second), (First, Third), (Second, Third). First's first hook acts.
TEST_F(Contacts, HooksThatRemoveCollidersMidPassSkipWhatLeft) {
  struct Case {
    const char* name;
    // Runs inside physics.Step, from First's hook for the pair (First, Second), while the other
    // two pairs are still waiting their turn.
    std::function<void(Scene& level, SceneObject& first, SceneObject& second)> act;
    Journal heard;
  };
  // The acts differ in when they bite. Destroy waits for the next frame, so Second can still be
  // told about First. SetActive(false) takes Second out at once, so even its side of the current
  // pair is skipped. RemoveScene frees Second and Third within the hook, which leaves no pair to
  // report.
  const Case cases[] = {
      {"first destroys itself: its partner still hears, its later pairs are dropped",
       [this](Scene&, SceneObject& first, SceneObject&) { world.Destroy(first); },
       {"First.Trigger(Second:SphereCollider)", "Second.Trigger(First:SphereCollider)",
        "Second.Trigger(Third:SphereCollider)", "Third.Trigger(Second:SphereCollider)"}},
      {"second deactivated: its side and its pairs are skipped",
       [](Scene&, SceneObject&, SceneObject& second) { second.SetActive(false); },
       {"First.Trigger(Second:SphereCollider)", "First.Trigger(Third:SphereCollider)",
        "Third.Trigger(First:SphereCollider)"}},
      {"the level is removed at once: freed colliders are never touched",
       [this](Scene& level, SceneObject&, SceneObject&) { world.RemoveScene(level); },
       {"First.Trigger(Second:SphereCollider)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene& level = world.CreateScene("Level");
    world.ActivateScene(level);
    // The order of the calls fixes the registration order and with it the order of the pairs, even
    // though the objects live in different scenes.
    auto make = [&](Scene& s, const char* name) -> SceneObject& {
      SceneObject& o = s.CreateObject(name);
      Ball(o, 0.5f, /*trigger=*/true);
      Listen(o);
      return o;
    };
    SceneObject& first = make(scene, "First");
    SceneObject& second = make(level, "Second");
    make(level, "Third");
    // In the first case the frame below frees this object and leaves `first` dangling, so the
    // cleanup goes through the reference, which then yields null.
    const Ref<SceneObject> firstRef(&first);
    // The captures are locals of this loop pass; that is sound because the hook runs within the
    // StepAndTake call below.
    first.GetComponent<ContactLog>()->onFirst = [&] { c.act(level, first, second); };
    EXPECT_EQ(StepAndTake(), c.heard);
    world.Frame(0.f);  // destroyed objects go
    EXPECT_TRUE(StepAndTake().empty()) << "what survived keeps its pairs";

    if (SceneObject* f = firstRef.get()) world.Destroy(*f);
    // Searched by name because in the last case the level is already gone and `level` must not be
    // touched.
    for (const auto& s : world.scenes()) {
      if (s->name() == "Level") {
        world.RemoveScene(*s);
        // RemoveScene changes the list being walked, so the loop has to end here.
        break;
      }
    }
    world.Frame(0.f);
  }
}

TEST_F(Contacts, DestroyedColliderLeavesItsPairsWithoutCalls) {
  SceneObject& rig = Object("Rig");
  Ball(rig, 0.5f);
  Listen(rig);
  SceneObject* gate = &Object("Gate");
  Box(*gate, Vec3(2.f), true);
  EXPECT_EQ(StepAndTake().size(), 1u);

  world.Destroy(*gate);
  EXPECT_TRUE(StepAndTake().empty()) << "waiting for removal, it takes no part";
  world.Frame(0.f);
  // After the frame only the rig's ball is left registered.
  EXPECT_EQ(physics.colliderCount(), 1u);
  EXPECT_TRUE(StepAndTake().empty());

  // The old pair was dropped with its collider, so a gate at the same place has no earlier contact
  // that would hold back the report.
  Box(Object("Gate"), Vec3(2.f), true);  // the same place again: a new contact
  EXPECT_EQ(StepAndTake(), Journal{"Rig.Trigger(Gate:BoxCollider)"});
}

// The pass refreshes only the colliders that something happened to; each way a still
// collider can change must reach it. The rig (a ball) stands at the origin, the gate (a
// trigger box under a holder) 10 away; `act` runs after a first quiet step.
TEST_F(Contacts, EveryChangeOfAStillColliderReachesThePass) {
  struct Case {
    const char* name;
    std::function<void(SceneObject& rig, SceneObject& holder, SceneObject& gate)> act;
    Journal heard;
  };
  const Journal entry{"Rig.Trigger(Gate:BoxCollider)"};
  const Case cases[] = {
      {"the holder carries the gate over the rig",
       [](SceneObject&, SceneObject& holder, SceneObject&) {
         // Only the parent is moved; the gate's own local transform stays the same, so the change
         // has to reach the collider through the hierarchy.
         holder.transform().SetPosition({0, 0, 0});
       },
       entry},
      {"the holder's scale stretches the gate over the rig",
       [](SceneObject&, SceneObject& holder, SceneObject&) {
         // The gate's half size grows from 1 to 12 around x = 10, so it spans -2 to 22 and covers
         // the rig at the origin.
         holder.transform().SetLocalScale(Vec3(12.f));
       },
       entry},
      {"a ray reads the rig's move before the step",
       [this](SceneObject& rig, SceneObject&, SceneObject&) {
         rig.transform().SetPosition({10, 0, 0});
         RaycastHit hit;
         // The sync picks up the rig's move ahead of the step. It must not use the change up: the
         // step still has to see the rig as moved and report the entry.
         physics.SyncQueries();
         EXPECT_TRUE(physics.Raycast(Ray({10, 0, -5}, {0, 0, 1}), hit, 10.f));
       },
       entry},
      {"the gate is destroyed, then the rig walks in before it goes",
       [this](SceneObject& rig, SceneObject&, SceneObject& gate) {
         // No frame runs before the step, so the gate is still waiting for removal when the rig
         // arrives.
         world.Destroy(gate);
         rig.transform().SetPosition({10, 0, 0});
       },
       {}},
      {"only the gate's collider is destroyed",
       [this](SceneObject& rig, SceneObject&, SceneObject& gate) {
         world.Destroy(*gate.GetComponent<BoxCollider>());
         rig.transform().SetPosition({10, 0, 0});
       },
       {}},
      {"the gate moves to a layer the rig's layer refuses",
       [](SceneObject& rig, SceneObject&, SceneObject& gate) {
         // Layer 9 allows all layers but itself, and both objects are then put on it. The table is
         // reset at the end of each case.
         Physics::SetLayerContacts(9, ~(1u << 9));
         gate.SetLayer(9);
         rig.SetLayer(9);
         rig.transform().SetPosition({10, 0, 0});
       },
       {}},
      {"the gate becomes a solid: two still solids never report",
       [](SceneObject& rig, SceneObject&, SceneObject& gate) {
         gate.GetComponent<BoxCollider>()->isTrigger = false;
         // The small shift makes the changed isTrigger count. The box then covers x from 9.1 to
         // 11.1, so the rig still lands inside and only the missing body keeps the pair quiet.
         gate.transform().SetLocalPosition({0.1f, 0, 0});  // its own fields count at a move
         rig.transform().SetPosition({10, 0, 0});
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& rig = Object("Rig");
    Ball(rig, 0.5f);
    Listen(rig);
    SceneObject& holder = Object("Holder", {10, 0, 0});
    SceneObject& gate = world.CreateObject("Gate", &holder);
    Box(gate, Vec3(2.f), /*trigger=*/true);
    // After this step both colliders are known and at rest, so what `act` changes must be noticed
    // as a change, not picked up as something new.
    EXPECT_TRUE(StepAndTake().empty());
    c.act(rig, holder, gate);
    EXPECT_EQ(StepAndTake(), c.heard);
    world.Destroy(rig);
    world.Destroy(holder);
    world.Frame(0.f);
    Physics::ResetLayerContacts();
  }
}

// A still pair parted by the contacts table and joined again begins again.
TEST_F(Contacts, AStillPairPartedByTheContactsTableBeginsAgain) {
  SceneObject& rig = Object("Rig");
  Ball(rig, 0.5f);
  Listen(rig);
  SceneObject& gate = Object("Gate", {0.5f, 0, 0});
  gate.SetLayer(9);
  Box(gate, Vec3(2.f), /*trigger=*/true);
  EXPECT_EQ(StepAndTake(), Journal{"Rig.Trigger(Gate:BoxCollider)"});
  // The mask clears bit 0 only. Neither object moves, so the table alone parts the pair, and that
  // writes no entry.
  Physics::SetLayerContacts(9, ~1u);  // layer 9 refuses the rig's layer 0
  EXPECT_TRUE(StepAndTake().empty());
  Physics::ResetLayerContacts();
  EXPECT_EQ(StepAndTake(), Journal{"Rig.Trigger(Gate:BoxCollider)"});
  // The default table lets layer 10 touch the rig's layer, so changing the layer does not end the
  // contact and nothing begins.
  gate.SetLayer(10);
  EXPECT_TRUE(StepAndTake().empty()) << "another layer that touches: the pair goes on";
}

// The exact tests. Most cases have bounding boxes that overlap, so only the shapes decide;
// the turned pairs put the separating direction off the world axes.
TEST_F(Contacts, ShapesTouchOnlyWhenTheyReallyOverlap) {
  enum Kind { kSphere, kBox, kCapsule };
  struct Shape {
    Kind kind;
    Vec3 position;
    Vec3 euler;
    // Direction 0, 1 or 2 picks the x, y or z axis, and a capsule's height includes its caps. With
    // height 4 and radius 0.5 the core line ends at y = 1.5: the ball at (0.75, 2.25) is 1.06 from
    // that end, more than the 1.0 both radii reach, while the one at (0, 2.4) is 0.9 away.
    Vec3 dims;  // sphere: radius; box: size; capsule: radius, height, direction
  };
  struct Case {
    const char* name;
    Shape a, b;
    bool touch;
  };
  // The distance from the centre of a cube of size 2 to the middle of an edge. Two cubes edge to
  // edge meet at twice that, about 2.83, so the crossed cases sit 0.05 to either side.
  const float r2 = std::sqrt(2.f);
  const Quat yaw30 = EulerToQuat({0, 30, 0});
  // Turns offsets into the rod's own frame, so a shift along y or z there is square to the rod.
  // Crossed and parallel capsules are 0.9 or 1.1 apart that way, against a joint radius of 1.0.
  const Quat roll45 = EulerToQuat({0, 0, 45});
  const Vec3 r45{0, 0, 45};
  const Shape cube{kBox, {0, 0, 0}, {0, 0, 0}, {2, 2, 2}};
  const Shape rod{kCapsule, {0, 0, 0}, r45, {0.5f, 6, 0}};  // turned rod along x
  // The distances lie close to the limit. Balls of radius 1 at (1.5, 1.5) are 2.12 apart, and at
  // (1.4, 1.4) 1.98. The cube's edge at (1, 1) is 0.42 from a ball at (1.3, 1.3) and 0.57 from one
  // at (1.4, 1.4), against a radius of 0.5. The turned boxes need 2.41 along the diagonal: 1.9
  // gives 2.69 and 1.6 gives 2.26. The capsule's core passes 0.71 from the corner, between the
  // radii 0.65 and 0.75.
  const Case cases[] = {
      {"balls apart",
       {kSphere, {}, {}, {1, 0, 0}},
       {kSphere, {1.5f, 1.5f, 0}, {}, {1, 0, 0}},
       false},
      {"balls touch",
       {kSphere, {}, {}, {1, 0, 0}},
       {kSphere, {1.4f, 1.4f, 0}, {}, {1, 0, 0}},
       true},
      {"ball near a box edge", cube, {kSphere, {1.3f, 1.3f, 0}, {}, {0.5f, 0, 0}}, true},
      {"ball off a box edge", cube, {kSphere, {1.4f, 1.4f, 0}, {}, {0.5f, 0, 0}}, false},
      {"turned box off a face", cube, {kBox, {1.9f, 0, 1.9f}, {0, 45, 0}, {2, 2, 2}}, false},
      {"turned box into a face", cube, {kBox, {1.6f, 0, 1.6f}, {0, 45, 0}, {2, 2, 2}}, true},
      // Two cubes edge to edge, crossed: only the cross product of the edges separates.
      {"crossed edges apart",
       {kBox, {}, {0, 75, 0}, {2, 2, 2}},
       {kBox, yaw30 * Vec3(2 * r2 + 0.05f, 0, 0), {0, 30, 45}, {2, 2, 2}},
       false},
      {"crossed edges meet",
       {kBox, {}, {0, 75, 0}, {2, 2, 2}},
       {kBox, yaw30 * Vec3(2 * r2 - 0.05f, 0, 0), {0, 30, 45}, {2, 2, 2}},
       true},
      {"capsule across a box corner", cube, {kCapsule, {1.5f, 1.5f, 0}, r45, {0.75f, 8, 1}}, true},
      {"capsule past a box corner", cube, {kCapsule, {1.5f, 1.5f, 0}, r45, {0.65f, 8, 1}}, false},
      {"capsule along a box face", cube, {kCapsule, {0, 1.4f, 0}, {}, {0.5f, 6, 0}}, true},
      {"capsule above a box face", cube, {kCapsule, {0, 1.6f, 0}, {}, {0.5f, 6, 0}}, false},
      {"crossed capsules", rod, {kCapsule, roll45 * Vec3(0, 0.9f, 0), r45, {0.5f, 6, 2}}, true},
      {"crossed capsules apart",
       rod,
       {kCapsule, roll45 * Vec3(0, 1.1f, 0), r45, {0.5f, 6, 2}},
       false},
      {"parallel capsules", rod, {kCapsule, roll45 * Vec3(1, 0.9f, 0), r45, {0.5f, 6, 0}}, true},
      {"parallel capsules apart",
       rod,
       {kCapsule, roll45 * Vec3(1, 1.1f, 0), r45, {0.5f, 6, 0}},
       false},
      {"ball beside a capsule cap",
       {kCapsule, {}, {}, {0.5f, 4, 1}},
       {kSphere, {0.75f, 2.25f, 0}, {}, {0.5f, 0, 0}},
       false},
      {"ball on a capsule cap",
       {kCapsule, {}, {}, {0.5f, 4, 1}},
       {kSphere, {0, 2.4f, 0}, {}, {0.5f, 0, 0}},
       true},
  };
  auto build = [this](const Shape& s, const char* name) -> SceneObject& {
    SceneObject& o = Object(name, s.position);
    o.transform().SetEulerAngles(s.euler);
    Collider* c = nullptr;
    if (s.kind == kSphere) {
      auto& ball = o.AddComponent<SphereCollider>();
      ball.radius = s.dims.x;
      c = &ball;
    } else if (s.kind == kBox) {
      auto& box = o.AddComponent<BoxCollider>();
      box.size = s.dims;
      c = &box;
    } else {
      auto& cap = o.AddComponent<CapsuleCollider>();
      cap.radius = s.dims.x;
      cap.height = s.dims.y;
      cap.direction = static_cast<int>(s.dims.z);
      c = &cap;
    }
    // As triggers the shapes report an overlap without a body, so the result depends on the
    // geometry alone.
    c->isTrigger = true;
    return o;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& a = build(c.a, "A");
    SceneObject& b = build(c.b, "B");
    Listen(a);
    EXPECT_EQ(StepAndTake().size(), c.touch ? 1u : 0u);
    // Most shapes sit around the origin, so each pair is switched off before the next is built
    // there.
    a.SetActive(false);
    b.SetActive(false);
  }
}

// Counts hooks without building strings: the entries of a ContactLog would allocate and spoil the
// count of a steady step.
class Tally : public Component {
  BR_COMPONENT(Tally)
 public:
  int triggers = 0;
  int collisions = 0;

 protected:
  void OnTriggerEnter(Collider&) override { ++triggers; }
  void OnCollisionBegin(Collider&) override { ++collisions; }
};

TEST_F(Contacts, SteadyStepsAndQueriesDoNotAllocate) {
  // Riders sweep back and forth through rows of trigger gates and solid posts, so pairs
  // keep beginning and ending; after one full period every list has reached its size.
  constexpr int kRiders = 10;
  constexpr int kPeriod = 50;
  std::vector<SceneObject*> riders;
  Tally* tally = nullptr;
  for (int i = 0; i < kRiders; ++i) {
    SceneObject& rider = Object("Rider");
    rider.AddComponent<CapsuleCollider>();
    // Every other rider has a body. Gates report to all riders, but the posts are still solids and
    // report only to riders that have one.
    if (i % 2 == 0) rider.AddComponent<Rigidbody>();
    Tally& t = rider.AddComponent<Tally>();
    // The tally kept is that of rider 0, which has a body and so counts both gates and posts.
    if (!tally) tally = &t;
    riders.push_back(&rider);
    Box(Object("Gate", {i * 3.f, 0, 20}), Vec3(2.f), true);
    Ball(Object("Post", {i * 3.f, 0, 30}), 0.5f);
  }
  // Declared outside the steps so that its storage is reused; a fresh vector on each step would
  // allocate.
  std::vector<Collider*> found;
  RaycastHit hit;
  long hits = 0;
  auto step = [&](int s) {
    // A triangle wave: z falls from 40 at s = 0 to 0 at s = 25 and is back at 40 at s = 50, moving
    // 1.6 per step. Each period therefore crosses the gate at 20 and the post at 30 twice.
    const float z = 40.f * std::fabs(static_cast<float>(s % kPeriod) / kPeriod * 2.f - 1.f);
    for (int i = 0; i < kRiders; ++i) riders[i]->transform().SetPosition({i * 3.f, 0, z});
    physics.Step();
    physics.SyncQueries();
    // The ray runs along x = 15, the lane of rider 5, so it meets that lane's gate and post as
    // well as the moving rider.
    hits += physics.Raycast(Ray({15, 0, -5}, {0, 0, 1}), hit, 100.f) ? 1 : 0;
    physics.OverlapSphere({15, 0, 20}, 5.f, found);
  };
  for (int s = 0; s < 2 * kPeriod; ++s) step(s);
  // Taken after the warm-up, so the checks below cover just the three measured periods: two
  // crossings each, six in all.
  const int triggersBefore = tally->triggers;
  const int collisionsBefore = tally->collisions;

  test::AllocationScope scope;
  for (int s = 0; s < 3 * kPeriod; ++s) step(s);
  EXPECT_EQ(scope.Count(), 0);
  EXPECT_EQ(tally->triggers - triggersBefore, 6) << "two gate entries per period";
  EXPECT_EQ(tally->collisions - collisionsBefore, 6) << "two post contacts per period";
  // Shows that the rays really struck something, so the missing allocations do not come from
  // queries that found nothing to do.
  EXPECT_GT(hits, 0);
}

}  // namespace
}  // namespace eng
