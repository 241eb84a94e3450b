/*
 * Turns the JSON text of animation clips and animator controllers into checked assets, and writes
 * a clip's pose at a given time onto scene objects. The Parse functions walk the JSON with small
 * readers that add each mistake to one shared error list and mostly carry on, so one load can
 * report many mistakes; an asset is handed out only if its own file added no error. A controller
 * is read in the order parameters, states, transitions, because transitions and their conditions
 * store indices into the lists read before them. Its clips are loaded through the asset database,
 * so both kinds have to be registered before a controller is loaded.
 */
#include "engine/animation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/json_text.h"
#include "engine/scene_loader.h"
#include "engine/scene_object.h"

namespace eng {
namespace {

using Json = nlohmann::json;

// Key and event times may sit a rounding error past the end: designers type the length
// and the last key by hand.
constexpr float kTimeSlack = 1e-4f;

// Collects the errors of one file; `ok()` tells whether this file added any.
struct Reader {
  std::string file;
  // The caller's list, which may already hold errors of other files; it has to outlive the reader.
  std::vector<LoadError>& errors;
  // Length of the list when reading began. If it held 3 errors then, ok() stays true until a
  // fourth arrives, so earlier failures elsewhere do not spoil this file.
  size_t start;

  Reader(std::string_view f, std::vector<LoadError>& e) : file(f), errors(e), start(e.size()) {}
  void Error(const std::string& field, const std::string& message) {
    errors.push_back({file, "", field, message});
  }
  bool ok() const { return errors.size() == start; }
};

// Builds the dotted place an error names: "layers[0]" and "states" give "layers[0].states". The
// empty prefix is the top level, where a leading dot would be wrong.
std::string Field(const std::string& prefix, const char* name) {
  return prefix.empty() ? std::string(name) : prefix + "." + name;
}
std::string Index(const std::string& prefix, size_t i) {
  return prefix + "[" + std::to_string(i) + "]";
}

// Points into `j`, so the result is valid only while `j` lives unchanged. A member that is present
// with the value null is still found; only an absent one gives nullptr.
const Json* Member(const Json& j, const char* name) {
  auto it = j.find(name);
  return it == j.end() ? nullptr : &*it;
}

// Reports misspelt names, which would otherwise go unnoticed because an absent optional member
// just keeps its default. `j` must be an object, since the iterators of other JSON values have no
// key.
void CheckMembers(Reader& r, const Json& j, const std::string& where,
                  std::initializer_list<const char*> allowed) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    const bool known =
        std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; });
    if (!known) r.Error(Field(where, it.key().c_str()), "unknown member");
  }
}

// Optional members keep `out` when absent; each reader reports a wrong type.
bool ReadBool(Reader& r, const Json& j, const std::string& where, const char* name, bool& out) {
  const Json* v = Member(j, name);
  // Absent counts as success, so a true result does not prove that `out` was set; callers that
  // need the member ask Require first.
  if (!v) return true;
  if (!v->is_boolean()) {
    r.Error(Field(where, name), "must be true or false");
    return false;
  }
  out = v->get<bool>();
  return true;
}
bool ReadFloat(Reader& r, const Json& j, const std::string& where, const char* name, float& out) {
  const Json* v = Member(j, name);
  if (!v) return true;
  if (!v->is_number()) {
    r.Error(Field(where, name), "must be a number");
    return false;
  }
  // Whole numbers are accepted too: 1 is read as 1.0.
  out = v->get<float>();
  return true;
}
bool ReadString(Reader& r, const Json& j, const std::string& where, const char* name,
                std::string& out) {
  const Json* v = Member(j, name);
  if (!v) return true;
  if (!v->is_string()) {
    r.Error(Field(where, name), "must be a string");
    return false;
  }
  out = v->get<std::string>();
  return true;
}
// Tests presence only. A null value passes here and is then refused by the typed reader that
// follows.
bool Require(Reader& r, const Json& j, const std::string& where, const char* name) {
  if (Member(j, name)) return true;
  r.Error(Field(where, name), "is required");
  return false;
}
// Gives nullptr both for an absent member, without an error, and for a wrong type, with one, so
// callers simply skip it. The elements are not checked here; the reader of each element makes sure
// it is an object.
const Json* ObjectArray(Reader& r, const Json& j, const std::string& where, const char* name) {
  const Json* v = Member(j, name);
  if (!v) return nullptr;
  if (!v->is_array()) {
    r.Error(Field(where, name), "must be an array");
    return nullptr;
  }
  return v;
}

