// The CPU side of the 3D renderer: matrices, view culling, the mesh cache's bookkeeping,
// skinned weight tracking, material and sky reading, particle sprites. No GL context here.
#include "render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "engine/assets.h"
#include "engine/mesh.h"
#include "engine/world.h"

namespace {

using eng::Vec3;
using render::Environment;
using render::GpuMesh;
using render::MeshCache;
using render::MeshKey;
using render::MeshStamp;

// The comparison is strict and a NaN in either vector makes it false, so a broken result cannot
// pass as near.
bool Near(Vec3 a, Vec3 b, float eps = 1e-4f) {
  return glm::length(a - b) < eps;
}

// ---- Object matrices --------------------------------------------------------------------

TEST(SceneRendererMatrices, NormalsStayPerpendicularAndMirrorsAndFlatScalesAreCaught) {
  struct Case {
    const char* name;
    Vec3 scale;
    bool drawable;
    // True for an odd number of negative scale axes. Mirroring reverses the winding of every
    // triangle, while two negative axes cancel out into a half turn and leave it alone.
    bool mirrored;
  };
  const Case cases[] = {
      {"uniform", {2, 2, 2}, true, false},
      {"squashed", {3, 0.5f, 1}, true, false},
      {"mirrored on x", {-1, 1, 1}, true, true},
      {"mirrored twice", {-1, -1, 1}, true, false},
      {"flat (pop-in tween start)", {0, 0, 0}, false, false},
      {"one axis flat", {1, 0, 1}, false, false},
      {"NaN", {std::numeric_limits<float>::quiet_NaN(), 1, 1}, false, false},
  };
  const eng::Quat rot = eng::EulerToQuat({20, 35, 10});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    render::ObjectMatrices m;
    const eng::Mat4 model = eng::TRS({1, 2, 3}, rot, c.scale);
    // The matrices are read only after a true result; the flat and NaN rows stop at the return
    // value.
    ASSERT_EQ(render::MakeObjectMatrices(model, m), c.drawable);
    if (!c.drawable) continue;
    EXPECT_EQ(m.mirrored, c.mirrored);
    // A surface tangent and its normal, both through the model: still perpendicular.
    const Vec3 tangent = glm::mat3(model) * glm::normalize(Vec3(1, 1, 0));
    // The two directions are perpendicular in object space: 1*1 + 1*(-1) = 0. Under the scale (3,
    // 0.5, 1), leaving out rotation and length, the tangent becomes (3, 0.5, 0). A normal sent
    // through the same matrix would be (3, -0.5, 0), with a dot product of 8.75, while dividing by
    // the scale gives (1/3, -2, 0) and 1 - 1 = 0.
    const Vec3 normal = m.normal * glm::normalize(Vec3(1, -1, 0));
    EXPECT_NEAR(glm::dot(tangent, normal), 0.f, 1e-4f);
  }
}

TEST(SceneRendererMatrices, InstanceRowsPlaceLikeTheModelAndCarryTheShapeWeight) {
  render::ObjectMatrices m;
  // Rotation, uneven scale, a mirror and a translation together, so that swapped rows and columns
  // or a normal matrix copied from the model would show in the comparisons below.
  const eng::Mat4 model = eng::TRS({1, -2, 3}, eng::EulerToQuat({20, 35, 10}), {3, 0.5f, -1});
  ASSERT_TRUE(render::MakeObjectMatrices(model, m));
  const render::MeshInstance inst = render::InstanceOf(m, 40.f);
  const eng::Vec4 p(0.3f, -0.7f, 1.1f, 1.f);
  const Vec3 n = glm::normalize(Vec3(1, 2, -0.5f));
  // Each entry of the instance's model is a row of the matrix, with the translation in its w. One
  // dot product with a point whose w is 1 therefore gives one coordinate of the placed point.
  const Vec3 placed(glm::dot(inst.model[0], p), glm::dot(inst.model[1], p),
                    glm::dot(inst.model[2], p));
  EXPECT_TRUE(Near(placed, Vec3(model * p)));
  const Vec3 turned(glm::dot(Vec3(inst.normal[0]), n), glm::dot(Vec3(inst.normal[1]), n),
                    glm::dot(Vec3(inst.normal[2]), n));
  EXPECT_TRUE(Near(turned, m.normal * n));

  struct Case {
    float weight, carried;
  };
  const Case cases[] = {{0, 0},   {40, 0.4f}, {100, 1},
                        {250, 1}, {-5, 0},    {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weight);
    // The shape weight travels in the spare w of the first normal row, turned from 0..100 into
    // 0..1: 40 becomes 0.4. Values outside the range are clamped and NaN becomes 0, so a bad
    // weight leaves the shape off.
    EXPECT_FLOAT_EQ(render::InstanceOf(m, c.weight).normal[0].w, c.carried);
  }
}

