// Queries (physics.h): rays against each shape with its placement and scale, the choice of
// the nearest hit and what filters it, planes, sphere overlaps, and layer masks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/collider.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace eng {
namespace {

// Compares the distance between the two vectors, so the 1e-4 tolerance bounds the error of the
// whole vector rather than of each component.
void ExpectNear(const Vec3& actual, const Vec3& expected, const char* what) {
  EXPECT_NEAR(glm::distance(actual, expected), 0.f, 1e-4f)
      << what << " (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// Members are built in declaration order and torn down in reverse, so `physics` goes before the
// world whose colliders it holds. Moving it above `world` would break both ends.
class Queries : public testing::Test {
 protected:
  Queries() { world.ActivateScene(scene); }

  World world;
  Scene& scene = world.CreateScene("Main");
  Physics physics;  // made after the world, so the colliders below join this one

  SceneObject& Object(const char* name, Vec3 position, int layer = 0) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(position);
    o.SetLayer(layer);
    return o;
  }
  // `radius` is in the object's local units: the transform's scale is applied on top of it, so
  // radius 1 on an object scaled 2 is hit as a ball of radius 2.
  SphereCollider& Ball(SceneObject& o, float radius) {
    auto& ball = o.AddComponent<SphereCollider>();
    ball.radius = radius;
    return ball;
  }
};

// Each shape sits around (0, 0, 10) on its own layer; the scale and turn of its object (or
// parent) decide its world size, so a wrong scale rule shows up as a wrong distance.
TEST_F(Queries, RaysAgainstEachShape) {
  // The values are layer numbers, used below as `1u << layer`. All three shapes overlap at the
  // same spot, so each ray must query its own shape's layer alone.
  enum Layer { kSphere = 1, kBox = 2, kCapsule = 3 };
  // Ball: radius 1 on an object scaled 2, so radius 2.
  SceneObject& ball = Object("Ball", {0, 0, 10}, kSphere);
  ball.transform().SetLocalScale(Vec3(2.f));
  Ball(ball, 1.f);
  // Box: size (1, 1, 3) turned 90 degrees right, under a parent scaled 2: it spans x in
  // [-3, 3], y in [-1, 1], z in [9, 11].
  SceneObject& holder = Object("Holder", {0, 0, 10}, kBox);
  holder.transform().SetLocalScale(Vec3(2.f));
  SceneObject& crate = world.CreateObject("Crate", &holder);
  crate.SetLayer(kBox);
  crate.transform().SetLocalEulerAngles({0, 90, 0});
  crate.AddComponent<BoxCollider>().size = {1, 1, 3};
  // Capsule along x: radius 0.5 and height 4 on an object scaled (1, 2, 2), so radius 1 and
  // a core segment from x = -1 to 1.
  SceneObject& pill = Object("Pill", {0, 0, 10}, kCapsule);
  pill.transform().SetLocalScale({1, 2, 2});
  auto& capsule = pill.AddComponent<CapsuleCollider>();
  capsule.radius = 0.5f;
  capsule.height = 4.f;
  // Direction 0 is the x axis. The height takes the x scale of 1 and stays 4, while the radius
  // takes the scale of 2 across the axis. Half the height less the radius, 2 - 1, gives the core's
  // end at x = 1, and the caps reach x = 2.
  capsule.direction = 0;

  struct Case {
    const char* name;
    int layer;
    Vec3 origin, direction;
    bool hit;
    float distance;
    Vec3 normal;
  };
  // Height of a unit circle at 0.5 from its centre: sqrt(1 - 0.25). The off-centre cases use it.
  // The ball of radius 2 met 1 off centre has half a chord of 2 * s, so the ray arrives at 10 - 2
  // * s. The capsule's cap, met 0.5 beyond the core's end at x = 1, is s high there, so a ray from
  // y = 5 travels 5 - s.
  const float s = std::sqrt(0.75f);
  // The edge rules: a graze at exactly the radius is a hit, a start inside a shape is a miss, and
  // a start on the ball's surface hits at distance 0 only when heading inwards. The slanted ray
  // has x = 3.6 when it reaches the box's front at z = 9, already past the side at 3, and x only
  // grows from there.
  const Case cases[] = {
      {"ball head on", kSphere, {0, 0, 0}, {0, 0, 1}, true, 8, {0, 0, -1}},
      {"ball off centre", kSphere, {1, 0, 0}, {0, 0, 1}, true, 10 - 2 * s, {0.5f, 0, -s}},
      {"ball grazed", kSphere, {0, 2, 0}, {0, 0, 1}, true, 10, {0, 1, 0}},
      {"ball missed", kSphere, {0, 2.1f, 0}, {0, 0, 1}, false, 0, {}},
      {"ball behind", kSphere, {0, 0, 20}, {0, 0, 1}, false, 0, {}},
      {"from inside the ball", kSphere, {0, 0, 10}, {0, 0, 1}, false, 0, {}},
      {"from the ball's surface inwards", kSphere, {0, 0, 8}, {0, 0, 1}, true, 0, {0, 0, -1}},
      {"from the ball's surface outwards", kSphere, {0, 0, 12}, {0, 0, 1}, false, 0, {}},
      {"box front face", kBox, {0, 0, 0}, {0, 0, 1}, true, 9, {0, 0, -1}},
      {"box turned long side", kBox, {5, 0, 10}, {-1, 0, 0}, true, 2, {1, 0, 0}},
      {"box top", kBox, {0, 5, 10}, {0, -1, 0}, true, 4, {0, 1, 0}},
      {"box slanted past its side", kBox, {0, 0, 0}, {4, 0, 10}, false, 0, {}},
      {"from inside the box", kBox, {2, 0, 10}, {1, 0, 0}, false, 0, {}},
      {"box behind", kBox, {0, 0, 12}, {0, 0, 1}, false, 0, {}},
      {"capsule side", kCapsule, {0, 0, 0}, {0, 0, 1}, true, 9, {0, 0, -1}},
      {"capsule end on", kCapsule, {5, 0, 10}, {-1, 0, 0}, true, 3, {1, 0, 0}},
      {"capsule cap from above", kCapsule, {1.5f, 5, 10}, {0, -1, 0}, true, 5 - s, {0.5f, s, 0}},
      {"capsule along its axis, off centre",
       kCapsule,
       {-10, 0.5f, 10},
       {1, 0, 0},
       true,
       9 - s,
       {-s, 0.5f, 0}},
      {"capsule missed", kCapsule, {2.5f, 0, 0}, {0, 0, 1}, false, 0, {}},
      {"from inside the capsule", kCapsule, {1.5f, 0, 10}, {0, 0, 1}, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ray ray(c.origin, c.direction);
    RaycastHit hit;
    // Syncs with the same mask as the raycast that follows, so the layer being queried is covered.
    physics.SyncQueries(1u << c.layer);
    ASSERT_EQ(physics.Raycast(ray, hit, 100.f, 1u << c.layer), c.hit);
    if (!c.hit) continue;
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    ExpectNear(hit.normal, c.normal, "normal");
    // The expected point comes from the table's distance, not from `hit.distance`, so the two
    // results are checked independently.
    ExpectNear(hit.point, ray.GetPoint(c.distance), "point");
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_EQ(hit.transform, &hit.collider->transform());
    EXPECT_EQ(hit.collider->sceneObject().layer(), c.layer);
  }
}

// Spheres of radius 0.5 along +z; the ray from the origin meets Near at 4.5.
TEST_F(Queries, NearestHitAfterFilters) {
  SceneObject& far = Object("Far", {0, 0, 15});
  SceneObject& twin = Object("Twin", {0, 0, 5});  // registered before Near, same place
  SceneObject& nearest = Object("Near", {0, 0, 5});
  SceneObject& mid = Object("Mid", {0, 0, 10}, 4);
  // The balls are added in this list's order, and that decides a tie: Twin gets its collider
  // before Near. The front faces lie at 14.5 for Far, 4.5 for Twin and Near, and 9.5 for Mid.
  for (SceneObject* o : {&far, &twin, &nearest, &mid}) Ball(*o, 0.5f);
  // Were the length of 2 kept, the distance to Twin would come out as 2.25 and the 4.4 limit below
  // would not exclude it.
  const Ray ray({0, 0, 0}, {0, 0, 2});  // the direction is normalised

  struct Case {
    const char* name;
    std::function<void()> arrange;
    float maxDistance;
    uint32_t mask;
    bool hitTriggers;
    const char* expected;  // null: no hit
  };
  // The inner lambda refers to the scene object itself, not to the parameter, so it can run after
  // this call has returned.
  auto deactivate = [](SceneObject& o) { return [&o] { o.SetActive(false); }; };
  // The order of the rows matters. Twin, Near and Mid are taken out one after another, so the
  // expected hit moves from 4.5 to 9.5 and then to 14.5, and the last two rows have only Far left
  // to find.
  const Case cases[] = {
      {"nearest wins, a tie goes to the earlier", [] {}, 100, ~0u, true, "Twin"},
      {"within max distance, inclusive", [] {}, 4.5f, ~0u, true, "Twin"},
      {"beyond max distance", [] {}, 4.4f, ~0u, true, nullptr},
      {"a layer left out of the mask", [] {}, 100, LayerMask::GetMask({4}), true, "Mid"},
      {"deactivated objects are skipped", deactivate(twin), 100, ~0u, true, "Near"},
      {"disabled colliders are skipped",
       [&] { nearest.GetComponent<SphereCollider>()->SetEnabled(false); }, 100, ~0u, true, "Mid"},
      {"destroyed colliders are skipped before they go", [&] { world.Destroy(mid); }, 100, ~0u,
       true, "Far"},
      {"triggers on request only", [&] { far.GetComponent<SphereCollider>()->isTrigger = true; },
       100, ~0u, false, nullptr},
      {"a layer outside 0..31 is in no mask",
       [&] {
         // Undoes the row before, so that only the layer can explain the miss.
         far.GetComponent<SphereCollider>()->isTrigger = false;
         // Shifting a 32-bit 1 by 40 is undefined in C++, so the layer's range has to be checked
         // before its bit is tested, even against a full mask.
         far.SetLayer(40);
       },
       100, ~0u, true, nullptr},
  };
  for (const Case& c : cases) {  // each case keeps what the ones before it changed
    SCOPED_TRACE(c.name);
    c.arrange();
    RaycastHit hit;
    // Comes after `arrange`, so the query sees the change. No world frame runs in between, which
    // is why Mid is still awaiting its removal when the ray is cast.
    physics.SyncQueries(c.mask);
    const bool found = physics.Raycast(ray, hit, c.maxDistance, c.mask, c.hitTriggers);
    // Stops the test on a mismatch, so `hit.collider` is not read after an unexpected miss.
    ASSERT_EQ(found, c.expected != nullptr);
    if (found) {
      EXPECT_EQ(hit.collider->name(), c.expected);
    }
  }
}

TEST_F(Queries, HitTransformIsTheHitCollidersOwnObject) {
  // A bubble on an enemy model: the pick needs the bubble, not the body it rides on.
  SceneObject& model = Object("Model", {0, 0, 10});
  model.AddComponent<Rigidbody>();
  Ball(model, 2.f);  // the body's own ball, behind the bubble
  SceneObject& bubble = world.CreateObject("Bubble", &model);
  // Puts the bubble at z = 7 in the world, with its front at 6.5, ahead of the model's ball whose
  // front is at 8.
  bubble.transform().SetLocalPosition({0, 0, -3});
  Ball(bubble, 0.5f);
  RaycastHit hit;
  physics.SyncQueries();
  ASSERT_TRUE(physics.Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, 100.f));
  EXPECT_EQ(hit.transform, &bubble.transform());
  EXPECT_NEAR(hit.distance, 6.5f, 1e-5f);
}

TEST_F(Queries, PlaneRaycastReportsTheDistanceEvenWhenItFails) {
  // The plane that faces a camera at the origin, 5 units ahead.
  const Plane plane(Vec3(0, 0, -2), Vec3(0, 0, 5));
  struct Case {
    const char* name;
    Vec3 origin, direction;
    bool inFront;
    float enter;
  };
  // `enter` is measured along the normalised direction: the slanted ray covers 5 ahead and 5
  // sideways, about 7.07. A plane behind the ray gives a negative distance and a parallel ray
  // gives 0, both with a false result.
  const Case cases[] = {
      {"straight ahead", {0, 0, 0}, {0, 0, 1}, true, 5},
      {"slanted", {0, 0, 0}, {1, 0, 1}, true, 5 * std::sqrt(2.f)},
      {"parallel", {0, 0, 0}, {1, 0, 0}, false, 0},
      {"facing away", {0, 0, 0}, {0, 0, -1}, false, -5},
      {"plane behind the origin", {0, 0, 10}, {0, 0, 1}, false, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value that no case expects, so a failing call that left `enter` untouched would be
    // noticed.
    float enter = 123.f;
    EXPECT_EQ(plane.Raycast(Ray(c.origin, c.direction), enter), c.inFront);
    EXPECT_NEAR(enter, c.enter, 1e-4f);
  }
  // The plane's normal was given with length 2. A result of 5 rather than 10 shows that it is
  // normalised.
  EXPECT_NEAR(plane.GetDistanceToPoint({0, 0, 0}), 5.f, 1e-6f) << "the normal side is positive";
}

TEST_F(Queries, OverlapSphereListsTouchingCollidersInRegistrationOrder) {
  Ball(Object("Right", {2, 0, 0}), 0.5f);                 // touching counts
  Object("Box", {-2, 0, 0}).AddComponent<BoxCollider>();  // face at x = -1.5, touching
  Ball(Object("Far", {5, 0, 0}), 0.5f);
  // Sits right at the query's centre, so only the mask keeps it out of the result.
  Ball(Object("Hidden", {0, 0, 0}, 7), 0.5f);
  std::vector<Collider*> found{nullptr, nullptr, nullptr, nullptr, nullptr};  // replaced
  EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 1.5f, found, ~LayerMask::GetMask({7})), 2u);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->name(), "Right");
  EXPECT_EQ(found[1]->name(), "Box");
}

