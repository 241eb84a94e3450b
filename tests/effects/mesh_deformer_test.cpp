// Curve and blend-shape deformers on tiny meshes: the default curve, the height range that
// always includes 0, axes and multipliers, a mesh with no height range, blend weights, static
// deformers that deform once, and shared meshes left alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/curve_shape_deformer.h"
#include "effects/simple_blend_shape.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/world.h"

namespace {

using eng::Vec3;
using Axis = CurveShapeDeformer::Axis;

// A size mismatch stops only this helper, so no index runs past the shorter vector, while the
// calling test carries on with its next check. The index in brackets in a failure is the vertex
// that differs.
void ExpectVectors(const std::vector<Vec3>& actual, const std::vector<Vec3>& expected,
                   const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << what << " [" << i << "]";
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << what << " [" << i << "]";
    EXPECT_NEAR(actual[i].z, expected[i].z, 1e-5f) << what << " [" << i << "]";
  }
}

// Meshes outlive the world that shows them, as assets do.
class MeshDeformerTest : public testing::Test {
 protected:
  // The fixture owns each mesh through a unique_ptr, so the returned reference stays good when a
  // later call makes the vector grow. Leaving out the normals gives the mesh an empty list of
  // them.
  eng::Mesh& MakeMesh(const std::vector<Vec3>& vertices, const std::vector<Vec3>& normals = {}) {
    meshes_.push_back(std::make_unique<eng::Mesh>());
    eng::Mesh& m = *meshes_.back();
    m.SetVertices(vertices);
    m.SetNormals(normals);
    return m;
  }
  // Gives the mesh a scene object of its own. Tests add the deformer to filter.sceneObject()
  // afterwards, so the deformer and the filter sit on the same object.
  eng::MeshFilter& Show(eng::Mesh& mesh, const char* name = "Shape") {
    auto& filter = world_.CreateObject(name).AddComponent<eng::MeshFilter>();
    filter.SetSharedMesh(&mesh);
    return filter;
  }
  // Vertices (i, height_i, 0).
  static std::vector<Vec3> Column(const std::vector<float>& heights) {
    // Heights {-1, 0, 1} become (0, -1, 0), (1, 0, 0) and (2, 1, 0). The differing x values keep
    // the vertices apart without touching the height that the curve reads.
    std::vector<Vec3> v;
    for (size_t i = 0; i < heights.size(); ++i) v.push_back({float(i), heights[i], 0.f});
    return v;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_.Frame(eng::World::kFixedDeltaTime);
  }

  // Declared before world_, so destroyed after it: members go in reverse order. Swapping the two
  // would free the meshes while filters in the world still point at them.
  std::vector<std::unique_ptr<eng::Mesh>> meshes_;
  eng::World world_;
};

