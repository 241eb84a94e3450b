/*
 * Loads each generated mesh through an asset database rooted at a folder the tests never create,
 * then checks the geometry in two stages. The first test proves that the arrays match in length,
 * that indices stay in range and that each triangle's winding agrees with its corner normals. That
 * agreement alone cannot tell outward from inward, so the second test compares the faces of four
 * convex shapes with their centre. Both go through the fixture's loader, which reports a failed
 * load and returns null so that the loop moves on to the next path.
 */
#include "render/procedural_meshes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets.h"
#include "engine/mesh.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace {

using eng::Mesh;
using eng::Vec3;

class ProceduralMeshesTest : public testing::Test {
 protected:
  void SetUp() override {
    eng::RegisterMeshAssets();
    render::RegisterProceduralMeshes();
    // No files at all: every generated mesh must load without the assets folder.
    assets_ = std::make_unique<eng::AssetDatabase>(std::filesystem::temp_directory_path() /
                                                   "br-procedural-meshes-none");
    eng::Services services;
    services.assets = assets_.get();
    world_ = std::make_unique<eng::World>(services);
  }

  const Mesh* Load(const std::string& path) {
    std::vector<eng::LoadError> errors;
    const Mesh* mesh = dynamic_cast<Mesh*>(assets_->Load(path, Mesh::kAssetKind, *world_, errors));
    EXPECT_TRUE(mesh) << path << "\n" << eng::FormatErrors(errors);
    return mesh;
  }

  // Declared before the world, which is handed a raw pointer to it: members are destroyed in
  // reverse order, so the world goes first.
  std::unique_ptr<eng::AssetDatabase> assets_;
  std::unique_ptr<eng::World> world_;
};

// Takes the index of a triangle's first corner, not the triangle's number. The result is not
// normalised; its length is twice the area, so a collapsed triangle gives zero. Corners (0,0,0),
// (0,1,0), (1,0,0) run clockwise for an eye looking along +z and give (0,0,-1), towards that eye.
Vec3 FaceNormal(const Mesh& m, size_t t) {
  const auto& v = m.vertices();
  const auto& i = m.triangles();
  return glm::cross(v[i[t + 1]] - v[i[t]], v[i[t + 2]] - v[i[t]]);
}

TEST_F(ProceduralMeshesTest, EveryMeshLoadsWithConsistentArraysAndFacesWoundOutward) {
  for (const char* path : render::ProceduralMeshPaths()) {
    SCOPED_TRACE(path);
    const Mesh* m = Load(path);
    if (!m) continue;
    const size_t n = m->vertexCount();
    ASSERT_GT(n, 0u);
    EXPECT_EQ(m->normals().size(), n);
    EXPECT_EQ(m->uv().size(), n);
    ASSERT_FALSE(m->triangles().empty());
    ASSERT_EQ(m->triangles().size() % 3, 0u);
    // Asserted rather than expected, because the face loop below uses these indices unchecked.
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
      if (glm::length(face) < 1e-9f) {
        ++degenerate;
        continue;
      }
      const auto& nr = m->normals();
      const auto& i = m->triangles();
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

}  // namespace
