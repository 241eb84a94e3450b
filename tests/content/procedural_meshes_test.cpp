#include "content/procedural_meshes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "content/mesh_gen.h"
#include "engine/assets.h"
#include "engine/mesh.h"
#include "engine/scene_loader.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace {

using eng::Mesh;
using eng::Vec3;

class ProceduralMeshesTest : public testing::Test {
 protected:
  // The registrations come before the first load. The world gets a raw pointer to the database, so
  // the database has to exist first and stay alive as long as the world.
  void SetUp() override {
    eng::RegisterMeshAssets();
    content::RegisterProceduralMeshes();
    // No files at all: every generated mesh must load without the assets folder.
    assets_ = std::make_unique<eng::AssetDatabase>(std::filesystem::temp_directory_path() /
                                                   "br-procedural-meshes-none");
    eng::Services services;
    services.assets = assets_.get();
    world_ = std::make_unique<eng::World>(services);
  }

  // Returns null after recording a non-fatal failure, both when the load fails and when the asset
  // is not a mesh. Callers must test the result: loops skip to the next path, single checks
  // assert.
  const Mesh* Load(const std::string& path) {
    std::vector<eng::LoadError> errors;
    const Mesh* mesh = dynamic_cast<Mesh*>(assets_->Load(path, Mesh::kAssetKind, *world_, errors));
    EXPECT_TRUE(mesh) << path << "\n" << eng::FormatErrors(errors);
    return mesh;
  }

  // Declared before the world that points to it: members are destroyed in reverse order, so the
  // world goes first.
  std::unique_ptr<eng::AssetDatabase> assets_;
  std::unique_ptr<eng::World> world_;
};

// `t` is the position of the triangle's first index, not the triangle's number, so callers step by
// 3. The result is not normalised: its length is twice the triangle's area. Corners (0,0,0),
// (0,1,0), (1,0,0) give (0,0,-1).
Vec3 FaceNormal(const Mesh& m, size_t t) {
  const auto& v = m.vertices();
  const auto& i = m.triangles();
  return glm::cross(v[i[t + 1]] - v[i[t]], v[i[t + 2]] - v[i[t]]);
}

TEST_F(ProceduralMeshesTest, EveryMeshLoadsWithConsistentArraysAndFacesWoundOutward) {
  for (const char* path : content::ProceduralMeshPaths()) {
    SCOPED_TRACE(path);
    const Mesh* m = Load(path);
    if (!m) continue;
    const size_t n = m->vertexCount();
    ASSERT_GT(n, 0u);
    EXPECT_EQ(m->normals().size(), n);
    EXPECT_EQ(m->uv().size(), n);
    ASSERT_FALSE(m->triangles().empty());
    // This and the next check guard the loop below, which reads indices t to t + 2 and uses them
    // to index the vertices unchecked.
    ASSERT_EQ(m->triangles().size() % 3, 0u);
    for (uint32_t i : m->triangles()) ASSERT_LT(i, n);
    for (size_t s = 0; s < m->blendShapeCount(); ++s) {
      EXPECT_EQ(m->blendShape(s).deltaVertices.size(), n) << m->blendShape(s).name;
    }
    for (const Vec3& normal : m->normals()) {
      ASSERT_NEAR(glm::length(normal), 1.f, 1e-3f);
    }
    // Clockwise seen from the front: every face normal agrees with its corners' normals.
    int disagreeing = 0, degenerate = 0;
    for (size_t t = 0; t < m->triangles().size(); t += 3) {
      const Vec3 face = FaceNormal(*m, t);
      // A triangle with no area has no direction; its dot product would be about 0 and count as
      // disagreeing, so it is tallied apart.
      if (glm::length(face) < 1e-9f) {
        ++degenerate;
        continue;
      }
      const auto& nr = m->normals();
      const auto& i = m->triangles();
      // Just the sign matters, so the three normals are summed without averaging. A face at right
      // angles to the sum counts as disagreeing too.
      if (glm::dot(face, nr[i[t]] + nr[i[t + 1]] + nr[i[t + 2]]) <= 0.f) ++disagreeing;
    }
    EXPECT_EQ(disagreeing, 0);
    EXPECT_EQ(degenerate, 0);
  }
}

