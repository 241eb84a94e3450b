// What the two effector deformers share (ObjectScaleEffectorDeformer deforms scale,
// ObjectTransformEffectorDeformer position): the effector they follow, the children they
// collect once, and the per-step rules of reach and easing. Not a component of its own.
//
// Before the first frame the direct children of the deformer's transform are collected in
// child order, with their world positions as rest positions; children added later are
// ignored, and the tables keep their size for the component's lifetime. Without an
// `Effector` a warning asks the designer to assign one and the children stay untouched; so do
// they when the effector carries no EffectorVal.
//
// Every physics step (in the deformers):
//   1. BeginStep copies the effector's values into this deformer.
//   2. Target pass: every child's target from its rest values and the curve read at
//      d / EffectorDistance, d being the distance from the child's rest position (never its
//      current one, so a moved child keeps its point of measurement) to the effector.
//   3. Apply pass: an affected child (Affected(d)) eases towards its target, the others towards
//      their rest values, by BlendFactor() of the way.
// Both passes are linear in the children and allocate nothing.
#pragma once

#include <vector>

#include "effects/effector_val.h"
#include "engine/component.h"
#include "engine/curve.h"
#include "engine/math.h"
#include "engine/tracked.h"

namespace eng {
class SceneObject;
}

class EffectorDeformer : public eng::Component {
 public:
  // Death effects with deformers come back from the template pool all through a battle: the
  // tables and the curve keep their memory (buffer_shelf.h).
  EffectorDeformer();
  ~EffectorDeformer() override;

  eng::Ref<eng::SceneObject> Effector;  // designer: the effector, carrying an EffectorVal

  // Children collected before the first frame (one entry per table row; a child destroyed
  // since reads null and is skipped).
  size_t childCount() const { return originalObjects.size(); }
  eng::Transform* child(size_t i) const { return originalObjects[i].get(); }
  eng::Vec3 restPosition(size_t i) const { return {OriginalX[i], OriginalY[i], OriginalZ[i]}; }

 protected:
  // Warns about a missing effector and collects the children with their rest positions.
  void OnFirstFrame() override;

  // Step 1: the effector's values copied in, and its world position; false when there is
  // nothing to follow this step (no effector, or it has no EffectorVal).
  bool BeginStep(eng::Vec3& effectorPosition);
  // A child at distance d from the effector: inside the radius (the edge included), or
  // outside it with the inverted flag.
  bool Affected(float d) const {
    return InvertedEffector ? d > EffectorDistance : d <= EffectorDistance;
  }
  // The curve's strength for a child at distance d. A radius of 0 is outside the designer's
  // limits; it reads the curve's start rather than 0 / 0.
  float Strength(float d) const {
    return Refinecurve.Evaluate(EffectorDistance > 0.f ? d / EffectorDistance : 0.f);
  }
  // The share of the way a value moves this step.
  float BlendFactor() const;

  // Tables by child number, filled before the first frame. originalObjects also names the
  // objects that move.
  std::vector<eng::TransformRef> originalObjects;
  std::vector<float> OriginalX, OriginalY, OriginalZ;  // rest world positions
  std::vector<eng::Vec3> displacedObjects;             // this step's targets

  // The effector's values, copied at every step.
  float EffectorDistance = 3.f;
  float EffectorRecoverySpeed = 10.f;
  bool InvertedEffector = false;
  eng::AnimationCurve Refinecurve;
  eng::Ref<EffectorVal> theEffector;
};
