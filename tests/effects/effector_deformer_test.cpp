// Effector deformers: which children count as in reach (the edge, the inverted flag), how far
// they ease in one physics step, the multiplier and falloff rules, easing back behind a moving
// effector, and the missing-effector warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/effector_val.h"
#include "effects/object_scale_effector_deformer.h"
#include "effects/object_transform_effector_deformer.h"
#include "engine/log.h"
#include "engine/world.h"

namespace {

using eng::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Effectors and deformed parents sit here, with children along +x, so a child's local x is
// its distance from the effector. Off the world origin, so that local and world positions
// differ.
constexpr Vec3 kOrigin{10.f, 0.f, 0.f};

class EffectorDeformerTest : public testing::Test {
 protected:
  void SetUp() override {
    effector_.transform().SetPosition(kOrigin);
    parent_.transform().SetPosition(kOrigin);
  }

  eng::Transform& AddChild(float x, Vec3 scale = eng::kVec3One) {
    eng::SceneObject& child = world_.CreateObject("Child", &parent_);
    child.transform().SetLocalPosition({x, 0.f, 0.f});
    child.transform().SetLocalScale(scale);
    return child.transform();
  }
  template <class D>
  D& AddDeformer() {
    D& d = parent_.AddComponent<D>();
    d.Effector = &effector_;
    return d;
  }
  // Physics steps of 0.02 s, one per frame; the first frame also sets everything up.
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) world_.Frame(eng::World::kFixedDeltaTime);
  }

  eng::World world_;
  eng::SceneObject& effector_ = world_.CreateObject("Effector");
  EffectorVal& values_ = effector_.AddComponent<EffectorVal>();
  eng::SceneObject& parent_ = world_.CreateObject("Field");
};

// Each case in a world of its own: one effector, one deformer, one child.
TEST(EffectorDeformerCases, OneStepReachesTheExpectedScaleOrPosition) {
  enum class Kind { Scale, Transform };
  struct Case {
    const char* name;
    Kind kind;
    float distance;  // of the child from the effector
    bool inverted;
    float recoverySpeed;  // x 0.02 s per step
    bool multiplier;
    bool fadingCurve;  // 1 at the effector, 0 at the edge; otherwise the default constant 1
    Vec3 expected;     // local scale of a child resting at (2, 3, 4), or its world position
  };
  const Case cases[] = {
      {"edge counts as inside", Kind::Scale, 3.f, false, 100.f, false, false, {2, 4, 4}},
      {"edge counts as outside when inverted",
       Kind::Scale,
       3.f,
       true,
       100.f,
       false,
       false,
       {2, 3, 4}},
      {"beyond the edge deforms when inverted",
       Kind::Scale,
       3.01f,
       true,
       100.f,
       false,
       false,
       {2, 4, 4}},
      {"beyond the edge rests", Kind::Scale, 3.01f, false, 100.f, false, false, {2, 3, 4}},
      {"recovery factor of exactly 1 jumps",
       Kind::Scale,
       1.f,
       false,
       50.f,
       false,
       false,
       {2, 4, 4}},
      {"recovery factor above 1 is held to 1",
       Kind::Scale,
       1.f,
       false,
       1000.f,
       false,
       false,
       {2, 4, 4}},
      {"recovery factor 0.2 goes a fifth of the way",
       Kind::Scale,
       1.f,
       false,
       10.f,
       false,
       false,
       {2, 3.2f, 4}},
      {"multiplier flattens width and depth",
       Kind::Scale,
       1.f,
       false,
       100.f,
       true,
       false,
       {0, 3, 0}},
      {"fading curve halves halfway out",
       Kind::Scale,
       1.5f,
       false,
       100.f,
       false,
       true,
       {2, 3.5f, 4}},
      {"position: edge counts as inside",
       Kind::Transform,
       3.f,
       false,
       100.f,
       false,
       false,
       {13, 1, 0}},
      {"position: edge rests when inverted",
       Kind::Transform,
       3.f,
       true,
       100.f,
       false,
       false,
       {13, 0, 0}},
      {"position: fading curve halves halfway out",
       Kind::Transform,
       1.5f,
       false,
       100.f,
       false,
       true,
       {11.5f, 0.5f, 0}},
  };
  for (const Case& c : cases) {
    eng::World world;
    eng::SceneObject& effector = world.CreateObject("Effector");
    effector.transform().SetPosition(kOrigin);
    EffectorVal& values = effector.AddComponent<EffectorVal>();
    values.Inverted = c.inverted;
    values.EffectorRecoverySpeed = c.recoverySpeed;
    if (c.fadingCurve) values.FallOffCurve = eng::AnimationCurve::Linear(0.f, 1.f, 1.f, 0.f);
    eng::SceneObject& parent = world.CreateObject("Field");
    parent.transform().SetPosition(kOrigin);
    eng::SceneObject& child = world.CreateObject("Child", &parent);
    child.transform().SetLocalPosition({c.distance, 0.f, 0.f});
    child.transform().SetLocalScale({2.f, 3.f, 4.f});
    if (c.kind == Kind::Scale) {
      auto& d = parent.AddComponent<ObjectScaleEffectorDeformer>();
      d.Effector = &effector;
      d.UseAsMultiplier = c.multiplier;
    } else {
      parent.AddComponent<ObjectTransformEffectorDeformer>().Effector = &effector;
    }
    world.Frame(eng::World::kFixedDeltaTime);
    ExpectNear(
        c.kind == Kind::Scale ? child.transform().localScale() : child.transform().position(),
        c.expected, c.name);
  }
}