TEST_F(ProceduralMeshesTest, ConvexShapesFaceAwayFromTheirCentre) {
  // Normals could all be inward with a winding to match; a convex shape shows which.
  for (const char* path :
       {"generated/cube", "generated/sphere", "generated/cylinder", "generated/platform"}) {
    SCOPED_TRACE(path);
    const Mesh* m = Load(path);
    if (!m) continue;
    // The middle of the bounds stands in for a point inside the shape, so a line from it to a
    // triangle's midpoint leads outward.
    const Vec3 centre = m->bounds().center();
    for (size_t t = 0; t < m->triangles().size(); t += 3) {
      const auto& i = m->triangles();
      const Vec3 mid =
          (m->vertices()[i[t]] + m->vertices()[i[t + 1]] + m->vertices()[i[t + 2]]) / 3.f;
      ASSERT_GT(glm::dot(FaceNormal(*m, t), mid - centre), 0.f) << "triangle " << t / 3;
    }
    EXPECT_NEAR(m->bounds().size().x, 1.f, 1e-4f);
    EXPECT_NEAR(m->bounds().size().y, 1.f, 1e-4f);
  }
}

TEST_F(ProceduralMeshesTest, EyesAndPupilsKeepTheirSizesAndFaceFront) {
  struct Case {
    const char* path;
    Vec3 size;
  };
  const Case cases[] = {{"generated/googly_eye", {0.4f, 0.4f, 0.18f}},
                        {"generated/pupil", {0.17f, 0.17f, 0.06f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Mesh* m = Load(c.path);
    if (!m) continue;
    // The length of the difference covers the three axes in one check.
    EXPECT_NEAR(glm::length(m->bounds().size() - c.size), 0.f, 1e-4f);
    EXPECT_NEAR(glm::length(m->bounds().center()), 0.f, 1e-4f);
    // The front pole is one vertex looking straight at the viewer: the outline is round.
    int poles = 0;
    for (size_t i = 0; i < m->vertexCount(); ++i) {
      // Picks the vertices within 1e-5 of the front of the box; for the googly eye that means z
      // above 0.08999. Two vertices sharing the pole's position would count as 2 and fail.
      if (m->vertices()[i].z > c.size.z * 0.5f - 1e-5f) {
        ++poles;
        EXPECT_GT(m->normals()[i].z, 0.999f);
      }
    }
    EXPECT_EQ(poles, 1);
  }
}

// What a renderer draws for `m` with shape `shape` at `weight`.
std::vector<Vec3> Deformed(const Mesh& m, size_t shape, float weight) {
  // Works on a copy, so the shared mesh keeps its rest shape for later comparisons.
  std::vector<Vec3> out = m.vertices();
  for (size_t i = 0; i < out.size(); ++i) {
    // Weights are percentages: 100 adds the full delta, 25 a quarter of it. The shape needs one
    // delta per vertex, which the first test checks.
    out[i] += m.blendShape(shape).deltaVertices[i] * (weight / 100.f);
  }
  return out;
}

// A fresh bubble stands out of its ring; pushed fully, the ring stays and the dome is a
// dimple below it.
void CheckPushedDome(const Mesh& m) {
  // A failed assertion here leaves this helper but not its caller, which goes on to the next mesh.
  ASSERT_EQ(m.blendShapeCount(), 1u);
  EXPECT_EQ(m.blendShape(0).name, "Push");
  // The rim is the ring of highest vertices outside the dome's radius.
  auto heights = [](const std::vector<Vec3>& v, float& rim, float& dome) {
    // Starts far below real heights, so a group without vertices keeps -1e9 and makes one of the
    // comparisons below fail.
    rim = dome = -1e9f;
    for (const Vec3& p : v) {
      // Distance from the z axis, ignoring height. A vertex at (0.1, 0.1) has r = 0.141 and
      // belongs to the rim, one at (0.1, 0) to the dome; exactly 0.125 counts as dome.
      const float r = glm::length(glm::vec2(p.x, p.y));
      (r > 0.125f ? rim : dome) = std::max(r > 0.125f ? rim : dome, p.z);
    }
  };
  float rim, dome;
  heights(m.vertices(), rim, dome);
  EXPECT_GT(dome, rim + 0.05f) << "a fresh bubble stands out of its ring";
  const std::vector<Vec3> pushed = Deformed(m, 0, 100.f);
  float pushedRim, pushedDome;
  heights(pushed, pushedRim, pushedDome);
  EXPECT_FLOAT_EQ(pushedRim, rim) << "the ring stays";
  EXPECT_LE(pushedDome, rim) << "a popped bubble is a dimple";
  // The centre of the dome (its highest point before) ends below the rim's top.
  float centre = 1e9f;
  for (size_t i = 0; i < pushed.size(); ++i) {
    // Takes the vertices on the axis itself. If there are none, `centre` stays at 1e9 and the
    // check below fails.
    if (glm::length(glm::vec2(pushed[i].x, pushed[i].y)) < 1e-4f)
      centre = std::min(centre, pushed[i].z);
  }
  EXPECT_LT(centre, rim - 0.03f);
}

TEST_F(ProceduralMeshesTest, PushedPimpleDomeSinksBelowItsRim) {
  const Mesh* near = Load("generated/pimple");
  ASSERT_TRUE(near);
  // The distant version pops the same way, so a bubble may switch at any weight.
  const Mesh* distant = content::DistantVersion(*near, 1.f);
  ASSERT_TRUE(distant);
  for (const Mesh* m : {near, distant}) {
    SCOPED_TRACE(m == near ? "near" : "distant");
    CheckPushedDome(*m);
  }
}

TEST_F(ProceduralMeshesTest, DistantVersionsAreCoarserAlikesDrawnOnlyWhenSmall) {
  struct Case {
    const char* path;
    float pixelRadius;
    // False means DistantVersion must return null, which tells the caller to keep drawing the full
    // mesh.
    bool distant;
  };
  const Case cases[] = {
      {"generated/pimple", 5, true},
      {"generated/pimple", 40, false},
      {"generated/popit_star", 30, true},
      {"generated/popit_heart", 30, true},
      {"generated/popit_circle", 30, true},
      {"generated/popit_square", 30, true},
      {"generated/popit_star", 200, false},
      {"generated/googly_eye", 5, true},
      {"generated/popit_leg", 5, true},
      {"generated/tree_crown", 10, true},
      {"generated/tree_crown", 100, false},
      {"generated/pupil", 1, true},
      {"generated/pupil", 10, false},
      {"generated/popit_death_star", 1, false},
      // The far builds, under the distant ones' sizes.
      {"generated/pimple", 2, true},
      {"generated/popit_heart", 10, true},
      {"generated/popit_star", 10, true},
      {"generated/googly_eye", 2, true},
      {"generated/popit_leg", 2, true},
      {"generated/tree_crown", 5, true},
      {"generated/tree_trunk", 5, true},
      {"generated/tree_trunk", 40, false},
      {"generated/rock", 10, true},
      {"generated/rock", 50, false},
      {"generated/bush", 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.pixelRadius));
    const Mesh* m = Load(c.path);
    if (!m) continue;
    const Mesh* d = content::DistantVersion(*m, c.pixelRadius);
    // Checks both directions: a missing coarse version and an unwanted one. It must be fatal,
    // since the checks below would otherwise read through a null pointer.
    ASSERT_EQ(d != nullptr, c.distant);
    if (!d) continue;
    // Compares in whole numbers that d is under two thirds of m: with 300 indices in the full
    // mesh, d needs fewer than 200. Index counts serve as well as triangle counts, as both are
    // three times larger.
    EXPECT_LT(d->triangles().size() * 3, m->triangles().size() * 2) << "a third fewer at least";
    // The same shape weights are applied to whichever version is drawn, so the shapes have to
    // match in number.
    EXPECT_EQ(d->blendShapeCount(), m->blendShapeCount());
    // Much the same size: a swap at the threshold must not make the object jump.
    const float tolerance = 0.04f * glm::length(m->bounds().size());
    // The two corners are compared separately, so a shifted mesh fails as well as a resized one.
    // The tolerance is 4% of the box's diagonal, about 0.07 for a unit cube.
    EXPECT_NEAR(glm::length(d->bounds().min - m->bounds().min), 0.f, tolerance);
    EXPECT_NEAR(glm::length(d->bounds().max - m->bounds().max), 0.f, tolerance);
  }
  // Smaller on screen never draws more triangles: the builds go coarser in order.
  for (const char* path : {"generated/pimple", "generated/popit_heart", "generated/popit_circle",
                           "generated/googly_eye", "generated/popit_leg", "generated/tree_crown"}) {
    SCOPED_TRACE(path);
    const Mesh* m = Load(path);
    ASSERT_TRUE(m);
    size_t last = m->triangles().size();
    int builds = 0;
    const Mesh* previous = m;
    // Steps of 0.5 are exact in a float, so the sweep does reach 1.
    for (float radius = 60.f; radius >= 1.f; radius -= 0.5f) {
      const Mesh* d = content::DistantVersion(*m, radius);
      const Mesh* drawn = d ? d : m;
      EXPECT_LE(drawn->triangles().size(), last) << "at " << radius;
      last = drawn->triangles().size();
      // Counts changes of pointer, so this relies on DistantVersion returning the same object for
      // the same build. `previous` starts as the full mesh, so a build already in use at radius 60
      // is counted too.
      if (drawn != previous) ++builds;
      previous = drawn;
    }
    EXPECT_EQ(builds, 2) << "a distant and a far build";
  }
}

TEST_F(ProceduralMeshesTest, DeathBodySquashesDownAndSpreadsSideways) {
  for (const char* path : {"generated/popit_death_body", "generated/popit_death_heart"}) {
    SCOPED_TRACE(path);
    const Mesh* m = Load(path);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->blendShapeCount(), 2u);
    const eng::Bounds rest = m->bounds();
    auto boundsOf = [](const std::vector<Vec3>& v) {
      // Starts from the first vertex, not from zero, which would pull the origin into the box. The
      // list must not be empty.
      eng::Bounds b{v[0], v[0]};
      for (const Vec3& p : v) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
      }
      return b;
    };
    // Shape 0 has to change height and leave the width alone; shape 1, below, does the reverse.
    // Swapping their order in the mesh breaks both sets of checks.
    const eng::Bounds squashed = boundsOf(Deformed(*m, 0, 100.f));
    EXPECT_LT(squashed.size().y, rest.size().y * 0.6f);
    EXPECT_LE(squashed.min.y, rest.min.y) << "pressed towards the ground, not lifted";
    EXPECT_NEAR(squashed.size().x, rest.size().x, 1e-4f);
    const eng::Bounds spread = boundsOf(Deformed(*m, 1, 100.f));
    EXPECT_GT(spread.size().x, rest.size().x * 1.4f);
    EXPECT_GT(spread.size().z, rest.size().z * 1.4f);
    EXPECT_NEAR(spread.size().y, rest.size().y, 1e-4f);
  }
}

