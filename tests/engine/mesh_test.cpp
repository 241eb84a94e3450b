// Meshes: per-object instances, normals, blend-shape weights, mesh files and code-made meshes
// found by scene files.
#include "engine/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace eng {
namespace {

bool Near(Vec3 a, Vec3 b, float eps = 1e-5f) {
  // The limit is the distance between the points, not a limit for each axis. A NaN component makes
  // the comparison false, so a NaN never passes as near.
  return glm::length(a - b) <= eps;
}

std::string Str(Vec3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

void ExpectVectors(const std::vector<Vec3>& actual, const std::vector<Vec3>& expected,
                   const std::string& what) {
  // A failed ASSERT returns from this helper only, and the calling test runs on. It has to come
  // before the loop, which indexes actual by the size of expected.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(Near(actual[i], expected[i]))
        << what << " [" << i << "]: " << Str(actual[i]) << " instead of " << Str(expected[i]);
  }
}

// A quad in the z = 0 plane, wound clockwise as seen from -z (a camera at the origin's front).
std::unique_ptr<Mesh> Quad() {
  auto m = std::make_unique<Mesh>();
  const std::vector<Vec3> v{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  const std::vector<uint32_t> t{0, 1, 2, 0, 2, 3};
  m->SetVertices(v);
  // The two triangles share the diagonal from vertex 0 to vertex 2. For the first, cross((0,1,0),
  // (1,1,0)) = (0,0,-1), so the normals computed below point towards -z. The triangles must be set
  // before that call.
  m->SetTriangles(t);
  m->RecalculateNormals();
  return m;
}

class MeshTest : public testing::Test {
 public:
  void SetUp() override {
    // The registries are global while the fixture is made anew, so these calls repeat for each
    // test in one run.
    RegisterMeshAssets();
    ComponentRegistry::Global().Add<MeshFilter>();
    ComponentRegistry::Global().Add<SkinnedMeshRenderer>();
    // The test's name keeps the directories of different tests apart. A run with the same seed
    // gets the same path again, which is why leftovers are removed before the directories are
    // made.
    root_ = std::filesystem::temp_directory_path() /
            ("br-mesh-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "meshes");
    assets_ = std::make_unique<AssetDatabase>(root_);
    Services services;
    // The world gets a plain pointer, so the database must outlive it.
    services.assets = assets_.get();
    world_ = std::make_unique<World>(services);
    scene_ = &world_->CreateScene("Main");
    world_->ActivateScene(*scene_);
  }
  void TearDown() override {
    // The world goes first because its services point at the database. The files go last, when
    // neither is left to use them.
    world_.reset();
    assets_.reset();
    std::filesystem::remove_all(root_);
  }

  void Write(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test loads it. The path is relative to root_, and its directory must already exist.
    std::ofstream(root_ / path) << text;
  }
  Mesh* LoadMesh(const std::string& path, std::vector<LoadError>& errors) {
    // The cast yields null both for a failed load and for an asset that is not a Mesh, so callers
    // have one result to check.
    return dynamic_cast<Mesh*>(assets_->Load(path, Mesh::kAssetKind, *world_, errors));
  }

  std::filesystem::path root_;
  std::unique_ptr<AssetDatabase> assets_;
  std::unique_ptr<World> world_;
  // Owned by world_ and dangling once TearDown has reset it.
  Scene* scene_ = nullptr;
};

TEST_F(MeshTest, AnObjectsOwnMeshLeavesTheSharedAssetAndItsOtherUsersUnchanged) {
  Mesh* shared = static_cast<Mesh*>(assets_->Add("generated/quad", Quad()));
  ASSERT_NE(shared, nullptr);
  // A copy, not a reference, so that the later comparison would notice a write made in place to
  // the shared mesh.
  const std::vector<Vec3> before = shared->vertices();
  const uint64_t sharedVersion = shared->version();

  SceneObject& a = scene_->CreateObject("A");
  SceneObject& b = scene_->CreateObject("B");
  MeshFilter& fa = a.AddComponent<MeshFilter>();
  MeshFilter& fb = b.AddComponent<MeshFilter>();
  fa.SetSharedMesh(shared);
  fb.SetSharedMesh(shared);

  // The first call to mesh() makes this object's own instance. SetSharedMesh() alone does not,
  // which is why fb still has none further down.
  Mesh& own = fa.mesh();
  EXPECT_EQ(&fa.mesh(), &own) << "every access returns the same instance";
  EXPECT_NE(&own, shared);
  std::vector<Vec3> raised = own.vertices();
  for (Vec3& v : raised) v.z += 2.f;
  own.SetVertices(raised);
  own.RecalculateNormals();

  ExpectVectors(shared->vertices(), before, "shared vertices");
  EXPECT_EQ(shared->version(), sharedVersion);
  EXPECT_EQ(fa.sharedMesh(), shared);
  EXPECT_EQ(fa.drawnMesh(), &own);
  EXPECT_EQ(fb.drawnMesh(), shared) << "the other object still draws the asset";
  EXPECT_FALSE(fb.hasInstance());
  // The quad lies at z = 0 and each vertex was raised by 2, so the lowest z shows that the bounds
  // followed SetVertices().
  EXPECT_FLOAT_EQ(own.bounds().min.z, 2.f);
  EXPECT_EQ(own.triangles(), shared->triangles());

  // A copy carries the designer field (the shared mesh), not the instance.
  SceneObject& copy = world_->Instantiate(a);
  MeshFilter* fc = copy.GetComponent<MeshFilter>();
  ASSERT_NE(fc, nullptr);
  EXPECT_EQ(fc->sharedMesh(), shared);
  EXPECT_EQ(fc->drawnMesh(), shared);

  // A filter without a shared mesh hands out an empty mesh for code to fill.
  MeshFilter& empty = scene_->CreateObject("Generated").AddComponent<MeshFilter>();
  // This check must come before mesh() is called: that call creates the instance, and from then on
  // drawnMesh() returns it instead of null.
  EXPECT_EQ(empty.drawnMesh(), nullptr);
  EXPECT_EQ(empty.mesh().vertexCount(), 0u);
  EXPECT_EQ(empty.drawnMesh(), &empty.mesh());
}

// A cube with split corners, so that each vertex carries its face's normal. Faces are built
// from axes (u, v) with cross(u, v) = n, which winds them clockwise seen from outside.
void SplitCube(std::vector<Vec3>& vertices, std::vector<uint32_t>& triangles,
               std::vector<Vec3>& normals) {
  // Each row is {n, u, v}. The corners come out at plus or minus 1 on each axis: 24 vertices and
  // 36 indices in all.
  const Vec3 axes[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  for (const auto& f : axes) {
    const Vec3 n = f[0], u = f[1], v = f[2];
    // Swapping u and v in a row would turn the winding round and make the expected normal wrong. A
    // failure here returns early and leaves the lists partly filled.
    ASSERT_TRUE(Near(glm::cross(u, v), n)) << "face axes";
    // Taken before this face's corners are added, so that it is the index of the first of them.
    // The second face has base 4 and gets the triangles 4, 5, 6 and 4, 6, 7.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    // The first triangle's edges from its first corner are 2u and 2u + 2v, whose cross product is
    // 4 * cross(u, v), along n.
    for (Vec3 corner : {n - u - v, n + u - v, n + u + v, n - u + v}) {
      vertices.push_back(corner);
      normals.push_back(n);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) triangles.push_back(base + i);
  }
}

TEST_F(MeshTest, RecalculatedNormalsFaceOutOfClockwiseTrianglesWeightedByArea) {
  struct Case {
    const char* name;
    std::vector<Vec3> vertices;
    std::vector<uint32_t> triangles;
    std::vector<Vec3> normals;
  };
  // At the hinge the unnormalised cross products are (0, 2, 0) for the floor and (0, 0, -1) for
  // the wall. Their sum (0, 2, -1) has length sqrt(5), hence 2 / s5 and -1 / s5. The loose vertex
  // sums to zero and must stay zero, not become NaN.
  const float s5 = std::sqrt(5.f);
  std::vector<Case> cases = {
      {"quad seen from -z",
       {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
       {0, 1, 2, 0, 2, 3},
       {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}},
      // A floor triangle of area 1 (normal +y) and a wall of area 0.5 (normal -z) hinged on the
      // x axis; the hinge vertices lean twice as far towards the floor. The last vertex is on
      // no triangle.
      {"hinge weighted by area, loose vertex",
       {{0, 0, 0}, {0, 0, 2}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}},
       {0, 1, 2, 0, 3, 2},
       {{0, 2 / s5, -1 / s5}, {0, 1, 0}, {0, 2 / s5, -1 / s5}, {0, 0, -1}, {0, 0, 0}}},
  };
  Case cube{"cube with split corners", {}, {}, {}};
  SplitCube(cube.vertices, cube.triangles, cube.normals);
  cases.push_back(cube);

  for (const Case& c : cases) {
    Mesh m;
    m.SetVertices(c.vertices);
    ASSERT_TRUE(m.SetTriangles(c.triangles)) << c.name;
    // Read after SetTriangles(), so that a difference can only come from RecalculateNormals().
    const uint64_t version = m.version();
    m.RecalculateNormals();
    ExpectVectors(m.normals(), c.normals, c.name);
    EXPECT_NE(m.version(), version) << c.name << ": the renderer must see the change";
  }
}

TEST_F(MeshTest, WritesThatDoNotFitTheVerticesAreRefused) {
  ScopedLogCapture logs;
  // Copies the mesh out of the temporary, which is destroyed at the end of this statement.
  Mesh m = *Quad();
  const std::vector<uint32_t> triangles = m.triangles();
  const std::vector<Vec3> normals = m.normals();

  // The mesh has four vertices, so 3 is the last valid index. The calls below offer lists of 3, 5
  // and 3 entries where 4 are needed.
  EXPECT_FALSE(m.SetTriangles(std::vector<uint32_t>{0, 1, 4}));  // past the vertices
  EXPECT_FALSE(m.SetTriangles(std::vector<uint32_t>{0, 1}));     // not a triple
  EXPECT_FALSE(m.SetNormals(std::vector<Vec3>(3, Vec3(0, 1, 0))));
  EXPECT_FALSE(m.SetUV(std::vector<Vec2>(5)));
  EXPECT_FALSE(m.AddBlendShape("Push", std::vector<Vec3>(3)));
  // One error for each of the five refused writes, and the checks after it show that none was
  // applied in part.
  EXPECT_EQ(logs.sink().CountAt(LogLevel::Error), 5);
  EXPECT_EQ(m.triangles(), triangles);
  EXPECT_EQ(m.normals(), normals);
  EXPECT_EQ(m.blendShapeCount(), 0u);

  // The same count keeps the rest; a new count starts a new mesh.
  std::vector<Vec3> moved = m.vertices();
  moved[0] = {-1, -2, -3};
  m.SetVertices(moved);
  EXPECT_EQ(m.triangles(), triangles);
  EXPECT_TRUE(Near(m.bounds().min, {-1, -2, -3}));
  // Going from four vertices to six drops the triangles although their indices would still be in
  // range: the count decides, not the indices.
  m.SetVertices(std::vector<Vec3>(6));
  EXPECT_TRUE(m.triangles().empty());
  EXPECT_TRUE(m.normals().empty());
}

// Two vertices; "Squash" moves them down (and tips the first normal), "Spread" moves them
// apart along x.
std::unique_ptr<Mesh> TwoShapes() {
  auto m = std::make_unique<Mesh>();
  // Vertices come first, since normals and blend-shape deltas are checked against their count.
  m->SetVertices(std::vector<Vec3>{{0, 2, 0}, {1, 2, 0}});
  m->SetNormals(std::vector<Vec3>{{0, 1, 0}, {0, 1, 0}});
  // At full weight the first normal becomes (0, 1, 0) + (1, -1, 0) = (1, 0, 0). The order of the
  // two calls fixes the indices: Squash is 0, Spread is 1.
  m->AddBlendShape("Squash", std::vector<Vec3>{{0, -2, 0}, {0, -1, 0}},
                   std::vector<Vec3>{{1, -1, 0}, {0, 0, 0}});
  // Without normal deltas this shape leaves the normals as they are at any weight.
  m->AddBlendShape("Spread", std::vector<Vec3>{{-4, 0, 0}, {4, 0, 0}});
  return m;
}

TEST_F(MeshTest, BlendShapeWeightsMixTheirDeltasIntoTheDrawnAndBakedMesh) {
  Mesh* mesh = static_cast<Mesh*>(assets_->Add("generated/two-shapes", TwoShapes()));
  SkinnedMeshRenderer& r = scene_->CreateObject("Body").AddComponent<SkinnedMeshRenderer>();
  r.SetSharedMesh(mesh);
  ASSERT_EQ(r.blendShapeCount(), 2);
  EXPECT_EQ(mesh->BlendShapeIndex("Spread"), 1);

  struct Case {
    float set0, set1;    // weights written
    float read0, read1;  // weights read back
    Vec3 v0, v1, n0;
  };
  // Weights are percentages, and the deltas add up. For {100, 50} the first vertex is (0, 2, 0) +
  // 1 * (0, -2, 0) + 0.5 * (-4, 0, 0) = (-2, 0, 0). Normals are mixed the same way and not
  // normalised again, so weight 50 gives (0.5, 0.5, 0). A NaN weight reads back as 0.
  const Case cases[] = {
      {0, 0, 0, 0, {0, 2, 0}, {1, 2, 0}, {0, 1, 0}},
      {50, 0, 50, 0, {0, 1, 0}, {1, 1.5f, 0}, {0.5f, 0.5f, 0}},
      {100, 0, 100, 0, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}},
      {100, 50, 100, 50, {-2, 0, 0}, {3, 1, 0}, {1, 0, 0}},
      {0, 100, 0, 100, {-4, 2, 0}, {5, 2, 0}, {0, 1, 0}},
      {150, -5, 100, 0, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}},  // clamped to 0..100
      {NAN, 0, 0, 0, {0, 2, 0}, {1, 2, 0}, {0, 1, 0}},
  };
  // One target serves all cases, so each bake has to replace what the last one left.
  Mesh baked;
  for (const Case& c : cases) {
    const std::string name = "weights " + std::to_string(c.set0) + ", " + std::to_string(c.set1);
    // The renderer keeps its weights between cases, so both are written each time.
    r.SetBlendShapeWeight(0, c.set0);
    r.SetBlendShapeWeight(1, c.set1);
    EXPECT_FLOAT_EQ(r.GetBlendShapeWeight(0), c.read0) << name;
    EXPECT_FLOAT_EQ(r.GetBlendShapeWeight(1), c.read1) << name;
    ExpectVectors(r.CurrentVertices(), {c.v0, c.v1}, name);
    EXPECT_TRUE(Near(r.CurrentNormals()[0], c.n0)) << name;
    r.BakeMesh(baked);
    ExpectVectors(baked.vertices(), {c.v0, c.v1}, name + " baked");
    // The shapes are already mixed into the baked vertices; keeping them would let them be applied
    // a second time.
    EXPECT_EQ(baked.blendShapeCount(), 0u) << name;
  }
  ExpectVectors(mesh->vertices(), {{0, 2, 0}, {1, 2, 0}}, "the asset itself");

  // A change to the mesh alone shows too: the drawn vertices are not kept stale.
  r.SetBlendShapeWeight(0, 50);
  ExpectVectors(r.CurrentVertices(), {{0, 1, 0}, {1, 1.5f, 0}}, "before the mesh changed");
  // Still two vertices, so the deltas survive. With Squash at 50 the first vertex goes from y = 3
  // to 3 - 1 = 2, the second to 3 - 0.5 = 2.5.
  mesh->SetVertices(std::vector<Vec3>{{0, 3, 0}, {1, 3, 0}});
  ExpectVectors(r.CurrentVertices(), {{0, 2, 0}, {1, 2.5f, 0}}, "after the mesh changed");
}

TEST_F(MeshTest, AnOutOfRangeBlendShapeWarnsOnceAndChangesNothing) {
  ScopedLogCapture logs;
  Mesh* mesh = static_cast<Mesh*>(assets_->Add("generated/two-shapes", TwoShapes()));
  SkinnedMeshRenderer& r = scene_->CreateObject("Body").AddComponent<SkinnedMeshRenderer>();
  r.SetSharedMesh(mesh);
  r.SetBlendShapeWeight(0, 40);
  const std::vector<Vec3> before = r.CurrentVertices();

  // With two shapes, 2 is one past the last index and -1 is below the first. These two writes and
  // the read of 7 share a single warning.
  r.SetBlendShapeWeight(2, 100);
  r.SetBlendShapeWeight(-1, 100);
  EXPECT_EQ(r.GetBlendShapeWeight(7), 0.f);
  EXPECT_EQ(logs.sink().CountAt(LogLevel::Warning), 1);
  EXPECT_FLOAT_EQ(r.GetBlendShapeWeight(0), 40.f);
  ExpectVectors(r.CurrentVertices(), before, "after the bad calls");

  // Each renderer warns for itself; one without a mesh has no shapes at all.
  SkinnedMeshRenderer& bare = scene_->CreateObject("Bare").AddComponent<SkinnedMeshRenderer>();
  bare.SetBlendShapeWeight(0, 100);
  bare.SetBlendShapeWeight(0, 100);
  // The count runs on from above: one warning from r and one from bare, although bare was called
  // twice.
  EXPECT_EQ(logs.sink().CountAt(LogLevel::Warning), 2);
  EXPECT_TRUE(bare.CurrentVertices().empty());
}

TEST_F(MeshTest, MeshFilesLoadAndBadOnesNameTheirField) {
  // The file gives no normals, so the ones checked below must come from its triangles.
  Write("meshes/pimple.json", R"({
    "vertices": [[0, 0, 0], [0, 1, 0], [1, 1, 0], [1, 0, 0]],
    "uv": [[0, 0], [0, 1], [1, 1], [1, 0]],
    "triangles": [0, 1, 2, 0, 2, 3],
    "blendShapes": [{"name": "Push", "deltas": [[0, 0, 1], [0, 0, 1], [0, 0, 1], [0, 0, 1]]}]
  })");
  std::vector<LoadError> errors;
  Mesh* m = LoadMesh("meshes/pimple.json", errors);
  ASSERT_NE(m, nullptr) << FormatErrors(errors);
  EXPECT_EQ(m->path(), "meshes/pimple.json");
  EXPECT_EQ(m->triangles().size(), 6u);
  EXPECT_EQ(m->uv().size(), 4u);
  ExpectVectors(m->normals(), std::vector<Vec3>(4, Vec3(0, 0, -1)), "normals made on load");
  ASSERT_EQ(m->blendShapeCount(), 1u);
  EXPECT_EQ(m->blendShape(0).name, "Push");
  EXPECT_EQ(LoadMesh("meshes/pimple.json", errors), m) << "loaded once";

  struct Case {
    const char* text;
    const char* field;
  };
  // Each text has just one fault, because the loop demands exactly one error. Where a single
  // element is at fault the field carries its index: with one vertex, [0, 0, 1] fails at
  // triangles[2]. A document that is no object has no field to name, so it is empty.
  const Case cases[] = {
      {R"({"triangles": []})", "vertices"},
      {R"({"vertices": [[0, 0]]})", "vertices[0]"},
      {R"({"vertices": [[0, 0, 0]], "colors": []})", "colors"},
      {R"({"vertices": [[0, 0, 0]], "normals": [[0, 1, 0], [0, 1, 0]]})", "normals"},
      {R"({"vertices": [[0, 0, 0]], "triangles": [0, 0]})", "triangles"},
      {R"({"vertices": [[0, 0, 0]], "triangles": [0, 0, 1]})", "triangles[2]"},
      {R"({"vertices": [[0, 0, 0]], "triangles": [0, 0, -1]})", "triangles[2]"},
      {R"({"vertices": [[0, 0, 0]], "blendShapes": [{"deltas": [[0, 0, 0]]}]})", "blendShapes[0]"},
      {R"({"vertices": [[0, 0, 0]], "blendShapes": [{"name": "A", "deltas": []}]})",
       "blendShapes[0].deltas"},
      {R"([1, 2, 3])", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A path of its own for each case, so that no result of an earlier load can answer for it.
    const std::string path = "meshes/bad" + std::to_string(i) + ".json";
    Write(path, cases[i].text);
    // Leaves only this file's errors to be counted below.
    errors.clear();
    EXPECT_EQ(LoadMesh(path, errors), nullptr) << cases[i].text;
    ASSERT_EQ(errors.size(), 1u) << cases[i].text << "\n" << FormatErrors(errors);
    EXPECT_EQ(errors[0].field, cases[i].field) << cases[i].text;
  }
}

TEST_F(MeshTest, SceneFilesNameMeshesMadeInCodeByTheirPath) {
  Mesh* quad = static_cast<Mesh*>(assets_->Add("generated/quad", Quad()));
  {
    ScopedLogCapture logs;
    // The refused mesh does not replace the first one: the scene below still finds quad under this
    // path.
    EXPECT_EQ(assets_->Add("generated/quad", Quad()), nullptr) << "the path is taken";
    EXPECT_EQ(logs.sink().CountAt(LogLevel::Error), 1);
  }
  std::vector<LoadError> errors;
  // No file is written at generated/quad, so the path can only be found among the meshes added by
  // code. The quad has no blend shapes, yet the scene is expected to load with a weight given for
  // one.
  std::unique_ptr<Scene> scene = LoadSceneText(R"({"objects": [{"name": "Pimple",
      "components": [
        {"type": "MeshFilter", "fields": {"mesh": {"asset": "generated/quad"}}},
        {"type": "SkinnedMeshRenderer", "fields": {"mesh": {"asset": "generated/quad"},
                                                   "blendShapeWeights": [30]}}]}]})",
                                               "pimple.json", *world_, *assets_, errors);
  ASSERT_NE(scene, nullptr) << FormatErrors(errors);
  SceneObject& pimple = *scene->roots().front();
  // Comparing pointers shows that both components refer to the added mesh itself and not to
  // copies.
  EXPECT_EQ(pimple.GetComponent<MeshFilter>()->sharedMesh(), quad);
  EXPECT_EQ(pimple.GetComponent<SkinnedMeshRenderer>()->sharedMesh(), quad);
}

}  // namespace
}  // namespace eng
