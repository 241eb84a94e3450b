/*
 * Borrows the fall-off curve's key storage from the buffer shelf for the component's lifetime and
 * fills in a keyless curve.
 */
#include "effects/effector_val.h"

#include "engine/buffer_shelf.h"

EffectorVal::EffectorVal() {
  eng::BufferShelf<eng::Keyframe>::Take(FallOffCurve.KeyStorage());
}

EffectorVal::~EffectorVal() {
  eng::BufferShelf<eng::Keyframe>::Give(FallOffCurve.KeyStorage());
}

void EffectorVal::OnFirstFrame() {
  if (FallOffCurve.Keys().empty()) FallOffCurve = eng::AnimationCurve::Constant(0.f, 1.f, 1.f);
}
