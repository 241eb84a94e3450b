// Template copies (World::Instantiate): what a copy carries over, where its references
// point, when its hooks run and where it is placed when they do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world.h"
#include "probe.h"

namespace eng {
namespace {

using probe::EarlyProbe;
using probe::Journal;
using probe::Probe;

class Gun : public Component {
  BR_COMPONENT(Gun)
 public:
  // A copy receives the fields listed in DescribeFields and no others. hits is missing there,
  // which makes it the control value: 42 in the original must read 0 in the copy.
  float speed = 1.f;
  int ammo = 3;
  std::string sound = "pop";
  std::vector<int> pattern;
  Ref<SceneObject> muzzle;
  Ref<Probe> partner;
  Ref<SceneObject> target;
  std::vector<Ref<SceneObject>> waypoints;
  int hits = 0;  // runtime state: not a designer field

  // A field reaches a copy through its entry in this chain. One added to the class but not here
  // would keep its constructor value in the copy.
  static void DescribeFields(Fields<Gun>& f) {
    f.Add<&Gun::speed>("speed")
        .Add<&Gun::ammo>("ammo")
        .Add<&Gun::sound>("sound")
        .Add<&Gun::pattern>("pattern")
        .Add<&Gun::muzzle>("muzzle")
        .Add<&Gun::partner>("partner")
        .Add<&Gun::target>("target")
        .Add<&Gun::waypoints>("waypoints");
  }
};

// Notes where its object stood when OnCreate ran.
class PlacementProbe : public Component {
  BR_COMPONENT(PlacementProbe)
 public:
  bool created = false;
  Vec3 position{0.f};
  Quat rotation = kQuatIdentity;

