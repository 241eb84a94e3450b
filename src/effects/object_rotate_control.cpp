/*
 * Wraps one relative world-space turn in a tween sequence, where a loop count of -1 repeats it
 * without end.
 */
#include "effects/object_rotate_control.h"

#include "engine/world.h"

void ObjectRotateControl::SimpleRotateObject() {
  eng::TweenSystem& tweens = world().tweens();
  _rotateSequence = tweens.Sequence({.loops = _isLoop ? -1 : 1});
  tweens.Then(_rotateSequence, tweens.RotateBy(transform(), _rotateValue, _rotateSpeed,
                                               eng::Space::World, {.ease = _rotateEaseType}));
}
