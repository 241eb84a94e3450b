/*
 * Computes each child's shifted target from its rest position, then eases its world position there
 * or back.
 */
#include "effects/object_transform_effector_deformer.h"

#include "engine/transform.h"

void ObjectTransformEffectorDeformer::OnPhysicsStep() {
  eng::Vec3 effector;
  if (!BeginStep(effector)) return;
  const size_t n = childCount();
  const eng::Vec3 offset(TranslateX, TranslateY, TranslateZ);
  for (size_t i = 0; i < n; ++i) {
    const eng::Vec3 rest = restPosition(i);
    // Built on the rest position, so offsets never add up: rest height 3, TranslateY 1 and
    // strength 0.5 give 3.5 on each step.
    displacedObjects[i] = rest + offset * Strength(glm::distance(rest, effector));
  }
  const float k = BlendFactor();
  for (size_t i = 0; i < n; ++i) {
    eng::Transform* t = child(i);
    if (!t) continue;
    const eng::Vec3 rest = restPosition(i);
    const eng::Vec3 goal = Affected(glm::distance(rest, effector)) ? displacedObjects[i] : rest;
    const eng::Vec3 current = t->position();
    t->SetPosition(current + (goal - current) * k);
  }
}