TEST_F(EffectorDeformerTest, ChildrenEaseTowardsTheDeformedStateAndBackBehindAMovingEffector) {
  eng::Transform& child = AddChild(0.f);
  auto& deformer = AddDeformer<ObjectScaleEffectorDeformer>();
  deformer.ScaleX = 1.f;  // x and y swell, z keeps its rest value
  Step();
  ExpectNear(child.localScale(), {1.2f, 1.2f, 1.f}, "first step in reach");
  Step();
  ExpectNear(child.localScale(), {1.36f, 1.36f, 1.f}, "second step in reach");
  effector_.transform().SetPosition(kOrigin + Vec3(100.f, 0.f, 0.f));
  Step();
  ExpectNear(child.localScale(), {1.288f, 1.288f, 1.f}, "first step out of reach");
  Step(200);
  ExpectNear(child.localScale(), eng::kVec3One, "long after");
}

TEST_F(EffectorDeformerTest, ReachIsMeasuredFromRestPositions) {
  // Lifted by 5, the child is 5.4 from the effector, outside its radius of 3; measured from
  // where it rests it stays in reach and so stays lifted.
  eng::Transform& child = AddChild(2.f);
  values_.EffectorRecoverySpeed = 100.f;
  AddDeformer<ObjectTransformEffectorDeformer>().TranslateY = 5.f;
  Step();
  ExpectNear(child.position(), {12.f, 5.f, 0.f}, "lifted");
  Step(3);
  ExpectNear(child.position(), {12.f, 5.f, 0.f}, "still lifted");
}

TEST_F(EffectorDeformerTest, WithoutEffectorValuesChildrenStayUntouched) {
  eng::ScopedLogCapture log;
  eng::Transform& unassigned = AddChild(0.f);
  parent_.AddComponent<ObjectScaleEffectorDeformer>();  // no Effector at all

  eng::SceneObject& bare = world_.CreateObject("Bare");
  bare.transform().SetPosition(kOrigin);
  eng::SceneObject& other = world_.CreateObject("Other");
  other.transform().SetPosition(kOrigin);
  eng::SceneObject& moved = world_.CreateObject("Moved", &other);
  other.AddComponent<ObjectTransformEffectorDeformer>().Effector = &bare;  // no EffectorVal

  Step(5);
  ExpectNear(unassigned.localScale(), eng::kVec3One, "no effector");
  ExpectNear(moved.transform().position(), kOrigin, "effector without values");
  ASSERT_EQ(log.sink().CountAt(eng::LogLevel::Warning), 1);
  const auto& line = log.Lines().front();
  EXPECT_EQ(line.message,
            "Please assign an Effector to the ObjectScaleEffectorDeformer on 'Field'");
  EXPECT_EQ(line.context.object, &parent_);
}

}  // namespace
