// The Animator plays a state machine (an AnimatorController asset, animation.h) on its scene
// object: game code sets the machine's parameters, the machine picks a state, the state's clip
// moves the object and its children and calls named operations (clip events) on the object's
// components. Game code turns parameter and state names into identifiers once:
//
//   static const int hashInWalk = eng::Animator::StringToHash("Walk");
//   animator->SetBool(hashInWalk, true);
//
// Frame step 7 (world.h): AnimatorSystem::Advance runs every enabled Animator once, in the
// order they were enabled, with the scaled frame time. For each Animator, in this order:
//   1. Transitions: the "Any" transitions, then those of the current state, each list in file
//      order; the first one whose conditions hold (and whose exit time has come) is taken,
//      at most one per frame. Taking it unsets the triggers its conditions test; a trigger no
//      transition uses stays set until one does, or until ResetTrigger. An "Any" transition
//      does not restart the state it leads to unless it says canTransitionToSelf.
//   2. A state just entered (by a transition or Play) fires its events at exactly time 0.
//   3. Time moves on by frame time x state speed and the events passed are fired, in time
//      order: those with previous time < t <= new time. A looping state fires them again on
//      every pass, its events at 0 at the start of each new pass; a non-looping state fires
//      each once and then holds its last pose. A hitch longer than 8 passes counts every
//      pass but fires the events of the last 8 only. Inside an event the state's time reads
//      the event's own time.
//   4. The clip's curves are written to their targets (the object itself or a child by path,
//      found when the state is entered).
// Exit times are in passes of the state: 1 is the end of the first pass, 2.5 the middle of
// the third. On a looping state an exit time below 1 is reached again on every pass, from that
// point to the pass's end. Exit times are checked at the start of the frame after the state's
// time reached them.
//
// An event calls the operation it names (component_type.h, DescribeMethods) with its argument
// on every active, enabled component of the Animator's object that declares it with that
// argument kind. An event no component declares is a warning, once per Animator and name. An
// operation that changes the state (Play) or disables the Animator stops the rest of the
// frame's events of the old state.
//
// Unknown parameter ids, parameters of another type, and an Animator without a controller
// warn once per Animator and id; the call then does nothing (getters read false / 0). Nothing
// here allocates in a steady state: memory is taken when a controller is first used, warnings
// aside.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/animation.h"
#include "engine/buffer_shelf.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/member_system.h"
#include "engine/tracked.h"

namespace eng {

class AnimatorSystem;
class SceneObject;

// The state an Animator is in (layer 0, the only layer).
struct AnimatorStateInfo {
  int shortNameHash = 0;     // HashName of the state's name
  float length = 0;          // seconds of one pass at the state's speed (clip length / speed)
  float normalizedTime = 0;  // passes played: 0.5 is halfway through the first, 1.5 the second
  float speed = 1;
  bool loop = false;
  bool IsName(std::string_view name) const { return HashName(name) == shortNameHash; }
};

class Animator final : public Component {
  BR_COMPONENT(Animator)
 public:
  // Pooled copies are rebuilt often: the binding lists keep their memory (buffer_shelf.h).
  Animator();
  ~Animator() override;

  // Designer field. Assigning another controller starts it afresh at the next call: its
  // default state, its parameters at their defaults.
  AssetRef<AnimatorController> controller;

  static void DescribeFields(Fields<Animator>& f) { f.Add<&Animator::controller>("controller"); }

  // The identifier of a parameter or state name (HashName). Remembers the name for warnings;
  // cheap enough to call at any time, but meant to be called once per name.
  static int StringToHash(std::string_view name);

  // Parameters. Values persist until changed; a new controller resets them.
  void SetBool(int id, bool value);
  bool GetBool(int id) const;
  void SetTrigger(int id);
  void ResetTrigger(int id);
  void SetFloat(int id, float value);
  float GetFloat(int id) const;
  void SetInteger(int id, int value);
  int GetInteger(int id) const;

  // The current state; before the first frame, the default state at time 0. Layers other
  // than 0 and an Animator without a controller read as an empty info.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

  // Enters the named state now, at time 0; its entry events and pose come at the next
  // advance. An unknown name is a warning and changes nothing.
  void Play(std::string_view stateName);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class MemberSystem<AnimatorSystem, Animator>;

  struct Value {
    float f = 0;
    int i = 0;
    bool b = false;
  };

  // Starts the controller when it changed; false when there is nothing to play.
  bool Bind();
  void EnterState(int index);
  void Advance(float dt);
  const AnimatorTransition* PickTransition() const;
  bool Holds(const AnimatorTransition& t) const;
  bool ExitTimeReached(const AnimatorTransition& t) const;
  // Fires the events with from < time <= to; false once the dispatch was interrupted.
  bool FireEvents(float from, float to, uint32_t serial);
  bool FireEventsAtStart(uint32_t serial);
  bool Fire(const ClipEvent& event, float time, uint32_t serial);
  bool Interrupted(uint32_t serial) const;
  void ApplyPose();
  float NormalizedTime() const;
  // Index of the parameter, or -1 after a warning.
  int Lookup(const AnimatorController* c, int id, ParameterType type) const;
  void WarnOnce(std::vector<int>& warned, int key, const std::string& message) const;

  const AnimatorController* bound_ = nullptr;
  std::vector<Value> values_;              // one per controller parameter
  std::vector<Ref<SceneObject>> targets_;  // one per track of the current clip
  int state_ = -1;
  float time_ = 0;  // clip seconds into the current pass; past the end for a finished clip
  int passes_ = 0;  // passes completed, for looping states
  float previousNormalizedTime_ = 0;  // before the last time step, for exit-time crossings
  bool entryPending_ = false;
  uint32_t serial_ = 0;  // changes on every state entry
  AnimatorSystem* system_ = nullptr;
  mutable std::vector<int> warnedParameters_;
  mutable std::vector<int> warnedEvents_;
  mutable std::vector<int> warnedPaths_;
};

// Advances the enabled Animators: frame step 7. The world owns one; an Animator joins the
// newest live system when it is enabled and leaves it when disabled. Systems nest: a test may
// make its own after the world and drive it, and must destroy it before the world.
class AnimatorSystem final : public MemberSystem<AnimatorSystem, Animator> {
 public:
  // Every clip event fired by a member, after the operations it names have run: listeners
  // outside the animated object (the game's sound) hear the moments the clips mark.
  Event<const Animator&, const ClipEvent&> onClipEvent;
};

}  // namespace eng