// A vertex's height is placed within the mesh's range, widened to include 0, and the curve's value
// there times the multiplier is added along the axis. Heights 1 and 2 give the range 0 to 2, so 1
// lies halfway and moves by 0.25, while 2 is the top and moves by 0.5. With multiplier 2 on the x
// axis the top moves by 0.5 x 2 = 1.
TEST_F(MeshDeformerTest, CurveDeformerPushesEachVertexByTheCurveOfItsHeight) {
  struct Case {
    const char* name;
    std::vector<float> heights;
    Axis axis;
    float multiplier;
    std::vector<Vec3> offsets;  // expected, per vertex
  };
  // The default curve rises smoothly from 0 to 0.5: 0.25 halfway.
  const Case cases[] = {
      {"default curve: top +0.5, bottom unmoved",
       {-1.f, 0.f, 1.f},
       Axis::Y,
       1.f,
       {{0, 0, 0}, {0, 0.25f, 0}, {0, 0.5f, 0}}},
      {"range of a mesh above 0 starts at 0",
       {1.f, 2.f},
       Axis::Y,
       1.f,
       {{0, 0.25f, 0}, {0, 0.5f, 0}}},
      {"range of a mesh below 0 ends at 0", {-2.f, -1.f}, Axis::Y, 1.f, {{0, 0, 0}, {0, 0.25f, 0}}},
      {"x axis, multiplier 2", {0.f, 2.f}, Axis::X, 2.f, {{0, 0, 0}, {1, 0, 0}}},
      {"z axis, negative multiplier", {0.f, 4.f}, Axis::Z, -1.f, {{0, 0, 0}, {0, 0, -0.5f}}},
  };
  for (const Case& c : cases) {
    const std::vector<Vec3> start = Column(c.heights);
    eng::MeshFilter& filter = Show(MakeMesh(start));
    auto& deformer = filter.sceneObject().AddComponent<CurveShapeDeformer>();
    deformer.DeformAxis = c.axis;
    deformer.Multiplier = c.multiplier;
    // With offsets that added up, three frames would lift the first case's top from 1 to 2.5; it
    // has to stand at 1.5.
    Frames(3);  // passes never add up
    std::vector<Vec3> expected = start;
    for (size_t i = 0; i < expected.size(); ++i) expected[i] += c.offsets[i];
    ExpectVectors(filter.mesh().vertices(), expected, c.name);
    // The deformed vertices belong to the filter's own copy. Other objects may show the same
    // shared mesh, so it must still hold the starting shape.
    ExpectVectors(filter.sharedMesh()->vertices(), start, std::string(c.name) + ", shared mesh");
  }
}

