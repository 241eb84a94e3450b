// Animation data: clips that move transforms over time and fire named events, and the
// state machines (controllers) that pick which clip plays. Both are assets: JSON files under
// the assets folder, loaded once and shared by every Animator (animator.h) that names them.
//
// Clip file (kind "clip", e.g. "animation/clips/enemy_walk.clip.json"):
//   {
//     "length": 0.8,                  seconds, > 0, required
//     "loop": true,                   optional, default false
//     "curves": [                     optional
//       {"path": "Model/Leg",         relative to the Animator's object; "" is the object itself
//        "property": "localScale.y",  localPosition / localEulerAngles / localScale, .x .y .z
//        "keys": [[0, 1, 0, 0], [0.4, 0.9, 0, 0]]}   [time, value, inTangent, outTangent]
//     ],
//     "events": [                     optional; times within [0, length]
//       {"time": 0.4, "function": "LeftLegStep"},
//       {"time": 0.6, "function": "Shake", "float": 0.5}   or "int": 3, or "string": "..."
//     ]
//   }
// A clip writes only the properties it has curves for, as absolute local values; the rest of
// the transform stays as it is. Angles are degrees (math.h conventions).
//
// Controller file (kind "animator", e.g. "animation/enemy.animator.json"):
//   {
//     "parameters": [{"name": "Walk", "type": "bool", "default": false},
//                    {"name": "Jump", "type": "trigger"},
//                    {"name": "Speed", "type": "float", "default": 1},
//                    {"name": "Step", "type": "int", "default": 0}],
//     "layers": [{                    exactly one layer
//       "defaultState": "Idle",       optional, default the first state
//       "states": [{"name": "Idle", "clip": "animation/clips/idle.clip.json"},
//                  {"name": "Walk", "clip": "...", "speed": 1.5, "loop": true},
//                  {"name": "Wait", "clip": null}],        an empty state
//       "transitions": [
//         {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Walk", "equals": true}]},
//         {"from": "Any", "to": "Hit", "conditions": [{"parameter": "Attack"}]},
//         {"from": "Land", "to": "Idle", "hasExitTime": true, "exitTime": 1}
//       ]
//     }]
//   }
// Conditions: a trigger is met while set (name only); a bool by "equals": true / false
// (name only means true); a float by "greater" / "less" (and an exact "equals" /
// "notEquals"); an int by "greater" / "less" / "equals" / "notEquals". "hasExitTime": true
// also waits for "exitTime" (in passes of the state, default 1). A transition needs
// conditions, an exit time, or both. "speed" must be > 0; "loop" overrides the clip's flag.
// An empty state animates nothing, counts 1 second per pass (for exit times and state info)
// and loops unless it says "loop": false. "canTransitionToSelf": true lets an "Any" transition
// restart the state it leads to.
//
// Transitions cut at once: there is no cross-fade (and no "duration"), so a clip should start
// from the pose the states leading to it leave behind. The runtime rules (order, exit times,
// triggers) are in animator.h.
//
// Every loader error names the file and the member ("layers[0].transitions[2].to") and
// nothing is loaded from a file with an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/component_type.h"
#include "engine/curve.h"
#include "engine/scene_loader.h"
#include "engine/tracked.h"

namespace eng {

// The identifier of a parameter or state name: a 32-bit FNV-1a hash, the same in every run.
constexpr int HashName(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

// What a curve of a clip drives on its target transform.
enum class ClipProperty : uint8_t {
  PositionX,
  PositionY,
  PositionZ,
  EulerX,
  EulerY,
  EulerZ,
  ScaleX,
  ScaleY,
  ScaleZ
};

struct ClipEvent {
  float time = 0;
  std::string function;
  MethodArg arg = MethodArg::None;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

class AnimationClip final : public Asset {
 public:
  static constexpr const char* kAssetKind = "clip";

  struct Channel {
    ClipProperty property;
    AnimationCurve curve;
  };
  // Every curve of the clip on one target, so that a target is read and written once.
  struct Track {
    std::string path;
    std::vector<Channel> channels;
  };

  float length = 1;
  bool loop = false;
  std::vector<Track> tracks;      // one per distinct path, in file order of first use
  std::vector<ClipEvent> events;  // by time; equal times keep their file order

  // Reads a clip file's text. Null with errors appended (`file` names it in the messages).
  static std::unique_ptr<AnimationClip> Parse(std::string_view text, std::string_view file,
                                              std::vector<LoadError>& errors);

  // Writes the clip's pose at `time` into `targets` (one per track; a null one is skipped):
  // each target's local position, Euler angles and scale, an axis without a curve keeping
  // its value. Past the end the curves hold their last keys. The animator and the legacy
  // clip player both play through this.
  void WritePose(float time, const std::vector<Ref<SceneObject>>& targets) const;
};

enum class ParameterType : uint8_t { Bool, Trigger, Float, Int };

struct AnimatorParameter {
  std::string name;
  int id = 0;  // HashName(name)
  ParameterType type = ParameterType::Bool;
  bool defaultBool = false;
  float defaultFloat = 0;
  int defaultInt = 0;
};

struct AnimatorCondition {
  enum class Test : uint8_t { Set, Equals, NotEquals, Greater, Less };
  int parameter = 0;  // index into AnimatorController::parameters
  Test test = Test::Set;
  bool boolValue = true;
  float floatValue = 0;
  int intValue = 0;
};

struct AnimatorTransition {
  int to = 0;  // state index
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;  // in passes of the source state: 1 is the end of the first pass
  bool canTransitionToSelf = false;
};

struct AnimatorState {
  std::string name;
  int id = 0;                           // HashName(name)
  const AnimationClip* clip = nullptr;  // null: an empty state
  float speed = 1;
  bool loop = false;  // the clip's flag unless the state overrides it
  std::vector<AnimatorTransition> transitions;

  // Seconds of one pass of the clip (not divided by the speed).
  float clipLength() const { return clip ? clip->length : 1.f; }
};

class AnimatorController final : public Asset {
 public:
  static constexpr const char* kAssetKind = "animator";

  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> anyStateTransitions;
  int defaultState = 0;
  size_t maxTracks = 0;  // the most targets any clip of the controller drives

  // Index of the parameter with this id, or -1.
  int FindParameter(int id) const;
  // Index of the state with this id, or -1.
  int FindState(int id) const;

  // Reads a controller file's text; clips are loaded through `db`. Null with errors appended.
  static std::unique_ptr<AnimatorController> Parse(std::string_view text, std::string_view file,
                                                   AssetDatabase& db, World& world,
                                                   std::vector<LoadError>& errors);
};

// Registers the "clip" and "animator" asset kinds with the asset database. Called once at
// start-up by the app and the test main, before anything is loaded; calling it again is
// harmless.
void RegisterAnimationAssets();

}  // namespace eng