 protected:
  void OnCreate() override {
    created = true;
    position = transform().position();
    rotation = transform().rotation();
  }
};

bool Near(Vec3 a, Vec3 b) {
  return glm::length(a - b) < 1e-4f;
}
bool SameRotation(Quat a, Quat b) {
  // q and -q are the same rotation, hence the absolute value. For unit quaternions the dot product
  // is the cosine of half the angle between them, so this limit lets about half a degree through.
  return std::abs(glm::dot(a, b)) > 1.f - 1e-5f;
}

// References into the copied tree follow the copy, references out of it stay, and only
// declared fields are carried over, whether the original is a template or a live object.
TEST(Instantiate, CopiesDesignerFieldsAndRemapsReferencesIntoTheCopiedTree) {
  for (const bool fromTemplate : {true, false}) {
    SCOPED_TRACE(fromTemplate ? "template original" : "live original");
    World world;
    Scene& main = world.CreateScene("Main");
    world.ActivateScene(main);
    // In the live run the original shares main with the copy. In the template run it sits in
    // another scene, and the copy must still land in main.
    Scene& home = fromTemplate ? world.CreateTemplateScene("Templates") : main;
    SceneObject& player = world.CreateObject("Player");
    SceneObject& turret = home.CreateObject("Turret");
    SceneObject& muzzle = home.CreateObject("Muzzle", &turret);
    Probe& partner = muzzle.AddComponent<Probe>();
    Gun& gun = turret.AddComponent<Gun>();
    gun.speed = 5.f;
    gun.ammo = 9;
    gun.sound = "boom";
    gun.pattern = {1, 2};
    gun.muzzle = &muzzle;
    gun.partner = &partner;
    gun.target = &player;
    // One target inside the tree, one outside it and the tree's own root, which gives three
    // outcomes: the copy's child, the same player, the copy itself.
    gun.waypoints = {&muzzle, &player, &turret};
    gun.hits = 42;

    SceneObject& copy = world.Instantiate(turret);
    ASSERT_NE(&copy, &turret);
    EXPECT_EQ(copy.scene(), &main);
    EXPECT_EQ(copy.transform().parent(), nullptr);
    ASSERT_EQ(copy.transform().childCount(), 1u);
    SceneObject& copyMuzzle = copy.transform().GetChild(0).sceneObject();
    const Gun& g = *copy.GetComponent<Gun>();
    EXPECT_EQ(g.speed, 5.f);
    EXPECT_EQ(g.ammo, 9);
    EXPECT_EQ(g.sound, "boom");
    EXPECT_EQ(g.pattern, (std::vector<int>{1, 2}));
    EXPECT_EQ(g.hits, 0) << "undeclared fields keep the constructor's value";
    EXPECT_EQ(g.muzzle.get(), &copyMuzzle);
    EXPECT_EQ(g.partner.get(), copyMuzzle.GetComponent<Probe>());
    EXPECT_EQ(g.target.get(), &player);
    ASSERT_EQ(g.waypoints.size(), 3u);
    EXPECT_EQ(g.waypoints[0].get(), &copyMuzzle);
    EXPECT_EQ(g.waypoints[1].get(), &player);
    EXPECT_EQ(g.waypoints[2].get(), &copy);
    // The original is left as it was.
    EXPECT_EQ(gun.muzzle.get(), &muzzle);
    EXPECT_EQ(gun.waypoints[2].get(), &turret);
    EXPECT_EQ(gun.hits, 42);
  }
}

// The wanted sequence shows three rules at once. EarlyProbe runs ahead of the plain probes though
// it was attached third and sits on the child; a disabled component gets OnCreate without
// OnEnable; and the component on the inactive Hidden gets neither.
TEST(Instantiate, CreatedHooksOfTheCopyRunInsideTheCallInCreationOrder) {
  Journal journal;
  World world;
  Scene& main = world.CreateScene("Main");
  world.ActivateScene(main);
  Scene& templates = world.CreateTemplateScene("Templates");
  SceneObject& root = templates.CreateObject("Root");
  SceneObject& child = templates.CreateObject("Child", &root);
  SceneObject& hidden = templates.CreateObject("Hidden", &child);
  hidden.SetActive(false);
  probe::Attach(root, journal);
  probe::Attach(child, journal);
  probe::Attach<EarlyProbe>(child, journal, "Early");
  probe::Attach(child, journal, "Off").SetEnabled(false);
  probe::Attach(hidden, journal);
  world.Frame(1.f / 60);
  EXPECT_TRUE(journal.empty()) << "templates run no hooks";

  SceneObject& copy = world.Instantiate(root);
  EXPECT_EQ(journal, (Journal{"Early.OnCreate", "Early.OnEnable", "Root.OnCreate", "Root.OnEnable",
                              "Child.OnCreate", "Child.OnEnable", "Off.OnCreate"}));
  journal.clear();
  // A delta of zero leaves no time for a physics step, so the journal holds first-frame and
  // per-frame hooks alone. The OnFirstFrame calls are all done before the first OnFrame.
  world.Frame(0.f);
  EXPECT_EQ(journal, (Journal{"Early.OnFirstFrame", "Root.OnFirstFrame", "Child.OnFirstFrame",
                              "Early.OnFrame", "Root.OnFrame", "Child.OnFrame"}))
      << "the template itself stays dormant";

  journal.clear();
  SceneObject* copyHidden = main.Find("Root/Child/Hidden");
  ASSERT_NE(copyHidden, nullptr);
  EXPECT_NE(copyHidden, &hidden);
  EXPECT_FALSE(copyHidden->activeSelf());
  // The copied object kept its inactive flag, so its OnCreate was still owed; it runs inside this
  // call, just ahead of OnEnable.
  copyHidden->SetActive(true);
  EXPECT_EQ(journal, (Journal{"Hidden.OnCreate", "Hidden.OnEnable"}));
  EXPECT_EQ(world.FindFirst<EarlyProbe>(),
            copy.transform().GetChild(0).sceneObject().GetComponent<EarlyProbe>());
}

// The parent may lie inside the tree being copied: the copy is the tree as it was before.
TEST(Instantiate, ACopyCanGoUnderItsOwnOriginalOrOneOfItsDescendants) {
  for (const bool underChild : {false, true}) {
    SCOPED_TRACE(underChild ? "under the original's child" : "under the original");
    World world;
    world.ActivateScene(world.CreateScene("Main"));
    SceneObject& original = world.CreateObject("Bubble");
    SceneObject& child = world.CreateObject("Core", &original);
    original.AddComponent<Gun>().muzzle = &child;
    // Two objects, Bubble and Core. The copy must add exactly two more: a walk that also picked up
    // the copy being built beneath the original would add more or not end.
    const size_t before = world.activeScene()->objects().size();

    Transform& parent = underChild ? child.transform() : original.transform();
    SceneObject& copy = world.Instantiate(original, &parent);
    EXPECT_EQ(world.activeScene()->objects().size(), before + 2);
    EXPECT_EQ(copy.transform().parent(), &parent);
    ASSERT_EQ(copy.transform().childCount(), 1u);
    EXPECT_EQ(copy.GetComponent<Gun>()->muzzle.get(), &copy.transform().GetChild(0).sceneObject());
    EXPECT_EQ(original.GetComponent<Gun>()->muzzle.get(), &child);
  }
}

// Where the copy stands is settled before its OnCreate runs.
TEST(Instantiate, TheCopyIsPlacedBeforeItsCreatedHooksRun) {
  const Vec3 originalPosition{1, 2, 3};
  const Quat originalRotation = EulerToQuat({0, 90, 0});
  const Vec3 parentPosition{10, 0, 0};
  const Quat parentRotation = EulerToQuat({0, -90, 0});
  const Vec3 placedPosition{4, 5, 6};
  const Quat placedRotation = EulerToQuat({30, 0, 0});
  struct Case {
    const char* name;
    bool placed;  // the position / rotation overload
    bool underParent;
    Vec3 position;
    Quat rotation;
  };
  // The second case worked through: the parent's yaw of -90 turns (1, 2, 3) into (-3, 2, 1), and
  // its offset of 10 along x makes that (7, 2, 1). The two yaws cancel, so the expected rotation
  // there is the identity.
  const Case kCases[] = {
      {"at the root, original placement", false, false, originalPosition, originalRotation},
      {"under a parent, original local placement", false, true,
       parentPosition + parentRotation * originalPosition, parentRotation * originalRotation},
      {"at the root, placed", true, false, placedPosition, placedRotation},
      {"under a parent, placed in world space", true, true, placedPosition, placedRotation},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    World world;
    Scene& main = world.CreateScene("Main");
    world.ActivateScene(main);
    SceneObject& parent = world.CreateObject("Parent");
    parent.transform().SetPositionAndRotation(parentPosition, parentRotation);
    SceneObject& original = world.CreateTemplateScene("Templates").CreateObject("Thing");
    original.transform().SetLocalPosition(originalPosition);
    original.transform().SetLocalRotation(originalRotation);
    original.AddComponent<PlacementProbe>();

    Transform* under = c.underParent ? &parent.transform() : nullptr;
    // The overload with a position and rotation takes them in world space, so the parent at (10,
    // 0, 0) must not shift them. The other keeps the original's local values and lets the parent
    // move them.
    SceneObject& copy = c.placed
                            ? world.Instantiate(original, placedPosition, placedRotation, under)
                            : world.Instantiate(original, under);
    EXPECT_EQ(copy.transform().parent(), under);
    // Holds what OnCreate saw during Instantiate. Reading the transform once more at the end shows
    // that the copy was not moved after its hooks.
    const PlacementProbe& p = *copy.GetComponent<PlacementProbe>();
    // Without this stop, a hook that never ran would have its default values compared as if they
    // had been measured.
    ASSERT_TRUE(p.created);
    EXPECT_TRUE(Near(p.position, c.position));
    EXPECT_TRUE(SameRotation(p.rotation, c.rotation));
    EXPECT_TRUE(Near(copy.transform().position(), c.position));
  }
}

}  // namespace
}  // namespace eng
