/*
 * Runs one animation state machine per Animator: it stores parameter values, chooses the state,
 * moves its clock, dispatches clip events and writes the pose. Setters, Play and Advance first go
 * through Bind, which brings bound_, values_ and targets_ in line with the controller field; the
 * const getters can't, so they fall back to the asset's defaults. Advance then runs
 * PickTransition, EnterState, the event helpers and ApplyPose in that order. Event operations may
 * call back into the same Animator, so state entries are counted in serial_ and the count is
 * checked after each event.
 */
#include "engine/animator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/log.h"
#include "engine/scene_object.h"

namespace eng {

// Whatever contents these buffers arrive with, Bind replaces them through assign before an index
// into them is used.
Animator::Animator() {
  BufferShelf<Value>::Take(values_);
  BufferShelf<Ref<SceneObject>>::Take(targets_);
}

Animator::~Animator() {
  BufferShelf<Value>::Give(values_);
  BufferShelf<Ref<SceneObject>>::Give(targets_);
}

namespace {

// A hitch, or a clip far shorter than a frame, must not turn one advance into thousands of
// passes: beyond this many, whole passes are skipped without their events.
constexpr int kMaxPassesPerAdvance = 8;

// Names behind the identifiers, for readable warnings.
std::unordered_map<int, std::string>& KnownNames() {
  // Built on first use, so StringToHash also works from static initialisers in other source files,
  // whatever order those run in.
  static std::unordered_map<int, std::string> names;
  return names;
}

// A remembered name comes back in quotes, as "Walk"; an id that never went through StringToHash
// comes back as # and its number.
std::string Describe(int id) {
  auto it = KnownNames().find(id);
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + string&&.
  std::string s(1, it == KnownNames().end() ? '#' : '"');
  if (it == KnownNames().end()) return s.append(std::to_string(id));
  return s.append(it->second).append(1, '"');
}

const char* TypeName(ParameterType t) {
  switch (t) {
    case ParameterType::Bool:
      return "bool";
    case ParameterType::Trigger:
      return "trigger";
    case ParameterType::Float:
      return "float";
    case ParameterType::Int:
      return "int";
  }
  return "?";
}

const char* ArgumentName(MethodArg a) {
  switch (a) {
    case MethodArg::None:
      return "";
    case MethodArg::Int:
      return "int";
    case MethodArg::Float:
      return "float";
    case MethodArg::String:
      return "string";
  }
  return "?";
}

// Equality is exact, with no tolerance. Set has no threshold to test against and gives false, so a
// Float or Int condition carrying it never holds.
bool Compare(AnimatorCondition::Test test, float value, float threshold) {
  switch (test) {
    case AnimatorCondition::Test::Equals:
      return value == threshold;
    case AnimatorCondition::Test::NotEquals:
      return value != threshold;
    case AnimatorCondition::Test::Greater:
      return value > threshold;
    case AnimatorCondition::Test::Less:
      return value < threshold;
    case AnimatorCondition::Test::Set:
      return false;
  }
  return false;
}

}  // namespace

// ---- Identifiers ------------------------------------------------------------------------

int Animator::StringToHash(std::string_view name) {
  const int id = HashName(name);
  auto& names = KnownNames();
  auto it = names.find(id);
  if (it == names.end()) {
    names.emplace(id, std::string(name));
  } else if (it->second != name) {
    // The first name keeps its place in the table and the shared id is still returned, so both
    // names address the same parameter or state.
    log::Error("Animation names '" + it->second + "' and '" + std::string(name) +
               "' share an identifier; rename one");
  }
  return id;
}

// ---- Parameters -------------------------------------------------------------------------

void Animator::WarnOnce(std::vector<int>& warned, int key, const std::string& message) const {
  if (std::find(warned.begin(), warned.end(), key) != warned.end()) return;
  warned.push_back(key);
  log::Warning(message, {&sceneObject(), this});
}

// Warnings are keyed by id alone: an id already reported for lack of a controller stays silent if
// it is later missing or of another type.
int Animator::Lookup(const AnimatorController* c, int id, ParameterType type) const {
  if (!c) {
    WarnOnce(warnedParameters_, id,
             "Animator on '" + name() + "' has no controller; parameter " + Describe(id) +
                 " is ignored");
    return -1;
  }
  const int index = c->FindParameter(id);
  if (index < 0) {
    WarnOnce(warnedParameters_, id,
             "Animator on '" + name() + "': controller '" + c->path() + "' has no parameter " +
                 Describe(id));
    return -1;
  }
  const ParameterType actual = c->parameters[index].type;
  if (actual != type) {
    WarnOnce(warnedParameters_, id,
             "Animator on '" + name() + "': parameter " + Describe(id) + " is a " +
                 TypeName(actual) + ", not a " + TypeName(type));
    return -1;
  }
  return index;
}

void Animator::SetBool(int id, bool value) {
  // Must come before the write: binding a changed controller refills values_ with defaults and
  // would wipe a value stored earlier. The result can be ignored, because Lookup handles a null
  // controller and one without states still has parameters.
  Bind();
  if (const int i = Lookup(bound_, id, ParameterType::Bool); i >= 0) values_[i].b = value;
}

bool Animator::GetBool(int id) const {
  const AnimatorController* c = controller.get();
  const int i = Lookup(c, id, ParameterType::Bool);
  if (i < 0) return false;
  // Until the controller is bound, values_ belongs to the previous one, so its indices don't
  // apply; the default is what Bind will install.
  return c == bound_ ? values_[i].b : c->parameters[i].defaultBool;
}

// Triggers share the b slot with bools. Setting one twice before a transition takes it counts
// once.
void Animator::SetTrigger(int id) {
  Bind();
  if (const int i = Lookup(bound_, id, ParameterType::Trigger); i >= 0) values_[i].b = true;
}

void Animator::ResetTrigger(int id) {
  Bind();
  if (const int i = Lookup(bound_, id, ParameterType::Trigger); i >= 0) values_[i].b = false;
}

void Animator::SetFloat(int id, float value) {
  Bind();
  if (const int i = Lookup(bound_, id, ParameterType::Float); i >= 0) values_[i].f = value;
}

float Animator::GetFloat(int id) const {
  const AnimatorController* c = controller.get();
  const int i = Lookup(c, id, ParameterType::Float);
  if (i < 0) return 0.f;
  return c == bound_ ? values_[i].f : c->parameters[i].defaultFloat;
}

void Animator::SetInteger(int id, int value) {
  Bind();
  if (const int i = Lookup(bound_, id, ParameterType::Int); i >= 0) values_[i].i = value;
}

int Animator::GetInteger(int id) const {
  const AnimatorController* c = controller.get();
  const int i = Lookup(c, id, ParameterType::Int);
  if (i < 0) return 0;
  return c == bound_ ? values_[i].i : c->parameters[i].defaultInt;
}

// ---- States -----------------------------------------------------------------------------

bool Animator::Bind() {
  const AnimatorController* c = controller.get();
  if (c != bound_) {
    // Set before EnterState, which reads the state's clip through bound_. With a null controller
    // state_ stays -1, which makes the function return false.
    bound_ = c;
    state_ = -1;
    if (c) {
      values_.assign(c->parameters.size(), Value{});
      for (size_t i = 0; i < c->parameters.size(); ++i) {
        const AnimatorParameter& p = c->parameters[i];
        values_[i] = Value{p.defaultFloat, p.defaultInt, p.defaultBool};
      }
      // Sized for the largest clip of the controller, so EnterState can index by track without
      // growing the list on a state change.
      targets_.assign(c->maxTracks, Ref<SceneObject>());
      if (!c->states.empty()) EnterState(c->defaultState);
    }
  }
  return bound_ && state_ >= 0;
}

void Animator::EnterState(int index) {
  state_ = index;
  time_ = 0;
  passes_ = 0;
  previousNormalizedTime_ = 0;
  entryPending_ = true;
  // Counts re-entry into the same state too, which comparing state indices would miss.
  ++serial_;
  const AnimationClip* clip = bound_->states[index].clip;
  if (!clip) return;
  for (size_t k = 0; k < clip->tracks.size(); ++k) {
    const std::string& path = clip->tracks[k].path;
    // Paths are resolved only here: a child added or renamed later is not picked up until a state
    // is entered again.
    Transform* target = path.empty() ? &transform() : transform().Find(path);
    targets_[k].Reset(target ? &target->sceneObject() : nullptr);
    if (!target) {
      WarnOnce(warnedPaths_, HashName(path),
               "Animator on '" + name() + "': clip '" + clip->path() + "' animates '" + path +
                   "', which is not below this object");
    }
  }
}

void Animator::Play(std::string_view stateName) {
  if (!Bind()) {
    log::Warning("Animator on '" + name() + "' cannot play '" + std::string(stateName) +
                     "': it has no controller",
                 {&sceneObject(), this});
    return;
  }
  const int index = bound_->FindState(HashName(stateName));
  // The name is compared as well as the hash, so a different name with the same hash can't start
  // the wrong state.
  if (index < 0 || bound_->states[index].name != stateName) {
    log::Warning("Animator on '" + name() + "': controller '" + bound_->path() +
                     "' has no state '" + std::string(stateName) + "'",
                 {&sceneObject(), this});
    return;
  }
  EnterState(index);
}

// With a 0.8 second clip, 2 passes done and time_ at 0.2 this gives 2.25. A non-looping state
// keeps passes_ at 0 and lets time_ run on, so 1.2 seconds reads 1.5.
float Animator::NormalizedTime() const {
  const AnimatorState& s = bound_->states[state_];
  return static_cast<float>(passes_) + time_ / s.clipLength();
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  const AnimatorController* c = controller.get();
  if (layer != 0 || !c || c->states.empty()) return {};
  const bool current = c == bound_ && state_ >= 0;
  const AnimatorState& s = c->states[current ? state_ : c->defaultState];
  AnimatorStateInfo info;
  info.shortNameHash = s.id;
  // A 0.8 second clip at speed 2 reports 0.4.
  info.length = s.clipLength() / s.speed;
  info.normalizedTime = current ? NormalizedTime() : 0.f;
  info.speed = s.speed;
  info.loop = s.loop;
  return info;
}

// ---- Transitions ------------------------------------------------------------------------

bool Animator::ExitTimeReached(const AnimatorTransition& t) const {
  const float n = NormalizedTime();
  const float e = t.exitTime;
  if (!bound_->states[state_].loop || e >= 1.f) return n >= e;
  // Below 1 on a looping state: every pass from e to its end, or crossed during the last
  // step even when that step ran on into the next pass.
  return n - std::floor(n) >= e || std::floor(n - e) > std::floor(previousNormalizedTime_ - e);
}

bool Animator::Holds(const AnimatorTransition& t) const {
  if (t.hasExitTime && !ExitTimeReached(t)) return false;
  for (const AnimatorCondition& c : t.conditions) {
    const Value& v = values_[c.parameter];
    switch (bound_->parameters[c.parameter].type) {
      case ParameterType::Trigger:
        if (!v.b) return false;
        break;
      case ParameterType::Bool:
        // The two comparisons must agree: Equals passes when the values match, another test when
        // they differ. NotEquals with boolValue true therefore needs v.b to be false.
        if ((v.b == c.boolValue) != (c.test == AnimatorCondition::Test::Equals)) return false;
        break;
      case ParameterType::Float:
        if (!Compare(c.test, v.f, c.floatValue)) return false;
        break;
      case ParameterType::Int:
        // Exact in float for the small counts game code keeps in ints.
        if (!Compare(c.test, static_cast<float>(v.i), static_cast<float>(c.intValue))) {
          return false;
        }
        break;
    }
  }
  return true;
}

// Only chooses. Triggers are cleared in Advance for the chosen transition alone, so a candidate
// that fails uses up nothing.
const AnimatorTransition* Animator::PickTransition() const {
  for (const AnimatorTransition& t : bound_->anyStateTransitions) {
    if (t.to == state_ && !t.canTransitionToSelf) continue;
    if (Holds(t)) return &t;
  }
  for (const AnimatorTransition& t : bound_->states[state_].transitions) {
    if (Holds(t)) return &t;
  }
  return nullptr;
}

// ---- Advance ----------------------------------------------------------------------------

bool Animator::Interrupted(uint32_t serial) const {
  // The controller is compared separately because assigning the field doesn't change serial_ until
  // the next Bind.
  return serial != serial_ || !isActiveAndEnabled() || controller.get() != bound_;
}

// One event reaches every matching active component and the listeners even if an operation calls
// Play midway; interruption is reported only at the end.
bool Animator::Fire(const ClipEvent& event, float time, uint32_t serial) {
  // Callers reading the state info from inside the operation see the event's own time.
  time_ = time;
  const MethodCall call{event.intValue, event.floatValue, &event.stringValue};
  const SceneObject& object = sceneObject();
  bool declared = false;
  // By index: an operation may add components to the object.
  for (size_t i = 0; i < object.components().size(); ++i) {
    Component& c = *object.components()[i];
    for (const MethodInfo& m : c.type().methods) {
      if (m.arg != event.arg || event.function != m.name) continue;
      // Set before the enabled check, so a disabled component that declares the operation still
      // prevents the warning.
      declared = true;
      if (c.isActiveAndEnabled()) m.invoke(c, call);
      break;
    }
  }
  // Tested again because an operation may have disabled the Animator, and OnDisable clears
  // system_.
  if (system_) system_->onClipEvent.Raise(*this, event);
  if (!declared) {
    const AnimationClip* clip = bound_->states[state_].clip;
    WarnOnce(warnedEvents_, HashName(event.function),
             "Animator on '" + name() + "': clip '" + (clip ? clip->path() : "") + "' calls " +
                 event.function + "(" + ArgumentName(event.arg) +
                 "), which no component of this object has");
  }
  return !Interrupted(serial);
}

// The open lower bound keeps an event on a frame boundary from firing twice: steps 0.3 to 0.4 and
// 0.4 to 0.6 fire an event at 0.4 in the first only. The break relies on events being sorted by
// time.
bool Animator::FireEvents(float from, float to, uint32_t serial) {
  const AnimationClip* clip = bound_->states[state_].clip;
  if (!clip) return true;
  for (const ClipEvent& e : clip->events) {
    if (e.time <= from) continue;
    if (e.time > to) break;
    if (!Fire(e, e.time, serial)) return false;
  }
  return true;
}

// Events at 0 need their own pass, since FireEvents skips times equal to its lower bound.
bool Animator::FireEventsAtStart(uint32_t serial) {
  const AnimationClip* clip = bound_->states[state_].clip;
  if (!clip) return true;
  for (const ClipEvent& e : clip->events) {
    if (e.time > 0) break;
    if (!Fire(e, 0.f, serial)) return false;
  }
  return true;
}

void Animator::Advance(float dt) {
  if (!Bind()) return;
  if (const AnimatorTransition* t = PickTransition()) {
    for (const AnimatorCondition& c : t->conditions) {
      if (bound_->parameters[c.parameter].type == ParameterType::Trigger) {
        values_[c.parameter].b = false;
      }
    }
    EnterState(t->to);
  }

  // Read after a transition has entered its state; an earlier copy would make the first event look
  // interrupted.
  const uint32_t serial = serial_;
  const AnimatorState& s = bound_->states[state_];
  bool running = true;
  if (entryPending_) {
    // Cleared before firing: if an event calls Play, EnterState sets it again and that request
    // must survive.
    entryPending_ = false;
    running = FireEventsAtStart(serial);
  }
  if (running) {
    previousNormalizedTime_ = NormalizedTime();
    const float length = s.clipLength();
    // Copied because Fire overwrites time_ with each event's time.
    const float start = time_;
    float t = time_ + dt * s.speed;
    if (!s.loop) {
      running = FireEvents(start, t, serial);
      // After an interruption time_ may already belong to a newly entered state, so it must not be
      // overwritten.
      if (running) time_ = t;
    } else {
      // Below 9 lengths at most 8 passes finish, so nothing is skipped. With length 0.5 and t =
      // 6.2, floor(12.4) - 8 skips 4 passes, t becomes 4.2, and the loop plays 8 more and leaves
      // 0.2.
      if (t >= length * (kMaxPassesPerAdvance + 1)) {
        const float skipped = std::floor(t / length) - kMaxPassesPerAdvance;
        passes_ += static_cast<int>(skipped);
        t -= skipped * length;
      }
      float from = start;
      while (running && t >= length) {
        running = FireEvents(from, length, serial);
        if (!running) break;
        ++passes_;
        t -= length;
        // Reset together with the pass count, so NormalizedTime stays consistent for events fired
        // at the new pass's start.
        time_ = 0;
        from = 0;
        running = FireEventsAtStart(serial);
      }
      if (running) running = FireEvents(from, t, serial);
      if (running) time_ = t;
    }
  }
  // A state entered by an operation shows its first pose this frame.
  ApplyPose();
}

void Animator::ApplyPose() {
  // A finished non-looping state has time_ past the clip's length, where the curves hold their
  // last keys.
  if (const AnimationClip* clip = bound_->states[state_].clip) clip->WritePose(time_, targets_);
}

// ---- Lifecycle --------------------------------------------------------------------------

void Animator::OnEnable() {
  system_ = AnimatorSystem::Current();
  if (system_) {
    system_->Add(*this);
  } else {
    // Shared by all Animators, so the message appears once per run.
    static bool warned = false;
    if (!warned) {
      warned = true;
      log::Warning("No animation system runs: animators stand still", {&sceneObject(), this});
    }
  }
}

void Animator::OnDisable() {
  // Leaves the system it joined, not Current(), which may be a newer one by now.
  if (system_) system_->Remove(*this);
  system_ = nullptr;
}

}  // namespace eng
