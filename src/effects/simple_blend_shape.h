// Morphs the mesh its object shows towards the shape of another object's mesh with the same
// vertex layout, by a weight: positions o + (t - o) × Weight, normals
// t × Weight + o × (1 - Weight), not renormalised. It works on the mesh instances of both
// objects (MeshFilter::mesh), so shared mesh assets stay unchanged.
//
// Designer fields:
//   isStatic          blend once before the first frame only
//   targetMeshObject  the object whose MeshFilter gives the target shape
//   Weight            0 is the own shape, 1 the target's, meant for 0 to 1; values outside
//                     are not clamped and extrapolate beyond the two shapes
//
// Both shapes are read once, before the first frame; later changes to either mesh are not
// seen. The target must have at least as many vertices and normals as the own mesh, matched by
// index, and the own mesh must have normals: otherwise a warning says so and nothing blends.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/tracked.h"

namespace eng {
class Mesh;
class MeshFilter;
class SceneObject;
}  // namespace eng

class SimpleBlendShape : public eng::Component {
  BR_COMPONENT(SimpleBlendShape)

 public:
  bool isStatic = false;
  eng::Ref<eng::SceneObject> targetMeshObject;
  float Weight = 0.f;

  static void DescribeFields(eng::Fields<SimpleBlendShape>& f) {
    f.Add<&SimpleBlendShape::isStatic>("isStatic")
        .Add<&SimpleBlendShape::targetMeshObject>("targetMeshObject")
        .Add<&SimpleBlendShape::Weight>("Weight");
  }

 protected:
  // Reads both shapes; a static blend happens here, once.
  void OnFirstFrame() override;
  // A blend pass every frame unless isStatic.
  void OnFrame() override;

 private:
  void Blend();

  eng::Ref<eng::MeshFilter> filter_;
  eng::Mesh* deformingMesh = nullptr;  // the filter's instance, fetched again at every pass
  std::vector<eng::Vec3> originalVertices, originalnormals;
  std::vector<eng::Vec3> targetVetricies, targetNormals;
  std::vector<eng::Vec3> displacedVertices, diplacednormals;
  bool ready_ = false;
};