// Layer names are static state of `Physics`, shared by the tests in this process. A test that
// names a layer therefore clears the name at its end.
TEST(LayerMasks, FromNumbersAndNames) {
  ScopedLogCapture capture;
  MemoryLogSink& sink = capture.sink();
  Physics::SetLayerName(8, "Pimples");
  EXPECT_EQ(Physics::NameToLayer("Pimples"), 8);
  EXPECT_EQ(Physics::NameToLayer("Default"), 0);
  EXPECT_EQ(Physics::NameToLayer("Nothing"), -1);
  EXPECT_EQ(Physics::NameToLayer(""), -1) << "unnamed layers are not found by an empty name";
  EXPECT_EQ(Physics::LayerToName(8), "Pimples");
  EXPECT_EQ(LayerMask::GetMask({0, 3, 31}), 0x80000009u);
  EXPECT_EQ(LayerMask::GetMask({"Pimples", "Default"}), (1u << 8) | 1u);
  // The failed lookups of "Nothing" and "" above logged no error; `NameToLayer` reports them
  // through -1 alone.
  EXPECT_EQ(sink.CountAt(LogLevel::Error), 0);
  // The bad layer is dropped with an error and the rest of the list still counts, so only bit 2 is
  // set.
  EXPECT_EQ(LayerMask::GetMask({32, 2}), 1u << 2);
  EXPECT_EQ(LayerMask::GetMask({"Nothing"}), 0u);
  EXPECT_EQ(sink.CountAt(LogLevel::Error), 2) << "bad layers are named in the log";
  EXPECT_FALSE(LayerMask::Contains(~0u, -1));
  Physics::SetLayerName(8, "");
}

