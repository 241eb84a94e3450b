// The ray casts' grid answers as a plain pass over every collider does: the same collider,
// distance and normal for a table of rays, among shapes of every kind and size on several
// layers, after the colliders have moved, turned, been squashed or grown, changed parent or
// layer, come, been disabled and been destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/broadphase.h"
#include "engine/collider.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/world.h"

namespace {

using eng::Vec3;

class Broadphase : public ::testing::Test {
 protected:
  ~Broadphase() override { eng::Physics::ResetLayerContacts(); }
  Broadphase() {
    eng::Random::InitState(99);
    // As the game ships: the bubbles have no contacts, so the contact pass leaves their
    // bounds to the ray casts' own catching up.
    eng::Physics::SetLayerContacts(8, 0u);
    scene = &world.CreateScene("Grid");
    world.ActivateScene(*scene);
    // Bodies carrying small bubbles, as enemies do, and some loose shapes.
    for (int b = 0; b < 12; ++b) {
      eng::SceneObject& body = scene->CreateObject("Body");
      body.transform().SetPosition(
          {eng::Random::Range(-15.f, 15.f), 0.f, eng::Random::Range(5.f, 60.f)});
      body.AddComponent<eng::SphereCollider>().radius = 1.1f;
      bodies.push_back(&body);
      for (int i = 0; i < 10; ++i) {
        eng::SceneObject& p = scene->CreateObject("Bubble", &body);
        p.SetLayer(8);
        p.transform().SetLocalPosition({-0.9f + 0.45f * static_cast<float>(i % 5),
                                        0.3f + 0.45f * static_cast<float>(i / 5), 0.3f});
        auto& c = p.AddComponent<eng::SphereCollider>();
        c.radius = 0.2f;
        c.isTrigger = true;
      }
    }
    eng::SceneObject& volume = scene->CreateObject("Volume");  // large: in every walk
    volume.transform().SetPosition({0.f, 2.f, 30.f});
    auto& box = volume.AddComponent<eng::BoxCollider>();
    box.size = {14.f, 12.f, 40.f};
    box.isTrigger = true;
    eng::SceneObject& wall = scene->CreateObject("Wall");
    wall.transform().SetPosition({3.f, 1.f, 20.f});
    wall.transform().SetEulerAngles({0.f, 30.f, 10.f});
    wall.AddComponent<eng::BoxCollider>().size = {4.f, 2.f, 0.5f};
    wall.SetLayer(3);
    eng::SceneObject& pole = scene->CreateObject("Pole");
    pole.transform().SetPosition({-4.f, 0.f, 12.f});
    auto& capsule = pole.AddComponent<eng::CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 5.f;
    capsule.direction = 0;
    world.Frame(1.f / 60.f);
  }

  struct Query {
    Vec3 origin;
    Vec3 toward;  // a point the ray passes through
    float maxDistance;
    uint32_t mask;
    bool triggers;
  };

  // Every ray of the table, against both passes.
  void ExpectAgree(const char* when) {
    std::vector<Query> queries;
    const Vec3 eye{0.f, 2.f, -2.f};
    for (eng::SceneObject* body : bodies) {
      const Vec3 at = body->transform().position();
      queries.push_back({eye, at + Vec3{0.f, 1.f, 0.f}, 200.f, 1u << 8, true});
      queries.push_back({eye, at + Vec3{0.45f, 0.3f, 0.f}, 200.f, ~0u, false});
      queries.push_back({eye, at, 10.f, ~0u, true});                        // often too short
      queries.push_back({at + Vec3{0.f, 5.f, 0.f}, at, 200.f, ~0u, true});  // from above
      for (eng::Transform* bubble : body->transform().children()) {  // each, as a finger would
        queries.push_back({eye, bubble->position(), 200.f, 1u << 8, true});
      }
    }
    queries.push_back({{0.f, 2.f, 30.f}, {0.f, 2.f, 31.f}, 100.f, ~0u, true});  // inside volume
    queries.push_back({{-50.f, 1.f, 20.f}, {50.f, 1.f, 20.f}, 1e9f, ~0u, true});
    queries.push_back({{0.f, 100.f, 0.f}, {0.f, 200.f, 0.f}, 1e9f, ~0u, true});  // away
    queries.push_back({{-4.f, 0.f, 0.f}, {-4.f, 0.f, 12.f}, 50.f, 1u, true});    // capsule end
    for (int i = 0; i < 40; ++i) {
      const Vec3 from{eng::Random::Range(-30.f, 30.f), eng::Random::Range(-3.f, 8.f),
                      eng::Random::Range(-10.f, 70.f)};
      queries.push_back({from, from + eng::Random::onUnitSphere(), 80.f,
                         i % 3 == 0 ? (1u << 8) : ~0u, i % 2 == 0});
    }
    int hits = 0;
    for (size_t i = 0; i < queries.size(); ++i) {
      const Query& q = queries[i];
      const eng::Ray ray(q.origin, q.toward - q.origin);
      eng::RaycastHit grid, plain;
      world.physics().SyncQueries(q.mask);
      const bool g = world.physics().Raycast(ray, grid, q.maxDistance, q.mask, q.triggers);
      const bool p =
          world.physics().RaycastBruteForce(ray, plain, q.maxDistance, q.mask, q.triggers);
      ASSERT_EQ(g, p) << when << ", ray " << i;
      if (!g) continue;
      ++hits;
      EXPECT_EQ(grid.collider, plain.collider) << when << ", ray " << i;
      EXPECT_FLOAT_EQ(grid.distance, plain.distance) << when << ", ray " << i;
      EXPECT_NEAR(glm::length(grid.normal - plain.normal), 0.f, 1e-5f) << when << ", ray " << i;
    }
    EXPECT_GT(hits, static_cast<int>(queries.size()) / 4) << when << ": the table hits things";
  }

