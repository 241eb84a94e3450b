/*
 * Starts a legacy animation on request: Init fills an unset reference, and Play uses it or warns.
 */
#include "effects/animation_tester_legacy.h"

#include "engine/log.h"
#include "engine/scene_object.h"

void AnimationTester_Legacy::Init() {
  // An animation already assigned is kept.
  if (!anim) anim.Reset(GetComponent<eng::Animation>());
}

void AnimationTester_Legacy::Play() {
  eng::Animation* a = anim.get();
  if (!a) {
    eng::log::Warning("AnimationTester_Legacy on '" + sceneObject().name() +
                          "' has no Animation to play (call Init, or assign one)",
                      {&sceneObject(), this});
    return;
  }
  a->Play();
}