// On failure the result is a null value, not an object, so callers must test `ok()` before reading
// members. The empty field name marks an error about the file as a whole.
Json ParseObject(Reader& r, std::string_view text) {
  Json j = ParseJson(text);
  if (j.is_discarded() || !j.is_object()) {
    r.Error("", "is not a JSON object");
    return Json();
  }
  return j;
}

// Matches the whole name, case included, and leaves `out` untouched when nothing fits.
bool ParseProperty(std::string_view name, ClipProperty& out) {
  static constexpr struct {
    const char* name;
    ClipProperty property;
  } kProperties[] = {
      {"localPosition.x", ClipProperty::PositionX}, {"localPosition.y", ClipProperty::PositionY},
      {"localPosition.z", ClipProperty::PositionZ}, {"localEulerAngles.x", ClipProperty::EulerX},
      {"localEulerAngles.y", ClipProperty::EulerY}, {"localEulerAngles.z", ClipProperty::EulerZ},
      {"localScale.x", ClipProperty::ScaleX},       {"localScale.y", ClipProperty::ScaleY},
      {"localScale.z", ClipProperty::ScaleZ},
  };
  for (const auto& p : kProperties) {
    if (name == p.name) {
      out = p.property;
      return true;
    }
  }
  return false;
}

// Needs `clip.length` to be read already, as key times are checked against it. A bad key is
// reported and skipped, so the remaining keys still get checked; the incomplete curve does no harm
// because the error makes Parse drop the clip.
void ReadCurve(Reader& r, const Json& c, const std::string& where, AnimationClip& clip) {
  if (!c.is_object()) {
    r.Error(where, "must be {\"path\": ..., \"property\": ..., \"keys\": [...]}");
    return;
  }
  CheckMembers(r, c, where, {"path", "property", "keys"});
  std::string path, propertyName;
  ReadString(r, c, where, "path", path);
  if (!Require(r, c, where, "property") || !ReadString(r, c, where, "property", propertyName)) {
    return;
  }
  // Has no value until ParseProperty succeeds; the failing branch returns before it could be read.
  ClipProperty property;
  if (!ParseProperty(propertyName, property)) {
    r.Error(Field(where, "property"),
            "unknown property '" + propertyName +
                "' (localPosition, localEulerAngles or localScale, then .x, .y or .z)");
    return;
  }
  const Json* keys = Member(c, "keys");
  if (!keys || !keys->is_array() || keys->empty()) {
    r.Error(Field(where, "keys"), "must be a non-empty array of [time, value, in, out]");
    return;
  }
  AnimationCurve curve;
  for (size_t i = 0; i < keys->size(); ++i) {
    const Json& k = (*keys)[i];
    const std::string at = Index(Field(where, "keys"), i);
    // The size test comes first so that the loop indexes only arrays of exactly four elements;
    // `ok` also ends the loop at the first element that is not a number.
    bool ok = k.is_array() && k.size() == 4;
    for (size_t n = 0; ok && n < 4; ++n) ok = k[n].is_number();
    if (!ok) {
      r.Error(at, "a key is [time, value, inTangent, outTangent]");
      continue;
    }
    const Keyframe key{k[0].get<float>(), k[1].get<float>(), k[2].get<float>(), k[3].get<float>()};
    // In a clip of length 1, a key at 1.00005 passes and one at 1.001 is refused. The start has no
    // slack, and an accepted time is kept as it is, not clamped to the length.
    if (key.time < 0 || key.time > clip.length + kTimeSlack) {
      r.Error(at, "time " + std::to_string(key.time) + " lies outside the clip (0 to " +
                      std::to_string(clip.length) + " s)");
      continue;
    }
    // Whether the key was taken is read from the key count: if it did not grow, the key is
    // reported as sharing its time with an earlier one.
    const size_t before = curve.Keys().size();
    curve.AddKey(key);
    if (curve.Keys().size() == before) r.Error(at, "two keys at the same time");
  }
  // Curves with the same path share one track, so x and y curves for "Arm" become two channels of
  // one track and WritePose handles the object once.
  auto track = std::find_if(clip.tracks.begin(), clip.tracks.end(),
                            [&](const AnimationClip::Track& t) { return t.path == path; });
  if (track == clip.tracks.end()) {
    clip.tracks.push_back({path, {}});
    // The push may have moved the vector's storage, so the iterator is taken afresh.
    track = clip.tracks.end() - 1;
  }
  // A track holds at most one channel per property; with two, the later one would silently
  // overwrite the earlier in WritePose.
  for (const AnimationClip::Channel& ch : track->channels) {
    if (ch.property == property) {
      r.Error(where, "a second curve for " + propertyName + " of '" + path + "'");
      return;
    }
  }
  track->channels.push_back({property, std::move(curve)});
}