TEST(SceneRendererCulling, PixelRadiusShrinksWithDistanceAndIsHugeAroundTheEye) {
  const Vec3 eye(0, 1, 0), forward(0, 0, 1);
  struct Case {
    const char* name;
    Vec3 center;
    float radius, pixels;
  };
  const Case cases[] = {
      {"ahead", {0, 1, 10}, 0.5f, 25.f},
      {"twice as far", {0, 1, 20}, 0.5f, 12.5f},
      {"off to the side: only the depth counts", {6, 1, 10}, 0.5f, 25.f},
      {"behind", {0, 1, -10}, 0.5f, std::numeric_limits<float>::infinity()},
      {"around the eye", {0, 1, 0.2f}, 0.5f, std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The size on screen is radius * 500 / depth, where depth is measured along the forward
    // direction: 0.5 * 500 / 10 = 25, and half that at depth 20. The sphere around the eye has its
    // centre 0.2 ahead, less than its radius of 0.5, so it counts as infinitely large instead of
    // being divided by a small depth.
    EXPECT_FLOAT_EQ(render::PixelRadius(c.center, c.radius, eye, forward, 500.f), c.pixels);
  }
}

// ---- Draw order and batches -------------------------------------------------------------

TEST(SceneRendererBatches, SharedMeshesAndMaterialsDrawTogetherInAnOrderThatStaysCorrect) {
  render::GpuMesh bubble, eye, floor;
  // Both materials hold the same default values, yet the first case expects them in separate
  // batches: materials are told apart by address, not by content.
  const eng::Material mint, pink;
  struct Item {
    render::GpuMesh* mesh;
    const eng::Material* material;
    float depth;
    bool transparent = false;
    bool mirrored = false;
    bool cull = true;
    float reach = 0.f;
  };
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<std::vector<uint32_t>> batches;  // item indices, in draw order
    size_t opaqueBatches;
  };
  // In the first case the eye at depth 1 leads, then the mint bubbles whose nearest is at 2, then
  // the pink one at 3. In the blended case the order by depth is 10, 8, 6, 4; the eye at 8
  // separates the bubble at 10 from the other two, and joining them across it would blend in the
  // wrong order. The floor has the smallest depth, 3, but its reach of 40 sends it behind both
  // toys.
  const Case cases[] = {
      {"one batch per mesh and material, nearest batch first, nearest first inside",
       {{&bubble, &mint, 5},
        {&bubble, &mint, 2},
        {&eye, &mint, 1},
        {&bubble, &pink, 3},
        {&bubble, &mint, 9}},
       {{2}, {1, 0, 4}, {3}},
       3},
      {"a mirrored copy or another face state is its own batch",
       {{&bubble, &mint, 1},
        {&bubble, &mint, 2, false, true},
        {&bubble, &mint, 3, false, false, false}},
       {{0}, {1}, {2}},
       3},
      {"blended ones after the opaque, farthest first, only neighbours together",
       {{&bubble, &mint, 4, true},
        {&eye, &mint, 8, true},
        {&bubble, &mint, 10, true},
        {&bubble, &mint, 6, true},
        {&bubble, &mint, 20}},
       {{4}, {2}, {1}, {3, 0}},
       1},
      {"a floor the eye stands over goes after the toys on it, not before",
       {{&floor, &mint, 3, false, false, true, 40},
        {&bubble, &mint, 12, false, false, true, 0.2f},
        {&eye, &mint, 12.5f, false, false, true, 0.3f}},
       {{1}, {2}, {0}},
       3},
      {"nothing to draw", {}, {}, 0},
  };
  // These vectors are kept from case to case, so the planner has to replace what the previous case
  // left. The empty last case passes only if the old batches are cleared.
  std::vector<render::DrawItem> items;
  std::vector<uint32_t> order;
  std::vector<render::DrawBatch> batches;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    items.clear();
    for (const Item& i : c.items) {
      render::DrawItem& d = items.emplace_back();
      d.mesh = i.mesh;
      d.material = i.material;
      d.depth = i.depth;
      d.surface.transparent = i.transparent;
      d.surface.cull = i.cull;
      d.mirrored = i.mirrored;
      d.reach = i.reach;
    }
    EXPECT_EQ(render::PlanDraws(items, order, batches), c.opaqueBatches);
    std::vector<std::vector<uint32_t>> got;
    for (const render::DrawBatch& b : batches) {
      // A batch is a slice of the order list, not a list of its own: with the order 4, 2, 1, 3, 0,
      // a batch with first 3 and count 2 covers items 3 and 0.
      got.emplace_back(order.begin() + b.first, order.begin() + b.first + b.count);
    }
    EXPECT_EQ(got, c.batches);
  }
  // The same frame again reuses the memory.
  test::AllocationScope scope;
  render::PlanDraws(items, order, batches);
  EXPECT_EQ(scope.Count(), 0);
}

