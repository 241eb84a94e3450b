// Swells (or shrinks) the children of its object while they lie within an effector's reach,
// and lets them ease back to their rest scale once it has passed: a purely visual effect, such
// as grass that grows as the rig rides by. The shared rules (reach, easing, the children
// collected once) are in effector_deformer.h.
//
// Designer fields:
//   ScaleX, ScaleY, ScaleZ  scale change per axis at curve strength 1 (defaults 0, 1, 0)
//   UseAsMultiplier         the target is rest × Scale × strength instead of
//                           rest + Scale × strength; with the default ScaleX and ScaleZ of 0
//                           an affected child is flattened to no width and depth
//   Effector                the effector object, carrying an EffectorVal
//
// Every physics step: the targets of all children, then each child's local scale eases
// towards its target (affected) or its rest local scale (not affected), per axis.
#pragma once

#include <vector>

#include "effects/effector_deformer.h"

class ObjectScaleEffectorDeformer : public EffectorDeformer {
  BR_COMPONENT(ObjectScaleEffectorDeformer)

 public:
  // The rest scales keep their memory across pooled copies too (buffer_shelf.h).
  ObjectScaleEffectorDeformer();
  ~ObjectScaleEffectorDeformer() override;

  float ScaleX = 0.f;
  float ScaleY = 1.f;
  float ScaleZ = 0.f;
  bool UseAsMultiplier = false;

  static void DescribeFields(eng::Fields<ObjectScaleEffectorDeformer>& f) {
    f.Add<&ObjectScaleEffectorDeformer::ScaleX>("ScaleX")
        .Add<&ObjectScaleEffectorDeformer::ScaleY>("ScaleY")
        .Add<&ObjectScaleEffectorDeformer::ScaleZ>("ScaleZ")
        .Add<&ObjectScaleEffectorDeformer::UseAsMultiplier>("UseAsMultiplier")
        .Add<&ObjectScaleEffectorDeformer::Effector>("Effector");
  }

  // The rest local scale of child i, recorded before the first frame.
  eng::Vec3 restScale(size_t i) const { return {oriScaleX[i], oriScaleY[i], oriScaleZ[i]}; }

 protected:
  void OnFirstFrame() override;
  void OnPhysicsStep() override;

 private:
  std::vector<float> oriScaleX, oriScaleY, oriScaleZ;
};