// Like ReadCurve, this needs the clip's length first. A wrong argument is reported but the event
// is still added, since any error discards the whole clip in the end.
void ReadEvent(Reader& r, const Json& e, const std::string& where, AnimationClip& clip) {
  if (!e.is_object()) {
    r.Error(where, "must be {\"time\": ..., \"function\": ...}");
    return;
  }
  CheckMembers(r, e, where, {"time", "function", "int", "float", "string"});
  ClipEvent event;
  if (!Require(r, e, where, "time") || !ReadFloat(r, e, where, "time", event.time)) return;
  if (!Require(r, e, where, "function") || !ReadString(r, e, where, "function", event.function)) {
    return;
  }
  if (event.function.empty()) {
    r.Error(Field(where, "function"), "names no operation");
    return;
  }
  if (event.time < 0 || event.time > clip.length + kTimeSlack) {
    r.Error(Field(where, "time"),
            "lies outside the clip (0 to " + std::to_string(clip.length) + " s)");
    return;
  }
  // Counts the argument members present. `event.arg` follows the last one found, which is
  // unambiguous because more than one is an error; with none it keeps its default.
  int arguments = 0;
  if (const Json* v = Member(e, "int")) {
    ++arguments;
    event.arg = MethodArg::Int;
    // JSON tells 2 from 2.0: the first is an integer, the second is refused here.
    if (v->is_number_integer()) {
      event.intValue = v->get<int>();
    } else {
      r.Error(Field(where, "int"), "must be a whole number");
    }
  }
  if (Member(e, "float")) {
    ++arguments;
    event.arg = MethodArg::Float;
    ReadFloat(r, e, where, "float", event.floatValue);
  }
  if (Member(e, "string")) {
    ++arguments;
    event.arg = MethodArg::String;
    ReadString(r, e, where, "string", event.stringValue);
  }
  if (arguments > 1) {
    r.Error(where, "an event passes at most one argument (\"int\", \"float\" or \"string\")");
  }
  clip.events.push_back(std::move(event));
}

void ReadParameter(Reader& r, const Json& p, const std::string& where,
                   AnimatorController& controller) {
  if (!p.is_object()) {
    r.Error(where, "must be {\"name\": ..., \"type\": ...}");
    return;
  }
  CheckMembers(r, p, where, {"name", "type", "default"});
  AnimatorParameter param;
  std::string type;
  if (!Require(r, p, where, "name") || !ReadString(r, p, where, "name", param.name)) return;
  if (!Require(r, p, where, "type") || !ReadString(r, p, where, "type", type)) return;
  if (param.name.empty()) {
    r.Error(Field(where, "name"), "must not be empty");
    return;
  }
  // FindParameter compares this hash alone, so two parameters must not share one; the loop below
  // enforces that.
  param.id = HashName(param.name);
  if (type == "bool") {
    param.type = ParameterType::Bool;
    ReadBool(r, p, where, "default", param.defaultBool);
  } else if (type == "trigger") {
    param.type = ParameterType::Trigger;
    if (Member(p, "default")) r.Error(Field(where, "default"), "a trigger starts unset");
  } else if (type == "float") {
    param.type = ParameterType::Float;
    ReadFloat(r, p, where, "default", param.defaultFloat);
  } else if (type == "int") {
    param.type = ParameterType::Int;
    if (const Json* v = Member(p, "default")) {
      if (v->is_number_integer()) {
        param.defaultInt = v->get<int>();
      } else {
        r.Error(Field(where, "default"), "must be a whole number");
      }
    }
  } else {
    r.Error(Field(where, "type"), "must be \"bool\", \"trigger\", \"float\" or \"int\"");
    return;
  }
  for (const AnimatorParameter& other : controller.parameters) {
    // Names are compared before identifiers because equal names also hash alike, and the author
    // should be told of the duplicate rather than of a clash.
    if (other.name == param.name) {
      r.Error(Field(where, "name"), "a second parameter named '" + param.name + "'");
      return;
    }
    if (other.id == param.id) {
      r.Error(Field(where, "name"),
              "'" + param.name + "' and '" + other.name + "' share an identifier; rename one");
      return;
    }
  }
  controller.parameters.push_back(std::move(param));
}