// ---- View culling -----------------------------------------------------------------------

TEST(SceneRendererCulling, SpheresOutsideTheViewAreRejectedAndThoseTouchingItKept) {
  // The camera's own conventions (camera.h): left-handed, looking along +z from the origin.
  const eng::Mat4 vp = glm::perspectiveLH_NO(glm::radians(60.f), 0.5625f, 0.3f, 100.f);
  const render::Frustum f = render::FrustumOf(vp);
  struct Case {
    const char* name;
    Vec3 center;
    float radius;
    bool visible;
  };
  // At depth 10 the view reaches 10 * tan(30°) * 0.5625, about 3.25, to each side. A centre at 3.3
  // is thus just outside, but its radius of 1 reaches back in. Past the far plane at 100, a sphere
  // at 102 with radius 5 starts at 97 and is kept, while one at 120 starts at 115 and is rejected.
  const Case cases[] = {
      {"ahead", {0, 0, 10}, 0.5f, true},
      {"behind", {0, 0, -5}, 1.f, false},
      {"around the eye", {0, 0, 0}, 1.f, true},
      {"far to the right", {20, 0, 10}, 1.f, false},
      {"straddling the right edge", {3.3f, 0, 10}, 1.f, true},
      {"above", {0, 20, 10}, 1.f, false},
      {"past the far plane", {0, 0, 120}, 5.f, false},
      {"across the far plane", {0, 0, 102}, 5.f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render::SphereVisible(f, c.center, c.radius), c.visible) << c.name;
  }
}

TEST(SceneRendererCulling, BoundingSphereFollowsTheModelAndItsLargestScale) {
  eng::Bounds b{{-1, 0, -1}, {1, 2, 1}};
  Vec3 center;
  float radius = 0;
  render::BoundingSphere(b, eng::TRS({5, 0, 0}, eng::kQuatIdentity, {1, 3, 1}), center, radius);
  EXPECT_TRUE(Near(center, {5, 3, 0}));
  // The box is 2 wide on each axis, so its half diagonal is sqrt(12) / 2, about 1.73, and the
  // largest scale, 3, makes that about 5.2. Using the largest scale for all directions makes the
  // sphere bigger than needed but keeps the stretched box inside it under any rotation.
  EXPECT_NEAR(radius, std::sqrt(12.f) * 0.5f * 3.f, 1e-4f);
}

// ---- Mesh cache bookkeeping -------------------------------------------------------------

TEST(SceneRendererMeshCache, UploadsOnceAndAgainOnlyWhenTheStampChanges) {
  MeshCache cache;
  // Only the addresses of these matter. They serve as mesh identities in the keys and as vertex
  // storage in the stamps.
  int meshA = 0, meshB = 0;
  const MeshStamp stamp{3, &meshA, 4, 6};
  struct Step {
    const char* name;
    MeshKey key;
    MeshStamp stamp;
    bool upload;
  };
  // The steps build on each other, since each one is compared with the stamp its key had last. The
  // copy of owner 7 is uploaded although its stamp equals the one just used for owner 0, because
  // it is another key. The last step compares with the fourth, where the count was 4 instead of 5.
  const Step steps[] = {
      {"first draw", {&meshA, 0}, stamp, true},
      {"same again", {&meshA, 0}, stamp, false},
      {"new version", {&meshA, 0}, {4, &meshA, 4, 6}, true},
      {"new vertex storage", {&meshA, 0}, {4, &meshB, 4, 6}, true},
      {"same mesh, another owner's copy", {&meshA, 7}, {4, &meshB, 4, 6}, true},
      {"that copy again", {&meshA, 7}, {4, &meshB, 4, 6}, false},
      {"same version, other sizes (a new mesh at an old address)",
       {&meshA, 0},
       {4, &meshB, 5, 6},
       true},
  };
  uint64_t frame = 1;
  for (const Step& s : steps) {
    bool upload = false;
    GpuMesh& gpu = cache.Use(s.key, s.stamp, frame++, upload);
    EXPECT_EQ(upload, s.upload) << s.name;
    gpu.uploaded = true;  // what Upload does
  }
  // One entry for each of the two owners: a changed stamp refreshes the entry in place and does
  // not add another.
  EXPECT_EQ(cache.size(), 2u);
}

