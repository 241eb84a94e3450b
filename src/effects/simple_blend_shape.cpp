/*
 * Blends the object's own mesh towards a target mesh, vertices and normals alike, by a weight.
 * Set-up gathers the arrays of both meshes and checks their sizes; Blend then mixes them by index
 * and writes the result to the own mesh. A static shape is blended once at the end of set-up, the
 * others on each frame.
 */
#include "effects/simple_blend_shape.h"

#include <string>

#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/scene_object.h"

void SimpleBlendShape::OnFirstFrame() {
  eng::MeshFilter* filter = GetComponent<eng::MeshFilter>();
  eng::SceneObject* target = targetMeshObject.get();
  eng::MeshFilter* targetFilter = target ? target->GetComponent<eng::MeshFilter>() : nullptr;
  const std::string who = "SimpleBlendShape on '" + sceneObject().name() + "'";
  if (!filter || !targetFilter) {
    eng::log::Warning(
        who + (filter ? " has no target object with a MeshFilter" : " has no MeshFilter to blend"),
        {&sceneObject(), this});
    return;
  }
  filter_.Reset(filter);
  deformingMesh = &filter->mesh();
  originalVertices = deformingMesh->vertices();
  originalnormals = deformingMesh->normals();
  const size_t n = originalVertices.size();
  displacedVertices = originalVertices;
  // Sized here because Blend assigns by index and never appends.
  diplacednormals.assign(n, eng::Vec3(0.f));

  // The target is consulted only during set-up; Blend works from the arrays gathered here and does
  // not look at the target object again.
  const eng::Mesh& targetsMesh = targetFilter->mesh();
  targetVetricies = targetsMesh.vertices();
  targetNormals = targetsMesh.normals();

  // Blending reads every array by the own vertex index.
  ready_ = originalnormals.size() >= n && targetVetricies.size() >= n && targetNormals.size() >= n;
  if (!ready_) {
    eng::log::Warning(who + ": the own mesh has " + std::to_string(n) + " vertices and " +
                          std::to_string(originalnormals.size()) + " normals, the target " +
                          std::to_string(targetVetricies.size()) + " vertices and " +
                          std::to_string(targetNormals.size()) +
                          " normals; the target needs at least as many of each, and the own "
                          "mesh a normal per vertex",
                      {&sceneObject(), this});
    return;
  }
  if (isStatic) Blend();
}

void SimpleBlendShape::OnFrame() {
  if (!isStatic) Blend();
}

void SimpleBlendShape::Blend() {
  eng::MeshFilter* filter = filter_.get();
  if (!ready_ || !filter) return;
  deformingMesh = &filter->mesh();
  const float w = Weight;
  for (size_t i = 0; i < displacedVertices.size(); ++i) {
    const eng::Vec3 o = originalVertices[i];
    // Starts from the original vertex, so passes do not build on each other: from 2 towards 6,
    // weight 0.25 gives 3 however often it runs. The weight is not clamped here, so 1.5 would
    // reach 8, beyond the target.
    displacedVertices[i] = o + (targetVetricies[i] - o) * w;
    diplacednormals[i] = targetNormals[i] * w + originalnormals[i] * (1.f - w);
  }
  deformingMesh->SetVertices(displacedVertices);
  deformingMesh->SetNormals(diplacednormals);
}