// Adds one state, loading its clip through the database on the way. A state with a bad clip, speed
// or loop is still added, so transitions that name it do not raise misleading follow-up errors.
void ReadState(Reader& r, const Json& s, const std::string& where, AnimatorController& controller,
               AssetDatabase& db, World& world) {
  if (!s.is_object()) {
    r.Error(where, "must be {\"name\": ..., \"clip\": ...}");
    return;
  }
  CheckMembers(r, s, where, {"name", "clip", "speed", "loop"});
  AnimatorState state;
  if (!Require(r, s, where, "name") || !ReadString(r, s, where, "name", state.name)) return;
  // ReadTransition takes "Any" as a source meaning every state, so a state of that name could not
  // be told apart from it.
  if (state.name.empty() || state.name == "Any") {
    r.Error(Field(where, "name"),
            state.name.empty() ? "must not be empty" : "\"Any\" names every state in transitions");
    return;
  }
  state.id = HashName(state.name);
  for (const AnimatorState& other : controller.states) {
    if (other.name == state.name || other.id == state.id) {
      r.Error(Field(where, "name"), other.name == state.name
                                        ? "a second state named '" + state.name + "'"
                                        : "'" + state.name + "' and '" + other.name +
                                              "' share an identifier; rename one");
      return;
    }
  }
  // A state may have no clip: both an absent member and an explicit null leave `state.clip` unset
  // without an error.
  if (const Json* clip = Member(s, "clip"); clip && !clip->is_null()) {
    if (!clip->is_string()) {
      r.Error(Field(where, "clip"), "must be a clip path or null");
    } else {
      const std::string path = clip->get<std::string>();
      std::vector<LoadError> inner;
      Asset* asset = db.Load(path, AnimationClip::kAssetKind, world, inner);
      // Errors from the clip's own file join this reader's list, so they also count in `ok()` and
      // a broken clip fails the controller.
      for (LoadError& e : inner) r.errors.push_back(std::move(e));
      // Gives nullptr both when the load failed and when the asset is of another type, so one test
      // below covers the two.
      state.clip = dynamic_cast<const AnimationClip*>(asset);
      if (!state.clip) r.Error(Field(where, "clip"), "cannot load clip '" + path + "'");
    }
  }
  // ReadFloat is also true when "speed" is absent, in which case the default speed is what gets
  // tested.
  if (ReadFloat(r, s, where, "speed", state.speed) && !(state.speed > 0)) {
    r.Error(Field(where, "speed"), "must be greater than 0");
  }
  // Has to follow the clip's loading: the clip's own setting is the default, a clipless state
  // loops, and a "loop" member on the state overrides either.
  state.loop = state.clip ? state.clip->loop : true;
  ReadBool(r, s, where, "loop", state.loop);
  controller.states.push_back(std::move(state));
}