TEST(SceneRendererMeshCache, EntriesNothingDrawsAreDroppedAfterTheIdleFramesAndOthersKept) {
  MeshCache cache;
  int gone = 0, kept = 0;
  bool upload = false;
  cache.Use({&gone, 0}, {}, 1, upload).uploaded = true;
  // The first mesh is used in frame 1 only, the second in each frame up to kMaxIdleFrames + 1. At
  // that frame the first has been idle for exactly kMaxIdleFrames, and one frame later it is over
  // the limit while the second has been idle for just one.
  for (uint64_t frame = 1; frame <= MeshCache::kMaxIdleFrames + 1; ++frame) {
    cache.Use({&kept, 0}, {}, frame, upload).uploaded = true;
  }
  int visits = 0;
  cache.Purge(MeshCache::kMaxIdleFrames + 1, [&](GpuMesh&) { ++visits; });
  EXPECT_EQ(visits, 0) << "idle for exactly the allowed frames: still kept";
  // The callback runs once for each entry being dropped, while its GpuMesh still exists, which is
  // the caller's chance to release what the mesh holds.
  cache.Purge(MeshCache::kMaxIdleFrames + 2, [&](GpuMesh&) { ++visits; });
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(cache.size(), 1u);
  cache.Use({&kept, 0}, {}, MeshCache::kMaxIdleFrames + 2, upload);
  EXPECT_FALSE(upload) << "the drawn one survived the purge";

  // Unlike a purge, this takes no callback: the entries go without anything being released one by
  // one.
  cache.Forget();
  EXPECT_EQ(cache.size(), 0u);
  cache.Use({&kept, 0}, {}, MeshCache::kMaxIdleFrames + 3, upload);
  EXPECT_TRUE(upload) << "a lost context uploads everything again";
}

TEST(SceneRendererMeshCache, SteadyLookupsAllocateNothing) {
  MeshCache cache;
  int meshes[16];
  bool upload = false;
  // The first use of a key creates its entry and may allocate, so the cache is filled before
  // counting starts. The later frames only find existing entries.
  for (int& m : meshes) cache.Use({&m, 0}, {}, 1, upload);
  test::AllocationScope scope;
  for (uint64_t frame = 2; frame < 10; ++frame) {
    for (int& m : meshes) cache.Use({&m, 0}, {}, frame, upload);
  }
  EXPECT_EQ(scope.Count(), 0);
}

TEST(SceneRendererMeshCache, OwnersOfComponentsAreNeverTheSharedOwner) {
  // Owner 0 in a mesh key stands for the shared copy. If the very first component slot also mapped
  // to 0, its own deformed copy and the shared mesh would fight over one cache entry.
  EXPECT_NE(render::OwnerOf(0, 0), 0u);
  EXPECT_NE(render::OwnerOf(1, 2), render::OwnerOf(1, 3)) << "a reused slot is another owner";
  EXPECT_NE(render::OwnerOf(1, 2), render::OwnerOf(2, 2));
}

// ---- Skinned weights --------------------------------------------------------------------

