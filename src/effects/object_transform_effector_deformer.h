// Shifts the children of its object while they lie within an effector's reach, and lets them
// ease back to their rest positions once it has passed: a purely visual effect, such as tiles
// that rise as the rig rides over them. The shared rules (reach, easing, the children
// collected once) are in effector_deformer.h.
//
// Designer fields:
//   TranslateX, TranslateY, TranslateZ  world offset per axis at curve strength 1
//                                       (defaults 0, 1, 0)
//   Effector                            the effector object, carrying an EffectorVal
//
// Every physics step: the targets of all children (rest world position + Translate ×
// strength), then each child's world position eases towards its target (affected) or its
// rest world position (not affected). Reach is measured from the rest positions, so a child
// lifted out of the radius stays lifted while the effector stays put.
#pragma once

#include "effects/effector_deformer.h"

class ObjectTransformEffectorDeformer : public EffectorDeformer {
  BR_COMPONENT(ObjectTransformEffectorDeformer)

 public:
  float TranslateX = 0.f;
  float TranslateY = 1.f;
  float TranslateZ = 0.f;

  static void DescribeFields(eng::Fields<ObjectTransformEffectorDeformer>& f) {
    f.Add<&ObjectTransformEffectorDeformer::TranslateX>("TranslateX")
        .Add<&ObjectTransformEffectorDeformer::TranslateY>("TranslateY")
        .Add<&ObjectTransformEffectorDeformer::TranslateZ>("TranslateZ")
        .Add<&ObjectTransformEffectorDeformer::Effector>("Effector");
  }

 protected:
  void OnPhysicsStep() override;
};
