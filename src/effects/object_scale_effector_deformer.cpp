/*
 * Adds rest scales to the shared child tables and eases local scales on each physics step. One
 * pass computes the targets and a second moves the children, both measuring from rest positions.
 */
#include "effects/object_scale_effector_deformer.h"

#include "engine/buffer_shelf.h"
#include "engine/transform.h"

ObjectScaleEffectorDeformer::ObjectScaleEffectorDeformer() {
  for (std::vector<float>* v : {&oriScaleX, &oriScaleY, &oriScaleZ}) {
    eng::BufferShelf<float>::Take(*v);
  }
}

ObjectScaleEffectorDeformer::~ObjectScaleEffectorDeformer() {
  for (std::vector<float>* v : {&oriScaleX, &oriScaleY, &oriScaleZ}) {
    eng::BufferShelf<float>::Give(*v);
  }
}

void ObjectScaleEffectorDeformer::OnFirstFrame() {
  // The base must run first: it collects the children, and until then childCount is 0.
  EffectorDeformer::OnFirstFrame();
  const size_t n = childCount();
  for (std::vector<float>* v : {&oriScaleX, &oriScaleY, &oriScaleZ}) {
    eng::BufferShelf<float>::TakeAtLeast(*v, n);
  }
  oriScaleX.resize(n);
  oriScaleY.resize(n);
  oriScaleZ.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const eng::Vec3 s = child(i)->localScale();
    oriScaleX[i] = s.x;
    oriScaleY[i] = s.y;
    oriScaleZ[i] = s.z;
  }
}

void ObjectScaleEffectorDeformer::OnPhysicsStep() {
  eng::Vec3 effector;
  if (!BeginStep(effector)) return;
  const size_t n = childCount();
  const eng::Vec3 change(ScaleX, ScaleY, ScaleZ);
  for (size_t i = 0; i < n; ++i) {
    const float c = Strength(glm::distance(restPosition(i), effector));
    const eng::Vec3 rest = restScale(i);
    // With rest 2, change 1 and strength 0.5, the multiplier gives 2 × 1 × 0.5 = 1, while the
    // additive form gives 2 + 0.5 = 2.5.
    displacedObjects[i] = UseAsMultiplier ? rest * change * c : rest + change * c;
  }
  const float k = BlendFactor();
  for (size_t i = 0; i < n; ++i) {
    eng::Transform* t = child(i);
    if (!t) continue;
    const float d = glm::distance(restPosition(i), effector);
    const eng::Vec3 goal = Affected(d) ? displacedObjects[i] : restScale(i);
    const eng::Vec3 current = t->localScale();
    // Moves a share of what remains: from 1 towards 2 with k 0.2, the scale becomes 1.2, then
    // 1.36, slowing as it nears the goal.
    t->SetLocalScale(current + (goal - current) * k);
  }
}