  eng::World world;
  eng::Scene* scene = nullptr;
  std::vector<eng::SceneObject*> bodies;
};

TEST_F(Broadphase, AgreesWithAPlainPassAsCollidersMoveAndGo) {
  ExpectAgree("at rest");

  // Moved between physics steps, parents and children alike, by every kind of setter.
  for (size_t i = 0; i < bodies.size(); ++i) {
    eng::Transform& t = bodies[i]->transform();
    if (i % 3 == 0) t.SetPosition(t.position() + Vec3{7.f, 0.5f, -4.f});
    if (i % 3 == 1) t.Rotate({0.f, 70.f, 0.f});
    if (i % 3 == 2) t.SetLocalScale({2.f, 2.f, 2.f});
    t.GetChild(0).SetLocalPosition({0.f, 3.f, 0.f});
  }
  ExpectAgree("after moves");

  // Squashed as a dying enemy is, and sheared: a turned body under a stretched holder.
  bodies[0]->transform().SetLocalScale({1.6f, 0.5f, 1.2f});
  eng::SceneObject& holder = scene->CreateObject("Holder");
  holder.transform().SetLocalScale({0.5f, 1.8f, 1.f});
  bodies[9]->transform().SetParent(&holder.transform(), /*keepWorld=*/false);
  bodies[9]->transform().SetLocalEulerAngles({20.f, 40.f, 0.f});
  ExpectAgree("after a squash and a shear");
  holder.transform().SetPosition({6.f, 1.f, 25.f});  // the bubbles two levels down follow
  ExpectAgree("after the holder moved");

  // A body grown past the grid's small items (a swelling death effect): every ray visits its
  // box, and only those that come near its bubbles' ball may work out their shapes.
  bodies[8]->transform().SetLocalScale({5.f, 5.f, 5.f});
  ExpectAgree("after a body outgrew its cells");

  // A bubble that comes later (an enemy back from the pool) joins its siblings' box.
  eng::SceneObject& late = scene->CreateObject("Late Bubble", bodies[10]);
  late.SetLayer(8);
  late.transform().SetLocalPosition({2.5f, 2.5f, 0.f});
  late.AddComponent<eng::SphereCollider>().radius = 0.3f;
  ExpectAgree("after a bubble came");

  // A bubble handed on just before its old body goes: nothing still points at that body.
  bodies[11]->transform().GetChild(4).SetParent(&bodies[10]->transform(), /*keepWorld=*/true);
  world.Destroy(*bodies[11]);
  world.Frame(1.f / 60.f);
  bodies.pop_back();
  ExpectAgree("after the old body went");

  // Contacts switched on and off again for the bubbles' layer.
  eng::Physics::SetLayerContacts(8, ~0u);
  world.Frame(1.f / 60.f);
  ExpectAgree("with contacts for the bubbles");
  eng::Physics::SetLayerContacts(8, 0u);
  bodies[10]->transform().Rotate({0.f, 0.f, 50.f});
  ExpectAgree("without them again");

  // A bubble handed to another body keeps following its new parent.
  bodies[1]->transform().GetChild(2).SetParent(&bodies[2]->transform(), /*keepWorld=*/false);
  bodies[2]->transform().SetPosition({-20.f, 0.f, 40.f});
  ExpectAgree("after a change of parent");

  // A change of layer between steps: the pick's mask sees the new layer at once.
  bodies[6]->transform().GetChild(1).sceneObject().SetLayer(3);
  bodies[7]->SetLayer(8);
  ExpectAgree("after changes of layer");

  // Gone or switched off: neither pass sees them.
  bodies[3]->SetActive(false);
  bodies[4]->transform().GetChild(0).sceneObject().GetComponent<eng::SphereCollider>()->SetEnabled(
      false);
  world.Destroy(*bodies[5]);
  world.Frame(1.f / 60.f);
  bodies.erase(bodies.begin() + 5);
  ExpectAgree("after disabling and destroying");

  // Coins fly through many cells and back; the grid follows and forgets empty cells.
  for (int f = 0; f < 50; ++f) {
    for (eng::SceneObject* body : bodies) {
      body->transform().SetPosition(body->transform().position() + Vec3{0.f, 0.f, 3.f});
    }
    if (f % 5 == 0) world.Frame(1.f / 60.f);
  }
  ExpectAgree("after a long flight");
}

// The grid on its own against a model of it: items crowded into a few cells (coins
// converging on the counter) come, move, leave and come back in random order, through
// rehashes, and every box query finds exactly the live items whose boxes share its cells.
TEST(ColliderGridModel, CrowdedCellsStayExactThroughMovesAndRemovals) {
  eng::Random::InitState(7);
  eng::ColliderGrid grid;
  struct Box {
    bool live = false;
    Vec3 lo{0.f}, hi{0.f};
  };
  std::vector<Box> model(300);
  const auto cell = [](float v) {
    return static_cast<int>(std::floor(v / eng::ColliderGrid::kCellSize));
  };
  const auto randomBox = [](bool crowded) {
    // Most boxes in two cells, some spread out, a few across many cells (large).
    const float spread = crowded ? 5.9f : 60.f;
    const Vec3 at{eng::Random::Range(0.f, spread), eng::Random::Range(0.f, 2.9f),
                  eng::Random::Range(0.f, spread)};
    const float size = eng::Random::Range(0.f, 1.f) < 0.05f ? 20.f : 0.5f;
    return Box{true, at, at + Vec3(size)};
  };
  for (int step = 0; step < 4000; ++step) {
    const uint32_t item = static_cast<uint32_t>(eng::Random::Range(0, 300));
    Box& b = model[item];
    const float roll = eng::Random::Range(0.f, 1.f);
    if (!b.live && roll < 0.8f) {
      b = randomBox(roll < 0.6f);
      grid.Insert(item, b.lo, b.hi);
    } else if (b.live && roll < 0.35f) {
      grid.Remove(item);
      b.live = false;
    } else if (b.live) {
      b = randomBox(roll < 0.8f);
      grid.Move(item, b.lo, b.hi);
    }
    if (step % 50 != 0) continue;
    const Box q = randomBox(step % 100 == 0);
    std::vector<uint32_t> found;
    grid.Query(q.lo, q.hi, [&](uint32_t i) { found.push_back(i); });
    std::sort(found.begin(), found.end());
    ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end()) << step;
    for (uint32_t i = 0; i < model.size(); ++i) {
      const Box& m = model[i];
      bool shares = m.live;
      for (int a = 0; a < 3 && shares; ++a) {
        shares = cell(m.lo[a]) <= cell(q.hi[a]) && cell(q.lo[a]) <= cell(m.hi[a]);
      }
      const bool listed = std::binary_search(found.begin(), found.end(), i);
      // Large items are handed to every query; small ones only where the cells meet.
      if (shares) {
        EXPECT_TRUE(listed) << "step " << step << ", item " << i;
      } else if (listed) {
        EXPECT_TRUE(m.live && grid.IsLarge(i)) << "step " << step << ", item " << i;
      }
    }

    // A ray walk, on the grid as the const queries see it: each item met once, and every
    // box the ray crosses within its reach met.
    const eng::ColliderGrid& view = grid;
    const Vec3 from{eng::Random::Range(-5.f, 65.f), eng::Random::Range(-2.f, 5.f), -3.f};
    const Vec3 dir =
        glm::normalize(Vec3{eng::Random::Range(-1.f, 1.f), eng::Random::Range(-0.2f, 0.2f), 1.f});
    constexpr float kReach = 80.f;
    std::vector<uint32_t> walked;
    view.Raycast(from, dir, kReach, [&](uint32_t i) {
      walked.push_back(i);
      return kReach;
    });
    std::sort(walked.begin(), walked.end());
    ASSERT_TRUE(std::adjacent_find(walked.begin(), walked.end()) == walked.end()) << step;
    for (uint32_t i = 0; i < model.size(); ++i) {
      const Box& m = model[i];
      if (!m.live) continue;
      float enter = 0.f, leave = kReach;
      for (int a = 0; a < 3; ++a) {
        const float t0 = (m.lo[a] - from[a]) / dir[a], t1 = (m.hi[a] - from[a]) / dir[a];
        enter = std::max(enter, std::min(t0, t1));
        leave = std::min(leave, std::max(t0, t1));
      }
      // A margin off the box's faces keeps rounding out of the answer.
      if (leave - enter > 1e-3f) {
        EXPECT_TRUE(std::binary_search(walked.begin(), walked.end(), i))
            << "step " << step << ", item " << i;
      }
    }
  }
}

}  // namespace