class SceneRendererSkinned : public testing::Test {
 protected:
  void SetUp() override {
    eng::RegisterMeshAssets();
    eng::ComponentRegistry::Global().Add<eng::SkinnedMeshRenderer>();
    world_ = std::make_unique<eng::World>();
    scene_ = &world_->CreateScene("Main");
    world_->ActivateScene(*scene_);
    mesh_.SetVertices(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh_.SetTriangles(std::vector<uint32_t>{0, 2, 1});
    // Each shape needs one delta per vertex, hence three here. With two shapes, the test can
    // change the second weight while the first stays at zero.
    mesh_.AddBlendShape("Push", std::vector<Vec3>{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    mesh_.AddBlendShape("Spread", std::vector<Vec3>{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
  }

  std::unique_ptr<eng::World> world_;
  eng::Scene* scene_ = nullptr;
  eng::Mesh mesh_;
};

TEST_F(SceneRendererSkinned, OnlyAWeightChangeAsksForANewUpload) {
  auto& r = scene_->CreateObject("Pimple").AddComponent<eng::SkinnedMeshRenderer>();
  r.SetSharedMesh(&mesh_);
  GpuMesh gpu;
  // The call both compares and remembers: it stores the renderer's weights in the GpuMesh, so
  // asking twice without a change gives true and then false. A caller that gets true must upload
  // at once, as the next call will not report that change again.
  EXPECT_TRUE(render::WeightsChanged(gpu, r)) << "nothing uploaded yet";
  EXPECT_FALSE(render::WeightsChanged(gpu, r));
  r.SetBlendShapeWeight(1, 40);
  EXPECT_TRUE(render::WeightsChanged(gpu, r));
  EXPECT_FALSE(render::WeightsChanged(gpu, r));
  r.SetBlendShapeWeight(1, 40);
  EXPECT_FALSE(render::WeightsChanged(gpu, r)) << "the same weight again";

  eng::Mesh oneShape;
  oneShape.SetVertices(mesh_.vertices());
  oneShape.AddBlendShape("Push", mesh_.blendShape(0).deltaVertices);
  r.SetSharedMesh(&oneShape);
  EXPECT_TRUE(render::WeightsChanged(gpu, r)) << "the shape count changed";
  // Counting starts only after the GpuMesh has taken in the new number of shapes, so it covers
  // just an ordinary weight change, the kind an animation makes in each frame.
  test::AllocationScope scope;
  r.SetBlendShapeWeight(0, 100);
  EXPECT_TRUE(render::WeightsChanged(gpu, r));
  EXPECT_EQ(scope.Count(), 0);
}

// ---- Materials and skies ----------------------------------------------------------------

TEST(SceneRendererMaterials, SurfacesReadTheirShaderColourAndSwitches) {
  const render::Surface none = render::ReadSurface(nullptr);
  EXPECT_EQ(none.kind, render::ShaderKind::Lit);
  EXPECT_FALSE(none.transparent);
  EXPECT_LT(none.color.r, 1.f) << "no material is grey, not white";

  struct Case {
    const char* shader;
    float alpha;
    float cull;  // < 0: not set
    render::ShaderKind kind;
    bool transparent, culled;
  };
  // An unknown shader name falls back to lit, and a sky material used on an object is drawn unlit.
  // An alpha below 1 is enough to make a surface transparent; no separate switch is set here.
  const Case cases[] = {
      {"lit", 1, -1, render::ShaderKind::Lit, false, true},
      {"unlit", 1, -1, render::ShaderKind::Unlit, false, true},
      {"skybox", 1, -1, render::ShaderKind::Unlit, false, true},
      {"something new", 1, -1, render::ShaderKind::Lit, false, true},
      {"lit", 0.5f, -1, render::ShaderKind::Lit, true, true},
      {"lit", 1, 0, render::ShaderKind::Lit, false, false},
  };
  for (const Case& c : cases) {
    eng::Material m;
    m.shader = c.shader;
    m.color = {0.9f, 0.5f, 0.7f, c.alpha};
    // A negative value leaves the key out, which tests the default of culling back faces. Only a
    // stored 0 turns culling off.
    if (c.cull >= 0) m.floats["_Cull"] = c.cull;
    m.floats["_Specular"] = 7.f;  // clamped
    m.textures["_BaseMap"] = "textures/toy.png";
    const render::Surface s = render::ReadSurface(&m);
    SCOPED_TRACE(c.shader);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.transparent, c.transparent);
    EXPECT_EQ(s.cull, c.culled);
    EXPECT_EQ(s.color, m.color);
    EXPECT_EQ(s.specular, 1.f);
    EXPECT_EQ(s.baseMap, "textures/toy.png");
    EXPECT_TRUE(s.shadowMap.empty());
  }
}

TEST(SceneRendererMaterials, EachSurfaceDrawsWithTheCheapestVariantThatShowsIt) {
  struct Case {
    const char* name;
    render::ShaderKind kind;
    float specular, rim;
    const char* baseMap;
    const char* shadowMap;
    int variant;
  };
  using render::kVariantGlossy, render::kVariantShadowMap, render::kVariantTextured,
      render::kVariantUnlit;
  // Variants are bit flags that can be combined. Specular or rim alone sets the glossy bit, and a
  // shadow map without a base map still sets the textured bit, since the shadow map is read only
  // together with a base. Unlit surfaces drop both gloss and shadow map, so they share fewer
  // programs.
  const Case cases[] = {
      {"glossy toy", render::ShaderKind::Lit, 0.35f, 0.35f, "", "", kVariantGlossy},
      {"matte ground", render::ShaderKind::Lit, 0, 0, "", "", 0},
      {"rim only", render::ShaderKind::Lit, 0, 0.2f, "", "", kVariantGlossy},
      {"textured", render::ShaderKind::Lit, 0, 0, "a.png", "", kVariantTextured},
      {"shadow map alone", render::ShaderKind::Lit, 0, 0, "", "b.png",
       kVariantTextured | kVariantShadowMap},
      {"unlit ignores gloss", render::ShaderKind::Unlit, 1, 1, "", "", kVariantUnlit},
      {"unlit textured, shadow map unused", render::ShaderKind::Unlit, 0, 0, "a.png", "b.png",
       kVariantUnlit | kVariantTextured},
  };
  for (const Case& c : cases) {
    render::Surface s;
    s.kind = c.kind;
    s.specular = c.specular;
    s.rim = c.rim;
    s.baseMap = c.baseMap;
    s.shadowMap = c.shadowMap;
    const int v = render::VariantFor(s);
    EXPECT_EQ(v, c.variant) << c.name;
    EXPECT_TRUE(render::IsVariant(v)) << c.name;
  }
  EXPECT_FALSE(render::IsVariant(kVariantUnlit | kVariantGlossy));
  EXPECT_FALSE(render::IsVariant(kVariantShadowMap)) << "a shadow map is read only with a base";
  EXPECT_FALSE(render::IsVariant(render::kProgramVariants));
}

TEST(SceneRendererSky, EnvironmentDefaultsAndTheFloatsThatOverrideThem) {
  const Environment day = render::ReadEnvironment(nullptr);
  // The sun direction points towards the sun, not along its rays, so a positive y means light from
  // above.
  EXPECT_GT(day.sunDirection.y, 0.5f) << "the plain day is lit from above";

  eng::Material sky;
  sky.shader = "skybox";
  sky.color = {0.2f, 0.4f, 0.8f, 1};
  const Environment plain = render::ReadEnvironment(&sky);
  EXPECT_TRUE(Near(plain.zenith, {0.2f, 0.4f, 0.8f}));
  // Without horizon floats each channel c of the colour becomes (c + 1) / 2: 0.2 gives 0.6, 0.4
  // gives 0.7 and 0.8 gives 0.9.
  EXPECT_TRUE(Near(plain.horizon, {0.6f, 0.7f, 0.9f})) << "halfway to white";

  // Mixes valid values with bad ones: a fog that ends before it starts, stars above 1 and a NaN
  // for the clouds. No sun colour is given, so the intensity of 0.5 scales the default one.
  sky.floats = {{"_HorizonR", 1.f},        {"_HorizonG", 0.5f},  {"_HorizonB", 0.25f},
                {"_SunAzimuth", 180.f},    {"_SunElevation", 0}, {"_SunIntensity", 0.5f},
                {"_FogStart", 50.f},       {"_FogEnd", 10.f},    {"_Stars", 3.f},
                {"_Clouds", std::nanf("")}};
  const Environment set = render::ReadEnvironment(&sky);
  EXPECT_TRUE(Near(set.horizon, {1.f, 0.5f, 0.25f}));
  EXPECT_TRUE(Near(set.sunDirection, {0, 0, -1})) << "azimuth 180 lights the faces looking -z";
  EXPECT_TRUE(Near(set.sunColor, Environment{}.sunColor * 0.5f));
  EXPECT_GT(set.fogEnd, set.fogStart) << "a fog ending before its start is moved past it";
  EXPECT_EQ(set.stars, 1.f);
  EXPECT_EQ(set.clouds, 0.f) << "NaN keeps the default";
}

TEST(SceneRendererSky, SpritesFollowStarsCloudsAndTheSunAndRepeatExactly) {
  const auto count = [](const Environment& env) {
    std::vector<render::SkySprite> sprites;
    render::BuildSkySprites(env, sprites);
    return sprites.size();
  };
  Environment clear;
  clear.sunDirection = {0, 0.5f, 0.866f};
  const size_t sunOnly = count(clear);
  EXPECT_EQ(sunOnly, 2u) << "glow and disc";

  Environment night = clear;
  night.sunDisc = 0;
  night.stars = 1;
  Environment fewStars = night;
  fewStars.stars = 0.25f;
  EXPECT_GT(count(night), count(fewStars));
  EXPECT_GT(count(fewStars), 0u);

  Environment set = clear;
  set.sunDirection = {0, -0.3f, 0.95f};
  // Only the sun's direction differs from the clear sky above, so zero sprites means that the glow
  // goes together with the disc.
  EXPECT_EQ(count(set), 0u) << "a sun under the horizon shows no disc";

  Environment overcast = clear;
  overcast.clouds = 0.85f;
  std::vector<render::SkySprite> a, b;
  render::BuildSkySprites(overcast, a);
  // Built twice from the same environment and compared exactly. Any scatter in the placement must
  // therefore depend on the environment alone, or stars and clouds would jump whenever the sky is
  // rebuilt.
  render::BuildSkySprites(overcast, b);
  ASSERT_GT(a.size(), sunOnly + 40);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].direction, b[i].direction) << i;
    EXPECT_EQ(a[i].color, b[i].color) << i;
  }
  for (const render::SkySprite& s : a) {
    EXPECT_NEAR(glm::length(s.direction), 1.f, 1e-3f);
    // The small negative limit leaves room for rounding in sprites that sit right on the horizon.
    EXPECT_GT(s.direction.y, -0.01f) << "nothing below the horizon";
  }
}

// The sky's sprites go out as one plain draw: each sprite becomes a quad of its own four
// corners, carrying its data, and as many sprites as 16-bit indices reach are kept.
TEST(SceneRendererSky, SpriteQuadsKeepEverySpriteAndStayWithinShortIndices) {
  Environment night;
  night.sunDisc = 0;
  night.stars = 1;
  night.clouds = 1;
  std::vector<render::SkySprite> sprites;
  render::BuildSkySprites(night, sprites);
  ASSERT_GT(sprites.size(), 400u);

  std::vector<render::SkySpriteVertex> vertices;
  std::vector<uint16_t> indices;
  render::BuildSkySpriteQuads(sprites, vertices, indices);
  ASSERT_EQ(vertices.size(), sprites.size() * 4);
  ASSERT_EQ(indices.size(), sprites.size() * 6);
  // Sprite q owns vertices 4q to 4q + 3 and indices 6q to 6q + 5; sprite 2, for example, has
  // vertices 8 to 11 and indices 12 to 17.
  for (size_t q = 0; q < sprites.size(); ++q) {
    std::set<std::pair<float, float>> corners;
    for (size_t k = 0; k < 4; ++k) {
      const render::SkySpriteVertex& v = vertices[q * 4 + k];
      corners.insert({v.corner[0], v.corner[1]});
      EXPECT_EQ(v.sprite.direction, sprites[q].direction) << q;
      EXPECT_EQ(v.sprite.radius, sprites[q].radius) << q;
      EXPECT_EQ(v.sprite.color, sprites[q].color) << q;
    }
    EXPECT_EQ(corners.size(), 4u) << "sprite " << q << " covers its whole square";
    // Six indices make two triangles that share two corners, so the set shrinks to four values. A
    // missing corner or one borrowed from a neighbour would change it.
    std::set<uint16_t> used(indices.begin() + static_cast<std::ptrdiff_t>(q * 6),
                            indices.begin() + static_cast<std::ptrdiff_t>(q * 6 + 6));
    EXPECT_EQ(used, (std::set<uint16_t>{
                        static_cast<uint16_t>(q * 4), static_cast<uint16_t>(q * 4 + 1),
                        static_cast<uint16_t>(q * 4 + 2), static_cast<uint16_t>(q * 4 + 3)}))
        << "sprite " << q << " is drawn from its own corners only";
  }

  // More sprites than 16-bit indices can reach: the rest are left out, none wraps round.
  const std::vector<render::SkySprite> many(20000, sprites[0]);
  // 65536 vertices are enough for 16384 of the 20000 sprites, which take 98304 indices. The last
  // sprite kept ends at 16383 * 4 + 3 = 65535, the highest value a 16-bit index can hold.
  render::BuildSkySpriteQuads(many, vertices, indices);
  EXPECT_EQ(vertices.size(), 65536u);
  EXPECT_EQ(indices.size(), 65536u / 4 * 6);
  EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 65535);