TEST(ProceduralOutlines, EveryToyOutlineIsSeenWholeFromItsCentre) {
  // The faces are fans from (0, 1.2): an outline that folds back past the centre would
  // draw overlapping triangles on the face.
  using content::gen::Detail;
  using content::gen::Silhouette;
  for (const Detail detail : {Detail::Near, Detail::Distant, Detail::Far}) {
    for (Silhouette s :
         {Silhouette::Square, Silhouette::Circle, Silhouette::Heart, Silhouette::Star}) {
      // The trace is ten times the detail's value plus the silhouette's: 2 and 3 print as 23.
      SCOPED_TRACE(static_cast<int>(s) + 10 * static_cast<int>(detail));
      const std::vector<glm::vec2> o = content::gen::Outline(s, detail);
      ASSERT_GE(o.size(), 16u);
      for (size_t i = 0; i < o.size(); ++i) {
        const glm::vec2 a = o[i] - glm::vec2(0, 1.2f),
                        b = o[(i + 1) % o.size()] - glm::vec2(0, 1.2f);
        // The cross product of neighbouring points seen from the centre is positive while the
        // outline turns counterclockwise: (1,0) then (0,1) gives 1, the reverse gives -1. An edge
        // in line with the centre gives 0 and fails. The modulo closes the loop from the last
        // point to the first.
        ASSERT_GT(a.x * b.y - a.y * b.x, 0.f) << "edge " << i;
      }
    }
  }
}