// Resolves the parameter name to an index and fills `out` with the one test that suits the
// parameter's type. The parameters must all be read by now.
void ReadCondition(Reader& r, const Json& c, const std::string& where,
                   const AnimatorController& controller, AnimatorCondition& out) {
  if (!c.is_object()) {
    r.Error(where, "must be {\"parameter\": ..., ...}");
    return;
  }
  CheckMembers(r, c, where, {"parameter", "equals", "notEquals", "greater", "less"});
  std::string name;
  if (!Require(r, c, where, "parameter") || !ReadString(r, c, where, "parameter", name)) return;
  out.parameter = controller.FindParameter(HashName(name));
  // The lookup goes by hash, so an unknown name could hit a parameter that happens to hash alike;
  // comparing the names rules that out.
  if (out.parameter < 0 || controller.parameters[out.parameter].name != name) {
    r.Error(Field(where, "parameter"), "no parameter named '" + name + "'");
    return;
  }
  const ParameterType type = controller.parameters[out.parameter].type;

  static constexpr struct {
    const char* member;
    AnimatorCondition::Test test;
  } kTests[] = {{"equals", AnimatorCondition::Test::Equals},
                {"notEquals", AnimatorCondition::Test::NotEquals},
                {"greater", AnimatorCondition::Test::Greater},
                {"less", AnimatorCondition::Test::Less}};
  const Json* value = nullptr;
  const char* member = nullptr;
  // Goes through all four test names to catch a second one, and stores the test before its value
  // is checked against the parameter type.
  for (const auto& t : kTests) {
    if (const Json* v = Member(c, t.member)) {
      if (value) {
        r.Error(where, "a condition makes one test");
        return;
      }
      value = v;
      member = t.member;
      out.test = t.test;
    }
  }
  // Errors point at the test member if there is one, otherwise at the whole condition.
  const std::string at = member ? Field(where, member) : where;
  switch (type) {
    case ParameterType::Trigger:
      if (value) r.Error(at, "a trigger condition names only the parameter");
      out.test = AnimatorCondition::Test::Set;
      break;
    case ParameterType::Bool:
      // Naming just a bool parameter means "is true"; the opposite is written "equals": false, as
      // "notEquals" is refused for bools.
      if (!value) {
        out.test = AnimatorCondition::Test::Equals;
        out.boolValue = true;
      } else if (out.test != AnimatorCondition::Test::Equals || !value->is_boolean()) {
        r.Error(at, "a bool is tested with \"equals\": true or false");
      } else {
        out.boolValue = value->get<bool>();
      }
      break;
    case ParameterType::Float:
      if (!value || !value->is_number()) {
        r.Error(at,
                "a float is tested with \"greater\", \"less\", \"equals\" or \"notEquals\" "
                "and a number");
      } else {
        out.floatValue = value->get<float>();
      }
      break;
    case ParameterType::Int:
      // Stricter than the float case: 3 is accepted, 3.5 and 3.0 are not.
      if (!value || !value->is_number_integer()) {
        r.Error(at,
                "an int is tested with \"greater\", \"less\", \"equals\" or \"notEquals\" "
                "and a whole number");
      } else {
        out.intValue = value->get<int>();
      }
      break;
  }
}

// Reads one transition and files it under its source state, or in the controller's separate list
// when the source is "Any". All states must be in place, since both ends are looked up among them.
void ReadTransition(Reader& r, const Json& t, const std::string& where,
                    AnimatorController& controller) {
  if (!t.is_object()) {
    r.Error(where, "must be {\"from\": ..., \"to\": ..., ...}");
    return;
  }
  CheckMembers(r, t, where,
               {"from", "to", "conditions", "hasExitTime", "exitTime", "canTransitionToSelf"});
  std::string from, to;
  if (!Require(r, t, where, "from") || !ReadString(r, t, where, "from", from)) return;
  if (!Require(r, t, where, "to") || !ReadString(r, t, where, "to", to)) return;
  const bool fromAny = from == "Any";
  // The -1 for "Any" is a placeholder; each use of `fromIndex` as an index below is reached only
  // for a named state.
  const int fromIndex = fromAny ? -1 : controller.FindState(HashName(from));
  if (!fromAny && (fromIndex < 0 || controller.states[fromIndex].name != from)) {
    r.Error(Field(where, "from"), "no state named '" + from + "'");
    return;
  }
  AnimatorTransition transition;
  transition.to = controller.FindState(HashName(to));
  if (transition.to < 0 || controller.states[transition.to].name != to) {
    r.Error(Field(where, "to"), "no state named '" + to + "'");
    return;
  }
  if (const Json* conditions = ObjectArray(r, t, where, "conditions")) {
    // One slot per condition up front, each filled in place. A condition that fails leaves a
    // partly filled slot, which is dropped with the controller.
    transition.conditions.resize(conditions->size());
    for (size_t i = 0; i < conditions->size(); ++i) {
      ReadCondition(r, (*conditions)[i], Index(Field(where, "conditions"), i), controller,
                    transition.conditions[i]);
    }
  }
  ReadBool(r, t, where, "hasExitTime", transition.hasExitTime);
  if (Member(t, "exitTime")) {
    // Depends on "hasExitTime" having been read just before. An exit time without it is an error,
    // as it would have no effect.
    if (!transition.hasExitTime) {
      r.Error(Field(where, "exitTime"), "is read only with \"hasExitTime\": true");
    } else if (ReadFloat(r, t, where, "exitTime", transition.exitTime) && transition.exitTime < 0) {
      r.Error(Field(where, "exitTime"), "must not be negative");
    }
  }
  ReadBool(r, t, where, "canTransitionToSelf", transition.canTransitionToSelf);
  if (transition.canTransitionToSelf && !fromAny) {
    r.Error(Field(where, "canTransitionToSelf"), "applies to \"Any\" transitions only");
  }
  // An empty "conditions" array counts as none, the same as leaving the member out.
  if (transition.conditions.empty() && !transition.hasExitTime) {
    r.Error(where, "a transition needs conditions or an exit time, or it fires every frame");
  }
  if (fromAny) {
    controller.anyStateTransitions.push_back(std::move(transition));
  } else {
    controller.states[fromIndex].transitions.push_back(std::move(transition));
  }
}

