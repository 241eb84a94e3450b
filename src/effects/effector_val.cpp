#include "effects/effector_val.h"

void EffectorVal::OnFirstFrame() {
  if (FallOffCurve.Keys().empty()) FallOffCurve = eng::AnimationCurve::Constant(0.f, 1.f, 1.f);
}