// Even-odd rule: counts the edges crossed by a ray from p towards +x, and an odd count means
// inside. In the square (0,0), (2,0), (2,2), (0,2), the point (1,1) crosses just the right side
// and is inside; (-1,1) crosses both sides and is outside. An empty polygon gives false.
bool Inside(const std::vector<glm::vec2>& polygon, glm::vec2 p) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const glm::vec2 a = polygon[i], b = polygon[j];
    // The first test needs one end above p.y and the other not, so a corner at exactly that height
    // is not counted twice, and level edges are skipped before the division by b.y - a.y.
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
      inside = !inside;
    }
  }
  return inside;
}

TEST(ShippedEnemies, EveryBubbleSitsOnItsBodysFace) {
  // Bubbles are placed by hand in the templates, the outline in code: a change to either
  // must not leave a bubble floating off the toy.
  using content::gen::Silhouette;
  // Ties a body's mesh path to the outline it was built from. An enemy template with another body
  // mesh fails below until it has a row here.
  const std::pair<const char*, Silhouette> bodies[] = {
      {"generated/popit_square", Silhouette::Square},
      {"generated/popit_circle", Silhouette::Circle},
      {"generated/popit_heart", Silhouette::Heart},
      {"generated/popit_star", Silhouette::Star}};
  eng::AssetDatabase assets(eng::AssetDatabase::DefaultRoot());
  eng::Services services;
  services.assets = &assets;
  eng::World world(services);
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(assets.root() / "templates")) {
    const std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    if (name.rfind("enemy_", 0) != 0) continue;
    SCOPED_TRACE(name);
    std::vector<eng::LoadError> errors;
    eng::ObjectTemplate* t = assets.LoadTemplate("templates/" + name, world, errors);
    ASSERT_TRUE(t) << eng::FormatErrors(errors);
    // Relies on the template's layout: the root's first child holds the body mesh and is the
    // parent of the bubbles.
    const eng::Transform& model = *t->root().transform().children().front();
    const auto* filter = model.sceneObject().GetComponent<eng::MeshFilter>();
    ASSERT_TRUE(filter && filter->sharedMesh());
    std::vector<glm::vec2> outline;
    for (const auto& [path, silhouette] : bodies) {
      if (filter->sharedMesh()->path() == path) outline = content::gen::Outline(silhouette);
    }
    ASSERT_FALSE(outline.empty()) << filter->sharedMesh()->path();
    int bubbles = 0;
    for (const eng::Transform* child : model.children()) {
      const auto* skin = child->sceneObject().GetComponent<eng::SkinnedMeshRenderer>();
      // A skinned renderer is what marks a child as a bubble; other children are passed over.
      if (!skin) continue;
      ++bubbles;
      // The local position is in the body's own space, the same as the outline's, so no transform
      // is needed. x and y go against the outline, and z must lie between 0.28 and 0.32.
      const Vec3 p = child->localPosition();
      EXPECT_TRUE(Inside(outline, glm::vec2(p))) << child->sceneObject().name();
      EXPECT_NEAR(p.z, 0.3f, 0.02f) << child->sceneObject().name() << " stands off the face";
    }
    EXPECT_GT(bubbles, 0);
    ++checked;
  }
  EXPECT_GE(checked, 4);
}

