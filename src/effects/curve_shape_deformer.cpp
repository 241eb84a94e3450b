/*
 * Keeps a copy of the mesh's starting vertices and rewrites the mesh from that copy on each pass.
 * Set-up fills the copy and the height range, then runs the first pass; physics steps repeat it
 * unless the component is static. The pass relies on that set-up and returns early until a filter
 * and a range exist.
 */
#include "effects/curve_shape_deformer.h"

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/scene_object.h"

void CurveShapeDeformer::OnFirstFrame() {
  if (Refinecurve.Keys().empty()) Refinecurve = eng::AnimationCurve::EaseInOut(0.f, 0.f, 1.f, .5f);
  eng::MeshFilter* filter = GetComponent<eng::MeshFilter>();
  filter_.Reset(filter);
  if (!filter) {
    eng::log::Warning(
        "CurveShapeDeformer on '" + sceneObject().name() + "' has no MeshFilter to deform",
        {&sceneObject(), this});
    return;
  }
  deformingMesh = &filter->mesh();
  const std::vector<eng::Vec3>& vertices = deformingMesh->vertices();
  originalVertices.assign(vertices.begin(), vertices.end());
  displacedVertices.assign(vertices.begin(), vertices.end());
  // Both bounds start at 0, so a mesh spanning heights 2 to 4 gets the range 0 to 4, and its
  // lowest vertex reads the curve at 0.5.
  for (const eng::Vec3& v : originalVertices) {
    smallestY = std::min(smallestY, v.y);
    largestY = std::max(largestY, v.y);
  }
  hasRange_ = largestY > smallestY;
  if (!hasRange_) {
    // Every height would normalise to 0 / 0; the designer sees why nothing bends.
    eng::log::Warning("CurveShapeDeformer on '" + sceneObject().name() +
                          "': the mesh has no height range (all vertices at height 0), so it "
                          "is left unchanged",
                      {&sceneObject(), this});
  }
  CurveUP();
}

void CurveShapeDeformer::OnPhysicsStep() {
  if (!isStatic) CurveUP();
}

void CurveShapeDeformer::CurveUP() {
  eng::MeshFilter* filter = filter_.get();
  if (!filter || !hasRange_) return;
  deformingMesh = &filter->mesh();
  const float range = largestY - smallestY;
  const int axis = static_cast<int>(DeformAxis);
  if (axis < 0 || axis > 2) return;  // a scene file can hold any integer here
  for (size_t i = 0; i < originalVertices.size(); ++i) {
    eng::Vec3 v = originalVertices[i];
    // Taken from the starting height before the push, so pushing along Y cannot shift the point
    // where the curve is read.
    const float h = (v.y - smallestY) / range;
    v[axis] += Refinecurve.Evaluate(h) * Multiplier;
    displacedVertices[i] = v;
  }
  deformingMesh->SetVertices(displacedVertices);
  if (RecalculateNormals) deformingMesh->RecalculateNormals();
}