  render::BuildSkySpriteQuads({}, vertices, indices);
  EXPECT_TRUE(vertices.empty() && indices.empty()) << "no sprites, nothing left over";
}

// Every float a shipped material names must be one its shader reads: a misspelt name
// would be ignored without a word.
TEST(SceneRendererSky, ShippedMaterialsNameOnlyFloatsTheirShaderReads) {
  // These two lists are kept by hand. A float newly read from a sky or surface material has to be
  // added here too, or the first shipped material that sets it fails this test.
  const std::set<std::string> skyFloats = {
      "_HorizonR", "_HorizonG", "_HorizonB",     "_SunAzimuth", "_SunElevation", "_SunR",
      "_SunG",     "_SunB",     "_SunIntensity", "_SunDisc",    "_Ambient",      "_Stars",
      "_Clouds",   "_FogStart", "_FogEnd",       "_FogStrength"};
  const std::set<std::string> surfaceFloats = {"_Specular", "_Smoothness", "_Rim",
                                               "_Emission", "_Cull",       "_SkyTint"};
  eng::AssetDatabase assets(eng::AssetDatabase::DefaultRoot());
  std::vector<Environment> skies;
  // The directory is walked in no defined order, so the two sky numbers in the failure message
  // below can mean different files on another machine.
  for (const auto& entry : std::filesystem::directory_iterator(assets.root() / "materials")) {
    const std::string path = "materials/" + entry.path().filename().string();
    std::vector<eng::LoadError> errors;
    const eng::Material* m = assets.LoadMaterial(path, errors);
    ASSERT_NE(m, nullptr) << path;
    const bool isSky = m->shader == "skybox";
    for (const auto& [name, value] : m->floats) {
      EXPECT_TRUE((isSky ? skyFloats : surfaceFloats).count(name)) << path << ": " << name;
    }
    if (isSky) {
      EXPECT_TRUE(m->textures.empty()) << path << ": skies are drawn without textures";
      skies.push_back(render::ReadEnvironment(m));
    }
  }
  // With fewer than two skies the pair loop below would compare nothing and pass, so a minimum
  // number is required first.
  ASSERT_GE(skies.size(), 5u);
  for (size_t i = 0; i < skies.size(); ++i) {
    for (size_t j = i + 1; j < skies.size(); ++j) {
      // Two skies count as alike only if zenith and horizon are both within 0.05; sharing just one
      // of the colours is allowed.
      EXPECT_FALSE(Near(skies[i].zenith, skies[j].zenith, 0.05f) &&
                   Near(skies[i].horizon, skies[j].horizon, 0.05f))
          << "two skies look the same: " << i << ", " << j;
    }
  }
}

