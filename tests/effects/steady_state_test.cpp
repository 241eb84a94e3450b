// Effects run on every physics step or frame: once set up, a frame of each allocates nothing.
#include <gtest/gtest.h>

#include <vector>

#include "alloc_counter.h"
#include "effects/curve_shape_deformer.h"
#include "effects/effector_val.h"
#include "effects/object_rotate_control.h"
#include "effects/object_scale_effector_deformer.h"
#include "effects/object_transform_effector_deformer.h"
#include "effects/simple_blend_shape.h"
#include "engine/animation.h"
#include "engine/legacy_animation.h"
#include "engine/mesh.h"
#include "engine/world.h"

namespace {

using eng::Vec3;

// Builds each effect over small shared meshes, lets it run ten warm-up frames, then counts heap
// allocations over the next 190 frames, which must come to zero.
TEST(EffectsSteadyState, FramesAllocateNothingOnceSetUp) {
  eng::Mesh shared, target;
  const std::vector<Vec3> vertices{{0, 0, 0}, {1, 1, 0}, {0, 2, 1}};
  const std::vector<uint32_t> triangles{0, 1, 2};
  for (eng::Mesh* m : {&shared, &target}) {
    m->SetVertices(vertices);
    m->SetTriangles(triangles);
    m->RecalculateNormals();
  }
  eng::AnimationClip clip;
  clip.loop = true;
  clip.tracks.push_back(
      {"", {{eng::ClipProperty::EulerY, eng::AnimationCurve::Linear(0.f, 0.f, 1.f, 90.f)}}});

  eng::World world;
  eng::LegacyAnimationSystem legacy;
  eng::SceneObject& effector = world.CreateObject("Effector");
  // Full strength at 0, fading evenly to none at 1.
  effector.AddComponent<EffectorVal>().FallOffCurve = eng::AnimationCurve::Linear(0, 1, 1, 0);
  // The first field gets the scale deformer and the second the transform deformer; both follow the
  // same effector.
  for (int kind = 0; kind < 2; ++kind) {
    eng::SceneObject& field = world.CreateObject("Field");
    for (int i = 0; i < 8; ++i) {
      world.CreateObject("Tile", &field).transform().SetLocalPosition({float(i), 0.f, 0.f});
    }
    if (kind == 0) {
      field.AddComponent<ObjectScaleEffectorDeformer>().Effector = &effector;
    } else {
      field.AddComponent<ObjectTransformEffectorDeformer>().Effector = &effector;
    }
  }
  eng::SceneObject& bent = world.CreateObject("Bent");
  bent.AddComponent<eng::MeshFilter>().SetSharedMesh(&shared);
  bent.AddComponent<CurveShapeDeformer>().RecalculateNormals = true;
  eng::SceneObject& goal = world.CreateObject("Goal");
  goal.AddComponent<eng::MeshFilter>().SetSharedMesh(&target);
  eng::SceneObject& blended = world.CreateObject("Blended");
  blended.AddComponent<eng::MeshFilter>().SetSharedMesh(&shared);
  blended.AddComponent<SimpleBlendShape>().targetMeshObject = &goal;
  eng::SceneObject& prop = world.CreateObject("Prop");
  // Kept inactive until the rotation fields and the clip are filled in, so activation finds them
  // set.
  prop.SetActive(false);
  auto& rotate = prop.AddComponent<ObjectRotateControl>();
  rotate._isLoop = true;
  rotate._rotateValue = {0, 90, 0};
  rotate._rotateSpeed = 1.f;
  prop.AddComponent<eng::Animation>().clip = &clip;
  prop.SetActive(true);

  // Moves the effector through x = 0 to 11 and the weight through 0, 0.25, 0.5, 0.75 and 1, so the
  // inputs keep changing and no effect can pass by idling.
  auto frame = [&](int f) {
    effector.transform().SetPosition({float(f % 12), 0.f, 0.f});
    blended.GetComponent<SimpleBlendShape>()->Weight = float(f % 5) / 4.f;
    world.Frame(1.f / 30.f);
    legacy.Advance(1.f / 30.f);
  };
  for (int f = 0; f < 10; ++f) frame(f);
  // Made after the warm-up, so buffers built on first use stay out of the count.
  const test::AllocationScope heap;
  for (int f = 10; f < 200; ++f) frame(f);
  EXPECT_EQ(heap.Count(), 0);
  // The third vertex starts at y = 2. Without this check, a deformer that did nothing would pass
  // the allocation test too.
  EXPECT_NE(bent.GetComponent<eng::MeshFilter>()->mesh().vertices()[2].y, 2.f) << "it deforms";
}

}  // namespace
