// The values of an effector: a scene object, usually moving, near which the children of an
// effector deformer (ObjectScaleEffectorDeformer, ObjectTransformEffectorDeformer) swell or
// shift. The deformers copy these values at the start of every physics step, so a change made
// while the game runs takes effect at the next step.
//
// Designer fields:
//   EffectorDistance       radius of influence in world units; must be above 0. A child at
//                          this distance reads the curve at 1.
//   EffectorRecoverySpeed  per second: how fast children ease towards their deformed or rest
//                          state (times the step's duration, held to 0..1, per step)
//   Inverted               deform the children outside the radius instead of inside
//   FallOffCurve           strength by distance over the radius: time 0 at the effector, 1 at
//                          the edge; outside its keys it holds its end values
#pragma once

#include "engine/component.h"
#include "engine/curve.h"

class EffectorVal : public eng::Component {
  BR_COMPONENT(EffectorVal)

 public:
  // Pooled copies keep the curve's memory (buffer_shelf.h).
  EffectorVal();
  ~EffectorVal() override;

  float EffectorDistance = 3.f;
  float EffectorRecoverySpeed = 10.f;
  bool Inverted = false;
  eng::AnimationCurve FallOffCurve;

  static void DescribeFields(eng::Fields<EffectorVal>& f) {
    f.Add<&EffectorVal::EffectorDistance>("EffectorDistance")
        .Add<&EffectorVal::EffectorRecoverySpeed>("EffectorRecoverySpeed")
        .Add<&EffectorVal::Inverted>("Inverted")
        .Add<&EffectorVal::FallOffCurve>("FallOffCurve");
  }

 protected:
  // A curve left without keys becomes a constant strength of 1 (keys at 0 and 1, flat), so an
  // effector placed without tuning deforms every child in reach fully.
  void OnFirstFrame() override;
};