// The world is not needed for a clip; the parameter is there to match the loader signature shared
// with LoadController.
std::unique_ptr<Asset> LoadClip(std::string_view path, AssetDatabase& db, World&,
                                std::vector<LoadError>& errors) {
  std::string text, error;
  if (!db.ReadText(path, text, error)) {
    errors.push_back({std::string(path), "", "", error});
    return nullptr;
  }
  return AnimationClip::Parse(text, path, errors);
}

std::unique_ptr<Asset> LoadController(std::string_view path, AssetDatabase& db, World& world,
                                      std::vector<LoadError>& errors) {
  std::string text, error;
  if (!db.ReadText(path, text, error)) {
    errors.push_back({std::string(path), "", "", error});
    return nullptr;
  }
  return AnimatorController::Parse(text, path, db, world, errors);
}

}  // namespace

// Returns nullptr if anything in the text is wrong, with the reasons appended to `errors`. The
// length comes first, then curves and events, each checked against it.
std::unique_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, std::string_view file,
                                                    std::vector<LoadError>& errors) {
  Reader r(file, errors);
  const Json j = ParseObject(r, text);
  if (!r.ok()) return nullptr;
  CheckMembers(r, j, "", {"length", "loop", "curves", "events"});
  auto clip = std::make_unique<AnimationClip>();
  if (Require(r, j, "", "length") && ReadFloat(r, j, "", "length", clip->length) &&
      !(clip->length > 0)) {
    r.Error("length", "must be greater than 0");
  }
  if (!r.ok()) return nullptr;  // key and event checks need the length
  ReadBool(r, j, "", "loop", clip->loop);
  if (const Json* curves = ObjectArray(r, j, "", "curves")) {
    for (size_t i = 0; i < curves->size(); ++i) {
      ReadCurve(r, (*curves)[i], Index("curves", i), *clip);
    }
  }
  if (const Json* events = ObjectArray(r, j, "", "events")) {
    for (size_t i = 0; i < events->size(); ++i) {
      ReadEvent(r, (*events)[i], Index("events", i), *clip);
    }
  }
  // A stable sort keeps events of equal time in file order: times 0.5, 0.2, 0.5 become 0.2, then
  // the first 0.5, then the second.
  std::stable_sort(clip->events.begin(), clip->events.end(),
                   [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  if (!r.ok()) return nullptr;
  return clip;
}

// Returns an index into `parameters`, or -1. It compares identifiers only, so a caller starting
// from a name must compare that as well. Conditions store these indices, so the list must not be
// reordered after parsing.
int AnimatorController::FindParameter(int id) const {
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// As FindParameter, for `states`. Transition targets and `defaultState` hold these indices.
int AnimatorController::FindState(int id) const {
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

std::unique_ptr<AnimatorController> AnimatorController::Parse(std::string_view text,
                                                              std::string_view file,
                                                              AssetDatabase& db, World& world,
                                                              std::vector<LoadError>& errors) {
  Reader r(file, errors);
  const Json j = ParseObject(r, text);
  if (!r.ok()) return nullptr;
  CheckMembers(r, j, "", {"parameters", "layers"});
  auto controller = std::make_unique<AnimatorController>();
  if (const Json* params = ObjectArray(r, j, "", "parameters")) {
    for (size_t i = 0; i < params->size(); ++i) {
      ReadParameter(r, (*params)[i], Index("parameters", i), *controller);
    }
  }
  const Json* layers = Member(j, "layers");
  // The tests run in this order so that the first element is looked at only once the array is
  // known to have one.
  if (!layers || !layers->is_array() || layers->size() != 1 || !(*layers)[0].is_object()) {
    r.Error("layers", "must hold exactly one layer: [{\"states\": [...], ...}]");
    return nullptr;
  }
  const Json& layer = (*layers)[0];
  const std::string where = "layers[0]";
  CheckMembers(r, layer, where, {"name", "defaultState", "states", "transitions"});
  std::string layerName;
  // Read just to have its type checked; the name itself is not kept.
  ReadString(r, layer, where, "name", layerName);
  const Json* states = ObjectArray(r, layer, where, "states");
  if (!states || states->empty()) {
    r.Error(Field(where, "states"), "a layer needs at least one state");
    return nullptr;
  }
  // All states are read before the first transition, so a transition may lead to a state that
  // stands later in the file.
  for (size_t i = 0; i < states->size(); ++i) {
    ReadState(r, (*states)[i], Index(Field(where, "states"), i), *controller, db, world);
  }
  std::string defaultName;
  // An absent or empty name is no error and leaves `defaultState` at its initial value.
  if (ReadString(r, layer, where, "defaultState", defaultName) && !defaultName.empty()) {
    const int index = controller->FindState(HashName(defaultName));
    if (index < 0 || controller->states[index].name != defaultName) {
      r.Error(Field(where, "defaultState"), "no state named '" + defaultName + "'");
    } else {
      controller->defaultState = index;
    }
  }
  if (const Json* transitions = ObjectArray(r, layer, where, "transitions")) {
    for (size_t i = 0; i < transitions->size(); ++i) {
      ReadTransition(r, (*transitions)[i], Index(Field(where, "transitions"), i), *controller);
    }
  }
  // The largest track count among the clips in use: clips with 3, 7 and 5 tracks give 7. States
  // without a clip do not count.
  for (const AnimatorState& s : controller->states) {
    if (s.clip) controller->maxTracks = std::max(controller->maxTracks, s.clip->tracks.size());
  }
  if (!r.ok()) return nullptr;
  return controller;
}

// Links each asset kind to its loader. Controllers need both entries, because ReadState asks the
// database for clips by kind.
void RegisterAnimationAssets() {
  AssetDatabase::RegisterKind(AnimationClip::kAssetKind, &LoadClip);
  AssetDatabase::RegisterKind(AnimatorController::kAssetKind, &LoadController);
}

// Poses the objects at `time`; `targets[k]` is the object for `tracks[k]`. Tracks beyond the end
// of `targets` and tracks with an empty reference are skipped. Only the axes that have a curve
// change: a y curve giving 2 turns a local position of (1, 0, 3) into (1, 2, 3).
void AnimationClip::WritePose(float time, const std::vector<Ref<SceneObject>>& targets) const {
  for (size_t k = 0; k < tracks.size() && k < targets.size(); ++k) {
    SceneObject* target = targets[k].get();
    if (!target) continue;
    Transform& tr = target->transform();
    Vec3 position{}, euler{}, scale{};
    bool hasPosition = false, hasEuler = false, hasScale = false;
    for (const Channel& ch : tracks[k].channels) {
      const float v = ch.curve.Evaluate(time);
      // Relies on ClipProperty counting from 0 through position, Euler angles and scale, each in
      // the order x, y, z. EulerY is then 4, and 4 % 3 = 1 is the y axis. The range tests below
      // need the same order.
      const int axis = static_cast<int>(ch.property) % 3;
      if (ch.property <= ClipProperty::PositionZ) {
        // The first position channel fetches all three values, so axes without a curve keep
        // theirs. Fetching again for a later channel would lose the axis already set, as nothing
        // is written back until the loop ends.
        if (!hasPosition) position = tr.localPosition();
        hasPosition = true;
        position[axis] = v;
      } else if (ch.property <= ClipProperty::EulerZ) {
        // Read only when needed: reading Euler angles back is not free.
        if (!hasEuler) euler = tr.localEulerAngles();
        hasEuler = true;
        euler[axis] = v;
      } else {
        if (!hasScale) scale = tr.localScale();
        hasScale = true;
        scale[axis] = v;
      }
    }
    // Each group is written once, after all channels, so the object never takes on a half-updated
    // vector, and groups without a curve are left alone.
    if (hasPosition) tr.SetLocalPosition(position);
    if (hasEuler) tr.SetLocalEulerAngles(euler);
    if (hasScale) tr.SetLocalScale(scale);
  }
}

}  // namespace eng
