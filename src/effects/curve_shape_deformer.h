// Bends or swells the mesh its object shows: every vertex is pushed along one axis by an
// amount read from a curve of the vertex's height. It works on the object's own mesh instance
// (MeshFilter::mesh), so the shared mesh asset and other objects showing it stay unchanged.
//
// Designer fields:
//   DeformAxis          the coordinate that receives the push (X, Y or Z; default Y)
//   Refinecurve         push by normalised height, 0 at the range's bottom and 1 at its top;
//                       left without keys it becomes a smooth rise from 0 to 0.5 (flat keys at
//                       0 and 1)
//   Multiplier          scale of the push (default 1)
//   RecalculateNormals  recompute the normals after each pass
//   isStatic            deform once before the first frame only
//
// Heights are normalised over a range that always includes 0: a mesh lying wholly above 0 is
// measured from 0, not from its lowest vertex. A mesh with no range (every vertex at height 0)
// is left unchanged, with a warning.
//
// The curve, Multiplier and DeformAxis are read at every pass, and each pass starts from the
// vertices as they were at start, so pushes never add up.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/curve.h"
#include "engine/math.h"
#include "engine/tracked.h"

namespace eng {
class Mesh;
class MeshFilter;
}  // namespace eng

class CurveShapeDeformer : public eng::Component {
  BR_COMPONENT(CurveShapeDeformer)

 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };

  Axis DeformAxis = Axis::Y;
  eng::AnimationCurve Refinecurve;
  float Multiplier = 1.f;
  bool RecalculateNormals = false;
  bool isStatic = false;

  static void DescribeFields(eng::Fields<CurveShapeDeformer>& f) {
    f.Add<&CurveShapeDeformer::DeformAxis>("DeformAxis")
        .Add<&CurveShapeDeformer::Refinecurve>("Refinecurve")
        .Add<&CurveShapeDeformer::Multiplier>("Multiplier")
        .Add<&CurveShapeDeformer::RecalculateNormals>("RecalculateNormals")
        .Add<&CurveShapeDeformer::isStatic>("isStatic");
  }

  // One deformation pass, written to the mesh. Runs before the first frame and then every
  // physics step unless isStatic; does nothing before set-up or on a mesh without a range.
  void CurveUP();

  // The height range found at set-up.
  float lowestHeight() const { return smallestY; }
  float highestHeight() const { return largestY; }

 protected:
  // Set-up (default curve, start vertices, height range), then one pass.
  void OnFirstFrame() override;
  void OnPhysicsStep() override;

 private:
  eng::Ref<eng::MeshFilter> filter_;
  eng::Mesh* deformingMesh = nullptr;  // the filter's instance, fetched again at every pass
  std::vector<eng::Vec3> originalVertices;
  std::vector<eng::Vec3> displacedVertices;
  float smallestY = 0.f;
  float largestY = 0.f;
  bool hasRange_ = false;
};
