// Lets a designer play a legacy animation (legacy_animation.h) by hand in a test scene: Play
// plays its default clip.
//
// Designer fields:
//   anim  the animation to play; Init takes the one on this object when unset
#pragma once

#include "engine/component.h"
#include "engine/legacy_animation.h"
#include "engine/tracked.h"

class AnimationTester_Legacy : public eng::Component {
  BR_COMPONENT(AnimationTester_Legacy)

 public:
  eng::Ref<eng::Animation> anim;

  static void DescribeFields(eng::Fields<AnimationTester_Legacy>& f) {
    f.Add<&AnimationTester_Legacy::anim>("anim");
  }
  static void DescribeMethods(eng::Methods<AnimationTester_Legacy>& m) {
    m.Add<&AnimationTester_Legacy::Init>("Init").Add<&AnimationTester_Legacy::Play>("Play");
  }

  // Takes the Animation on this object when `anim` is unset.
  void Init();
  // Plays the default clip of `anim` from its start; a warning when there is no Animation.
  void Play();
};
