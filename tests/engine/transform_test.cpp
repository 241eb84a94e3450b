// Placement through the hierarchy (transform.h): world values derived from the parent
// chain, re-parenting with and without keeping the world placement, and lookups by path.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/world.h"
#include "probe.h"

namespace eng {
namespace {

using probe::Journal;

std::string Str(Vec3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.5g, %.5g, %.5g)", v.x, v.y, v.z);
  return buf;
}

testing::AssertionResult VecNear(Vec3 actual, Vec3 expected) {
  if (glm::length(actual - expected) < 1e-4f) return testing::AssertionSuccess();
  return testing::AssertionFailure() << Str(actual) << " != " << Str(expected);
}

testing::AssertionResult SameRotation(Quat a, Quat b) {
  if (std::abs(glm::dot(a, b)) > 1.f - 1e-5f) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "forward " << Str(a * kVec3Forward) << " != " << Str(b * kVec3Forward);
}

class Transforms : public testing::Test {
 protected:
  World world;
  Scene& scene = world.CreateScene("Main");
  SceneObject& Object(std::string name, SceneObject* parent = nullptr) {
    return scene.CreateObject(std::move(name), parent);
  }
};

// Yaw +90 turns +z (forward) onto +x (right): the expected values below follow from that.
TEST_F(Transforms, WorldPlacementComposesThroughTheParentChain) {
  SceneObject& root = Object("Root");
  SceneObject& mid = Object("Mid", &root);
  SceneObject& leaf = Object("Leaf", &mid);
  root.transform().SetLocalPosition({10, 0, 0});
  root.transform().SetLocalEulerAngles({0, 90, 0});
  root.transform().SetLocalScale({2, 2, 2});
  mid.transform().SetLocalPosition({0, 0, 1});  // one unit ahead of root: +x in the world
  mid.transform().SetLocalEulerAngles({0, 90, 0});
  leaf.transform().SetLocalPosition({0, 1, 1});

  EXPECT_TRUE(VecNear(mid.transform().position(), {12, 0, 0}));
  EXPECT_TRUE(SameRotation(mid.transform().rotation(), EulerToQuat({0, 180, 0})));
  // Leaf: mid's forward is world -z, scaled by 2; up stays up.
  EXPECT_TRUE(VecNear(leaf.transform().position(), {12, 2, -2}));
  EXPECT_TRUE(VecNear(leaf.transform().lossyScale(), {2, 2, 2}));
  EXPECT_TRUE(VecNear(leaf.transform().forward(), {0, 0, -1}));

  // Changes to a parent are seen at once; world setters invert the chain.
  root.transform().SetLocalPosition({0, 0, 0});
  EXPECT_TRUE(VecNear(leaf.transform().position(), {2, 2, -2}));
  leaf.transform().SetPosition({1, 1, 1});
  leaf.transform().SetRotation(EulerToQuat({0, 45, 0}));
  EXPECT_TRUE(VecNear(leaf.transform().position(), {1, 1, 1}));
  EXPECT_TRUE(SameRotation(leaf.transform().rotation(), EulerToQuat({0, 45, 0})));
  EXPECT_TRUE(VecNear(mid.transform().InverseTransformPoint(leaf.transform().position()),
                      leaf.transform().localPosition()));
}

// What a read must give: the world values worked out afresh from the parent chain.
struct Derived {
  Mat4 matrix;
  Quat rotation;
  Vec3 scale;
  Vec3 position;
};
Derived DeriveAfresh(const Transform& t) {
  const Mat4 local = TRS(t.localPosition(), t.localRotation(), t.localScale());
  if (!t.parent()) return {local, t.localRotation(), t.localScale(), t.localPosition()};
  const Derived p = DeriveAfresh(*t.parent());
  return {p.matrix * local, glm::normalize(p.rotation * t.localRotation()),
          p.scale * t.localScale(), Vec3(p.matrix * Vec4(t.localPosition(), 1.f))};
}

// The kept world values are the very numbers a fresh derivation gives, whatever was changed,
// read or re-parented in between (a stale value left behind shows as a mismatch).
TEST_F(Transforms, KeptWorldValuesMatchAFreshDerivationAfterEveryChange) {
  std::vector<SceneObject*> nodes{&Object("A")};
  for (int i = 1; i < 9; ++i) nodes.push_back(&Object("N", nodes[(i - 1) / 2]));
  std::mt19937 rng(7);
  const auto pick = [&] { return nodes[rng() % nodes.size()]; };
  const auto number = [&](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng() % 1000) / 999.f;
  };
  const auto vec = [&](float lo, float hi) {
    return Vec3(number(lo, hi), number(lo, hi), number(lo, hi));
  };
  const auto check = [&](SceneObject& o, int step) {
    const Transform& t = o.transform();
    const Derived want = DeriveAfresh(t);
    EXPECT_TRUE(t.LocalToWorldMatrix() == want.matrix) << "step " << step;
    EXPECT_TRUE(t.WorldToLocalMatrix() == glm::inverse(want.matrix)) << "step " << step;
    EXPECT_TRUE(t.rotation() == want.rotation) << "step " << step;
    EXPECT_TRUE(t.lossyScale() == want.scale) << "step " << step;
    EXPECT_TRUE(t.position() == want.position) << "step " << step;
  };
  for (int step = 0; step < 3000 && !HasFailure(); ++step) {
    Transform& t = pick()->transform();
    switch (rng() % 8) {
      case 0:
        t.SetLocalPosition(vec(-5, 5));
        break;
      case 1:
        t.SetLocalEulerAngles(vec(-180, 180));
        break;
      case 2:
        t.SetLocalScale(vec(0.5f, 2));
        break;
      case 3:
        t.SetPosition(vec(-5, 5));
        break;
      case 4:
        t.Rotate(vec(-30, 30), rng() % 2 == 0);
        break;
      case 5: {
        Transform* parent = rng() % 4 == 0 ? nullptr : &pick()->transform();
        if (parent && parent->IsChildOf(t)) break;  // refused: covered below
        t.SetParent(parent, rng() % 2 == 0);
        break;
      }
      default:
        check(*pick(), step);
        break;  // reads leave values kept for later steps
    }
  }
  for (SceneObject* o : nodes) check(*o, -1);
}

