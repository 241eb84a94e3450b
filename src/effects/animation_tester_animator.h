// Lets a designer fire an animation state machine by hand in a test scene: Play sets its
// "Play" trigger. It belongs on an object with an Animator, whose controller should have a
// trigger parameter named "Play".
//
// Designer fields:
//   animator  the state machine to trigger; Init takes the one on this object when unset
#pragma once

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/tracked.h"

class AnimationTester_Animator : public eng::Component {
  BR_COMPONENT(AnimationTester_Animator)

 public:
  eng::Ref<eng::Animator> animator;

  static void DescribeFields(eng::Fields<AnimationTester_Animator>& f) {
    f.Add<&AnimationTester_Animator::animator>("animator");
  }
  static void DescribeMethods(eng::Methods<AnimationTester_Animator>& m) {
    m.Add<&AnimationTester_Animator::Init>("Init").Add<&AnimationTester_Animator::Play>("Play");
  }

  // Takes the Animator on this object when `animator` is unset.
  void Init();
  // Sets the "Play" trigger; a warning when there is no Animator to trigger.
  void Play();
};