// All three heights are 0, so even the range widened to include 0 is empty and there is nothing to
// divide by. A flat mesh at height 1 would be different: its range would run from 0 to 1.
TEST_F(MeshDeformerTest, CurveDeformerLeavesAMeshWithNoHeightRangeUnchangedAndWarns) {
  eng::ScopedLogCapture log;
  const std::vector<Vec3> flat{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  eng::MeshFilter& filter = Show(MakeMesh(flat), "Flat");
  filter.sceneObject().AddComponent<CurveShapeDeformer>();
  Frames(3);
  ExpectVectors(filter.mesh().vertices(), flat, "flat mesh");
  // Three frames give one warning, not one per frame. The assertion also stops the test before
  // front() is called on an empty list.
  ASSERT_EQ(log.sink().CountAt(eng::LogLevel::Warning), 1);
  EXPECT_NE(log.Lines().front().message.find("no height range"), std::string::npos)
      << log.Lines().front().message;
}

// Each result is own + weight x (target - own), and the weight is not held to the range 0 to 1. At
// weight 2 the first vertex goes to height 0 + 2 x 2 = 4, and its normal to (0, 1, 0) + 2 x (1,
// -1, 0) = (2, -1, 0).
TEST_F(MeshDeformerTest, BlendShapeWeightMixesPositionsAndNormals) {
  struct Case {
    float weight;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
  };
  // Own shape: flat, facing up. Target: raised, facing x and z.
  const std::vector<Vec3> own{{0, 0, 0}, {1, 0, 0}};
  const std::vector<Vec3> ownNormals{{0, 1, 0}, {0, 1, 0}};
  const std::vector<Vec3> target{{0, 2, 0}, {1, 4, 0}};
  const std::vector<Vec3> targetNormals{{1, 0, 0}, {0, 0, 1}};
  const Case cases[] = {
      {0.f, own, ownNormals},
      {1.f, target, targetNormals},
      // Halfway normals keep their length of about 0.7: they are not renormalised.
      {0.5f, {{0, 1, 0}, {1, 2, 0}}, {{0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}}},
      {2.f, {{0, 4, 0}, {1, 8, 0}}, {{2, -1, 0}, {0, -1, 2}}},
  };
  for (const Case& c : cases) {
    eng::MeshFilter& filter = Show(MakeMesh(own, ownNormals));
    eng::MeshFilter& shape = Show(MakeMesh(target, targetNormals), "Target");
    auto& blend = filter.sceneObject().AddComponent<SimpleBlendShape>();
    // The target is named by its scene object, not by its mesh, so the target shape needs a
    // MeshFilter of its own.
    blend.targetMeshObject = &shape.sceneObject();
    blend.Weight = c.weight;
    Frames(1);
    const std::string what = "weight " + std::to_string(c.weight);
    ExpectVectors(filter.mesh().vertices(), c.vertices, what + ", vertices");
    ExpectVectors(filter.mesh().normals(), c.normals, what + ", normals");
    ExpectVectors(filter.sharedMesh()->vertices(), own, what + ", shared mesh");
  }
}

// Both deformers must do their work on the first frame, static or not; only the later changes tell
// the two modes apart. Running, the bent top becomes 2 + 3 x 0.5 = 3.5 and the blended vertex
// returns to 0. Static, they stay at 2.5 and 4.
TEST_F(MeshDeformerTest, StaticDeformersDeformOnceAndIgnoreLaterChanges) {
  struct Case {
    bool isStatic;
    float curveTop;  // top vertex height after the change
    float blendTop;  // blended vertex height after the change
  };
  // Before the change: multiplier 1 (top 2 + 0.5) and weight 1 (target height 4).
  const Case cases[] = {{true, 2.5f, 4.f}, {false, 3.5f, 0.f}};
  for (const Case& c : cases) {
    eng::MeshFilter& bent = Show(MakeMesh(Column({0.f, 2.f})), "Bent");
    auto& curve = bent.sceneObject().AddComponent<CurveShapeDeformer>();
    // Set before the first frame, because that is when a static deformer makes its single pass.
    curve.isStatic = c.isStatic;

    eng::MeshFilter& blended = Show(MakeMesh({{0, 0, 0}}, {{0, 1, 0}}), "Blended");
    eng::MeshFilter& target = Show(MakeMesh({{0, 4, 0}}, {{0, 1, 0}}), "Target");
    auto& blend = blended.sceneObject().AddComponent<SimpleBlendShape>();
    blend.isStatic = c.isStatic;
    blend.targetMeshObject = &target.sceneObject();
    blend.Weight = 1.f;

    Frames(1);
    const std::string what = c.isStatic ? "static" : "running";
    EXPECT_NEAR(bent.mesh().vertices()[1].y, 2.5f, 1e-5f) << what;
    EXPECT_NEAR(blended.mesh().vertices()[0].y, 4.f, 1e-5f) << what;
    curve.Multiplier = 3.f;
    blend.Weight = 0.f;
    Frames(2);
    EXPECT_NEAR(bent.mesh().vertices()[1].y, c.curveTop, 1e-5f) << what;
    EXPECT_NEAR(blended.mesh().vertices()[0].y, c.blendTop, 1e-5f) << what;
  }
}

// The target has one vertex for the mesh's two, so they cannot be paired. Weight 1 would show a
// partial blend at once, with the first vertex at height 2. Two frames still give a single
// warning.
TEST_F(MeshDeformerTest, BlendShapeWithASmallerTargetWarnsAndLeavesTheMesh) {
  eng::ScopedLogCapture log;
  const std::vector<Vec3> own{{0, 0, 0}, {1, 0, 0}};
  eng::MeshFilter& filter = Show(MakeMesh(own, {{0, 1, 0}, {0, 1, 0}}));
  eng::MeshFilter& target = Show(MakeMesh({{0, 2, 0}}, {{1, 0, 0}}), "Target");
  auto& blend = filter.sceneObject().AddComponent<SimpleBlendShape>();
  blend.targetMeshObject = &target.sceneObject();
  blend.Weight = 1.f;
  Frames(2);
  ExpectVectors(filter.mesh().vertices(), own, "own mesh");
  EXPECT_EQ(log.sink().CountAt(eng::LogLevel::Warning), 1);
}

}  // namespace
