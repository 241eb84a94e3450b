// The legacy animation player: one clip (an AnimationClip asset, animation.h) played on its
// scene object without a state machine. Older effect objects and the animation testers use it
// where an Animator with a controller would be overkill.
//
//   auto& anim = object.AddComponent<eng::Animation>();
//   anim.clip = clipAsset;
//   anim.Play();
//
// Frame step 7 (world.h): LegacyAnimationSystem::Advance runs every enabled Animation once,
// in the order they were enabled, right after the Animators. For each playing Animation the
// time moves on by the scaled frame time and the clip's curves are written to their targets
// (the object itself or a child by path, found when the clip starts), as absolute local
// values like an Animator's. A looping clip wraps round; a non-looping one writes its last
// pose once its time passes the length and then stops playing, leaving that pose in place.
//
// Clip events are not fired by this player: clips that call operations belong in an
// Animator. Nothing here allocates in a steady state.
#pragma once

#include <vector>

#include "engine/animation.h"
#include "engine/component.h"
#include "engine/member_system.h"
#include "engine/tracked.h"

namespace eng {

class LegacyAnimationSystem;
class SceneObject;

class Animation final : public Component {
  BR_COMPONENT(Animation)
 public:
  // Designer fields.
  AssetRef<AnimationClip> clip;   // the default clip
  bool playAutomatically = true;  // play the default clip whenever the component is enabled

  static void DescribeFields(Fields<Animation>& f) {
    f.Add<&Animation::clip>("clip").Add<&Animation::playAutomatically>("playAutomatically");
  }

  // Plays the default clip from its start (again from the start when it was playing); its
  // first pose comes at the next advance. False, with a warning, without a default clip.
  bool Play();
  // Stops where it is; the pose written last stays.
  void Stop();
  // A clip is playing: between Play and the end of a non-looping clip, Stop or disabling.
  bool isPlaying() const { return playing_ != nullptr; }
  // Seconds into the playing clip (wrapped for a looping one); 0 when nothing plays.
  float time() const { return playing_ ? time_ : 0.f; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class MemberSystem<LegacyAnimationSystem, Animation>;
  void Advance(float dt);
  void ApplyPose();

  const AnimationClip* playing_ = nullptr;
  float time_ = 0.f;
  std::vector<Ref<SceneObject>> targets_;  // one per track of the playing clip
  LegacyAnimationSystem* system_ = nullptr;
};

// Advances the enabled Animations: frame step 7, after the Animators. The world owns one; an
// Animation joins the newest live system when it is enabled and leaves it when disabled.
// Systems nest: a test may make its own after the world and drive it, and must destroy it
// before the world.
class LegacyAnimationSystem final : public MemberSystem<LegacyAnimationSystem, Animation> {};

}  // namespace eng