// A triangle as long as a stretched road crosses the near plane, and some rasterisers then
// get its depth so wrong that the road covers the toys standing on it. Every generated mesh
// in the shipped scenes, at the scale the scene gives it, keeps its triangles short.
TEST_F(ProceduralMeshesTest, StretchedSceneryInShippedScenesKeepsItsTrianglesShort) {
  // Measured after scaling, in the scene's units.
  constexpr float kLongestEdge = 8.f;
  const std::filesystem::path scenes = eng::AssetDatabase::DefaultRoot() / "scenes";
  int meshes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scenes)) {
    std::ifstream in(entry.path());
    // The last argument turns exceptions off: malformed text yields a discarded value, which the
    // next line reports with the file's path.
    const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(scene.is_discarded()) << entry.path();
    // Held in a std::function so that the lambda can call itself by name, for template parts and
    // for children.
    std::function<void(const nlohmann::json&, Vec3)> walk = [&](const nlohmann::json& object,
                                                                Vec3 parentScale) {
      Vec3 scale = parentScale;
      if (const auto it = object.find("scale"); it != object.end() && it->size() == 3) {
        // Scales multiply axis by axis down the tree: a parent of (2,1,1) and an own scale of
        // (3,1,10) give (6,1,10). An object without a three-part scale keeps its parent's.
        scale *= Vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
      }
      // Roads, platforms and the ground come into the levels as copies of templates.
      if (const auto it = object.find("template"); it != object.end()) {
        std::ifstream file(eng::AssetDatabase::DefaultRoot() / it->value("asset", ""));
        const nlohmann::json copied = nlohmann::json::parse(file, nullptr, false);
        ASSERT_FALSE(copied.is_discarded()) << it->dump();
        for (const auto& part : copied.value("objects", nlohmann::json::array())) {
          // The template's parts take the scale of the object that places them, as its children
          // do.
          walk(part, scale);
        }
      }
      for (const auto& component : object.value("components", nlohmann::json::array())) {
        // Absent keys fall back to empty objects and then to an empty path, so components without
        // a mesh drop out at the prefix test instead of throwing.
        const nlohmann::json mesh = component.value("fields", nlohmann::json::object())
                                        .value("mesh", nlohmann::json::object());
        const std::string path = mesh.value("asset", "");
        if (path.rfind("generated/", 0) != 0) continue;
        const Mesh* m = Load(path);
        if (!m) continue;
        ++meshes;
        const auto& v = m->vertices();
        const auto& t = m->triangles();
        float longest = 0.f;
        for (size_t i = 0; i < t.size(); i += 3) {
          for (size_t k = 0; k < 3; ++k) {
            // An edge is a difference of positions, so scale is applied but placement is not
            // needed. An edge of length 1 along z at a z scale of 10 measures 10 and breaks the
            // limit. The modulo adds the closing edge from corner 2 to corner 0.
            const Vec3 edge = (v[t[i + k]] - v[t[i + (k + 1) % 3]]) * scale;
            longest = std::max(longest, glm::length(edge));
          }
        }
        EXPECT_LE(longest, kLongestEdge)
            << entry.path().filename() << ": " << object.value("name", "") << " (" << path << ")";
      }
      for (const auto& child : object.value("children", nlohmann::json::array())) {
        walk(child, scale);
      }
    };
    for (const auto& object : scene.value("objects", nlohmann::json::array())) {
      walk(object, Vec3(1.f));
    }
  }
  // Without this, a moved folder content or a renamed path prefix would let the test pass having
  // measured nothing.
  EXPECT_GT(meshes, 0);
}

}  // namespace