TEST_F(Transforms, SetParentKeepsTheWorldPlacementOrTheLocalValues) {
  struct Case {
    bool keepWorld;
    Vec3 worldPosition;
    Vec3 localPosition;
  };
  // The child starts at the root at (1, 0, 0), turned by yaw 90; the new parent stands at
  // (0, 0, 5), turned by yaw 90 too, so its local +z is world +x and its local +x world -z.
  const Case kCases[] = {
      {true, {1, 0, 0}, {5, 0, 1}},
      {false, {0, 0, 4}, {1, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keepWorld ? "keep world" : "keep local");
    SceneObject& parent = Object("Parent");
    SceneObject& child = Object("Child");
    parent.transform().SetLocalPosition({0, 0, 5});
    parent.transform().SetLocalEulerAngles({0, 90, 0});
    child.transform().SetLocalPosition({1, 0, 0});
    child.transform().SetLocalEulerAngles({0, 90, 0});

    child.transform().SetParent(&parent.transform(), c.keepWorld);
    EXPECT_EQ(child.transform().parent(), &parent.transform());
    EXPECT_TRUE(VecNear(child.transform().position(), c.worldPosition));
    EXPECT_TRUE(VecNear(child.transform().localPosition(), c.localPosition));
    const Quat expected = c.keepWorld ? EulerToQuat({0, 90, 0}) : EulerToQuat({0, 180, 0});
    EXPECT_TRUE(SameRotation(child.transform().rotation(), expected));
    EXPECT_EQ(scene.roots().back(), &parent) << "no longer a root";

    child.transform().SetParent(nullptr, true);
    EXPECT_EQ(scene.roots().back(), &child);
    EXPECT_TRUE(VecNear(child.transform().position(), c.worldPosition));
  }
}

TEST_F(Transforms, ParentingUnderItselfOrADescendantIsRefusedWithAnError) {
  SceneObject& a = Object("A");
  SceneObject& b = Object("B", &a);
  SceneObject& c = Object("C", &b);
  ScopedLogCapture capture;
  for (SceneObject* target : {&c, &b, &a}) {
    a.transform().SetParent(&target->transform());
    EXPECT_EQ(a.transform().parent(), nullptr) << target->name();
  }
  EXPECT_EQ(capture.sink().CountAt(LogLevel::Error), 3);
  EXPECT_EQ(c.transform().parent(), &b.transform());
  EXPECT_EQ(a.transform().childCount(), 1u);
  ASSERT_EQ(scene.roots().size(), 1u);
  EXPECT_EQ(scene.roots()[0], &a);
}

TEST_F(Transforms, FindWalksNamesAlongAPath) {
  SceneObject& stage = Object("Stage");
  SceneObject& enemy1 = Object("Enemy", &stage);
  SceneObject& enemy2 = Object("Enemy", &stage);
  SceneObject& model = Object("Model", &enemy2);  // only the second Enemy has one
  SceneObject& pimple = Object("Pimple 3", &model);
  struct Case {
    const char* path;
    const char* why;
    const SceneObject* found;
  };
  const Case kCases[] = {
      {"Enemy", "the first of two with that name", &enemy1},
      {"Enemy/Model", "on to the next match when the first has no such child", &model},
      {"Enemy/Model/Pimple 3", "three deep", &pimple},
      {"Model", "only direct children at each step", nullptr},
      {"Enemy/Missing", "a missing leaf", nullptr},
      {"", "an empty path", nullptr},
  };
  for (const Case& c : kCases) {
    const Transform* found = stage.transform().Find(c.path);
    EXPECT_EQ(found ? &found->sceneObject() : nullptr, c.found) << c.path << ": " << c.why;
  }
  EXPECT_EQ(scene.Find("Stage/Enemy/Model"), &model);
  EXPECT_EQ(scene.Find("Stage"), &stage);
  EXPECT_EQ(scene.Find("Enemy"), nullptr);
}

// Re-parenting moves activity with it: the hooks of components whose activity changes run.
TEST(TransformActivity, ReparentingUnderAnInactiveParentDisablesAndBackEnables) {
  Journal journal;
  World world;
  Scene& scene = world.CreateScene("Main");
  SceneObject& off = scene.CreateObject("Off");
  SceneObject& child = scene.CreateObject("Child");
  probe::Attach(child, journal);
  off.SetActive(false);
  world.ActivateScene(scene);
  journal.clear();

  child.transform().SetParent(&off.transform());
  EXPECT_FALSE(child.activeInHierarchy());
  child.transform().SetParent(nullptr);
  EXPECT_TRUE(child.activeInHierarchy());
  EXPECT_EQ(journal, (Journal{"Child.OnDisable", "Child.OnEnable"}));
}

}  // namespace
}  // namespace eng