// Gives the scene loader a mask field to fill; the name "mask" in `DescribeFields` is the key used
// in the scene text below.
class MaskHolder : public Component {
  BR_COMPONENT(MaskHolder)
 public:
  LayerMask mask;
  static void DescribeFields(Fields<MaskHolder>& f) { f.Add<&MaskHolder::mask>("mask"); }
};

// Colliders and masks as a designer writes them in a scene file.
TEST_F(Queries, SceneFilesSetCollidersAndMasks) {
  // The scene text refers to the type by name, so it is registered before the first load.
  ComponentRegistry::Global().Add<MaskHolder>();
  Physics::SetLayerName(8, "Pimples");
  struct Case {
    const char* mask;
    bool loads;
    uint32_t bits;
  };
  // A number is taken as the raw bits, so -1 is every layer, while an array lists layers by name
  // or number. An unknown name or a layer of 32 fails the whole load here, unlike in `GetMask`,
  // which skips it.
  const Case cases[] = {
      {"-1", true, ~0u},
      {"5", true, 5u},
      {R"(["Pimples", 2])", true, (1u << 8) | (1u << 2)},
      {R"(["Nothing"])", false, 0},
      {"[32]", false, 0},
      {"true", false, 0},
  };
  ScopedLogCapture quiet;  // the failing cases report their errors
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const std::string text =
        std::string(R"({"objects": [{"name": "Pick", "layer": 8, "components": [
          {"type": "MaskHolder", "fields": {"mask": )") +
        c.mask + R"(}},
          {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 4, 6]}},
          {"type": "CapsuleCollider", "fields": {"radius": 0.25, "height": 3, "direction": 2}}]}]})";
    std::vector<LoadError> errors;
    auto loaded = LoadSceneText(text, "pick.json", world, world.assets(), errors);
    ASSERT_EQ(loaded != nullptr, c.loads) << FormatErrors(errors);
    if (!loaded) continue;
    // The world takes over the loaded scene and `loaded` is empty afterwards, so the code goes on
    // with the returned reference.
    Scene& s = world.AddScene(std::move(loaded));
    world.ActivateScene(s);
    SceneObject& pick = *s.Find("Pick");
    EXPECT_EQ(pick.GetComponent<MaskHolder>()->mask, c.bits);
    EXPECT_TRUE(pick.GetComponent<BoxCollider>()->isTrigger);
    EXPECT_EQ(pick.GetComponent<BoxCollider>()->size, Vec3(2, 4, 6));
    EXPECT_EQ(pick.GetComponent<CapsuleCollider>()->direction, 2);
    RaycastHit hit;
    physics.SyncQueries(LayerMask::GetMask({"Pimples"}));
    ASSERT_TRUE(
        physics.Raycast(Ray({0, 0, -10}, {0, 0, 1}), hit, 100.f, LayerMask::GetMask({"Pimples"})));
    // The box is 6 deep around the origin, so its face is at z = -3, 7 from the ray's start. The
    // capsule's tip at -1.5 lies behind that face. The box is a trigger, so this also shows that
    // triggers are hit when the flag is not passed.
    EXPECT_NEAR(hit.distance, 7.f, 1e-5f);
    // Takes this case's colliders away, so the next case's ray cannot meet them. `s` and `pick`
    // must not be used after this.
    world.RemoveScene(s);
  }
  Physics::SetLayerName(8, "");
}

}  // namespace
}  // namespace eng