// ---- Particles --------------------------------------------------------------------------

TEST(SceneRendererParticles, SpritesFadeAtTheEndOfLifeAndTakeTheMaterialTint) {
  struct Case {
    const char* name;
    float age, lifetime, size, alpha;
    bool shown;
    float expectAlpha;
  };
  // The expected alpha is the particle's alpha times the tint's 0.5 times the fade. A young
  // particle is not faded, giving 0.5; at 85 % of its life the fade is one half, giving 0.25.
  // Reaching the lifetime exactly already hides it, and a lifetime of 0 must not lead to a
  // division by zero.
  const Case cases[] = {
      {"young", 0.1f, 1.f, 0.2f, 1.f, true, 0.5f},
      {"fading", 0.85f, 1.f, 0.2f, 1.f, true, 0.25f},
      {"at its end", 1.f, 1.f, 0.2f, 1.f, false, 0},
      {"no lifetime", 0.f, 0.f, 0.2f, 1.f, false, 0},
      {"zero size", 0.1f, 1.f, 0.f, 1.f, false, 0},
      {"transparent colour", 0.1f, 1.f, 0.2f, 0.f, false, 0},
  };
  const eng::Color tint{0.5f, 1.f, 1.f, 0.5f};
  std::vector<render::ParticleInstance> out;
  for (const Case& c : cases) {
    eng::Particle p;
    p.age = c.age;
    p.lifetime = c.lifetime;
    p.size = c.size;
    p.color = {1.f, 0.8f, 0.6f, c.alpha};
    // Particles are appended, so without clearing, the results of earlier cases would still be
    // counted.
    out.clear();
    render::AppendParticles(std::span<const eng::Particle>(&p, 1), tint, out);
    ASSERT_EQ(out.size(), c.shown ? 1u : 0u) << c.name;
    if (!c.shown) continue;
    EXPECT_NEAR(out[0].color.a, c.expectAlpha, 1e-4f) << c.name;
    EXPECT_NEAR(out[0].color.r, 0.5f, 1e-4f) << c.name;
    // A sprite may be drawn smaller than its particle as it ages, but not larger.
    EXPECT_LE(out[0].size, c.size) << c.name;
  }
}

TEST(SceneRendererParticles, SortedFarthestFirstWithoutAllocating) {
  std::vector<render::ParticleInstance> sprites(4);
  const float depths[] = {2.f, 9.f, -1.f, 5.f};
  // The sideways shift of 0.3 per sprite must not matter, as the order follows the depth along the
  // view direction. The sprite at -1 lies behind the eye and comes last.
  for (size_t i = 0; i < 4; ++i) sprites[i].position = {0.3f * i, 0, depths[i]};
  test::AllocationScope scope;
  // The sort has to work in place: one that takes a temporary buffer, as std::stable_sort may,
  // would fail the allocation count.
  render::SortBackToFront(sprites, {0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(scope.Count(), 0);
  EXPECT_EQ(sprites[0].position.z, 9.f);
  EXPECT_EQ(sprites[1].position.z, 5.f);
  EXPECT_EQ(sprites[2].position.z, 2.f);
  EXPECT_EQ(sprites[3].position.z, -1.f);
}

}  // namespace
