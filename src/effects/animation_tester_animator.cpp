/*
 * Fires a state machine's trigger on request: Init fills an unset reference, and Play fetches the
 * Animator afresh on each call.
 */
#include "effects/animation_tester_animator.h"

#include "engine/log.h"
#include "engine/scene_object.h"

namespace {
// Hashed once, so Play needs no string work.
const int hashInPlay = eng::Animator::StringToHash("Play");
}  // namespace

void AnimationTester_Animator::Init() {
  if (!animator) animator.Reset(GetComponent<eng::Animator>());
}

void AnimationTester_Animator::Play() {
  eng::Animator* a = animator.get();
  if (!a) {
    eng::log::Warning("AnimationTester_Animator on '" + sceneObject().name() +
                          "' has no Animator to play (call Init, or assign one)",
                      {&sceneObject(), this});
    return;
  }
  a->SetTrigger(hashInPlay);
}
