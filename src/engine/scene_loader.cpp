/*
 * Turns scene JSON into a dormant Scene and gathers every problem it meets as a LoadError, so one
 * run can report many mistakes. LoadSceneFile reads the text and LoadSceneText parses it, then
 * BuildObject walks the object tree, handing entries with a "template" to BuildCopy and components
 * to BuildComponent. One LoadContext per load travels through all of them: it holds the object
 * path and field that label errors, and it is what a FieldCursor reports to. References to objects
 * are queued while fields are read and resolved after the whole tree exists. A load that added any
 * error returns null instead of a partial scene.
 */
#include "engine/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/assets.h"
#include "engine/component_type.h"
#include "engine/json_text.h"
#include "engine/world.h"

namespace eng {

using Json = nlohmann::json;

// Joins the parts that are set, for example: levels/a.json: object 'Stage/Enemy': field
// 'Mover.speed': expected a number, found a string. An empty object path or field drops its part,
// so a problem of the whole file reads as file and message.
std::string LoadError::ToString() const {
  std::string s = file;
  if (!objectPath.empty()) s += ": object '" + objectPath + "'";
  if (!field.empty()) s += ": field '" + field + "'";
  s += ": " + message;
  return s;
}

// One error per line with no newline at the end; an empty list gives an empty string.
std::string FormatErrors(const std::vector<LoadError>& errors) {
  std::string s;
  for (const LoadError& e : errors) {
    if (!s.empty()) s += '\n';
    s += e.ToString();
  }
  return s;
}

namespace {

// Everything the field readers need while one file is read.
struct LoadContext {
  std::string file;
  World& world;
  AssetDatabase& assets;
  // The caller's list, which may hold entries from earlier loads. Indices kept into it stay valid
  // because this code appends to it and edits messages but removes nothing.
  std::vector<LoadError>& errors;
  std::string objectPath;  // of the object being read
  std::string field;       // of the field being read

  int depth = 0;  // of the object being read: 1 for a root
  bool tooDeep = false;

  // The designer field being read, so that a later "set" entry of a copy can take back the
  // references an earlier one left pending on the same field.
  const Component* owner = nullptr;
  const FieldInfo* ownerField = nullptr;

  // Where a queued reference was written. The context's own path and field have moved on by the
  // time references resolve, so they are kept here for the error.
  struct Site {
    std::string objectPath;
    std::string field;
  };
  struct Pending {
    std::string path;
    std::string componentType;
    // Address of the storage to fill, inside the component. It has to stay valid until the end of
    // the load, which is why a repeated read of a field first drops that field's queued entries.
    void* field;
    FieldCursor::Resolve resolve;
    size_t site;  // in `sites`: the entries of one list share theirs
    const Component* owner;
    const FieldInfo* ownerField;
  };
  std::vector<Site> sites;
  std::vector<Pending> pending;

  // Assets this file failed to load: the first naming says so, the later ones are counted.
  struct FailedAsset {
    std::string path;
    size_t error;  // in `errors`
    size_t more;
  };
  std::vector<FailedAsset> failedAssets;

  void Error(std::string message) {
    errors.push_back({file, objectPath, field, std::move(message)});
  }
};

// The cursor holds its JSON node and its context as untyped pointers; these two casts are right
// only for the address of a Json and of a LoadContext.
const Json& J(const void* p) {
  return *static_cast<const Json*>(p);
}
LoadContext& C(void* p) {
  return *static_cast<LoadContext*>(p);
}

const char* KindName(FieldCursor::Kind k) {
  switch (k) {
    case FieldCursor::Kind::Null:
      return "null";
    case FieldCursor::Kind::Bool:
      return "a flag";
    case FieldCursor::Kind::Int:
      return "an integer";
    case FieldCursor::Kind::Float:
      return "a number";
    case FieldCursor::Kind::String:
      return "a string";
    case FieldCursor::Kind::Array:
      return "an array";
    case FieldCursor::Kind::Object:
      return "an object";
  }
  return "?";
}

}  // namespace

// ---- FieldCursor ----------------------------------------------------------------------

FieldCursor::Kind FieldCursor::kind() const {
  const Json& j = J(json_);
  if (j.is_null()) return Kind::Null;
  if (j.is_boolean()) return Kind::Bool;
  // Tested before is_number, which is true for integers as well; in the other order no value would
  // ever be reported as an integer.
  if (j.is_number_integer()) return Kind::Int;
  if (j.is_number()) return Kind::Float;
  if (j.is_string()) return Kind::String;
  if (j.is_array()) return Kind::Array;
  return Kind::Object;
}

// Like the other Read overloads, it leaves the output untouched on failure, so the value held
// before survives a bad entry.
bool FieldCursor::Read(bool& out) const {
  if (!J(json_).is_boolean()) {
    Error(std::string("expected a flag, found ") + KindName(kind()));
    return false;
  }
  out = J(json_).get<bool>();
  return true;
}

bool FieldCursor::Read(int& out) const {
  const Json& j = J(json_);
  if (!j.is_number_integer()) {
    Error(std::string("expected an integer, found ") + KindName(kind()));
    return false;
  }
  // Set while a designer field is read and null for plain members such as "layer", which then get
  // only the int limits. Cursors made by At and Member share the context, so a field's range also
  // holds for integers nested inside it.
  const FieldInfo* field = C(context_).ownerField;
  const bool ranged = field && field->ranged;
  const auto rangeError = [&] {
    Error("must be from " + std::to_string(field->range.min) + " to " +
          std::to_string(field->range.max) + ", found " + j.dump());
  };
  // An unsigned value above the long long maximum wraps here: 18446744073709551615 becomes -1 and
  // would pass the signed limits. The separate unsigned comparison below catches it.
  const long long v = j.get<long long>();
  if (v < INT32_MIN || v > INT32_MAX ||
      (j.is_number_unsigned() && j.get<unsigned long long>() > INT32_MAX)) {
    // A ranged field names its own range even when the value does not fit an int, so the message
    // tells what would be accepted.
    if (ranged) {
      rangeError();
    } else {
      Error("integer out of range");
    }
    return false;
  }
  if (ranged && (v < field->range.min || v > field->range.max)) {
    rangeError();
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

// Takes integers too, so 2 and 2.0 both read as a number.
bool FieldCursor::Read(float& out) const {
  const Json& j = J(json_);
  if (!j.is_number()) {
    Error(std::string("expected a number, found ") + KindName(kind()));
    return false;
  }
  const double v = j.get<double>();
  if (!std::isfinite(v)) {
    Error("number out of range");
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

bool FieldCursor::Read(std::string& out) const {
  if (!J(json_).is_string()) {
    Error(std::string("expected a string, found ") + KindName(kind()));
    return false;
  }
  out = J(json_).get<std::string>();
  return true;
}

// An expected size of 0 accepts any length, an empty array included.
bool FieldCursor::ExpectArray(size_t expected) const {
  const Json& j = J(json_);
  if (!j.is_array()) {
    Error(std::string("expected an array, found ") + KindName(kind()));
    return false;
  }
  if (expected && j.size() != expected) {
    Error("expected " + std::to_string(expected) + " numbers, found " + std::to_string(j.size()));
    return false;
  }
  return true;
}

size_t FieldCursor::Size() const {
  return J(json_).is_array() ? J(json_).size() : 0;
}

// The index is not checked, so it must be below Size(). The result is a copy of this cursor moved
// to the entry, with the same context and the same error handling.
FieldCursor FieldCursor::At(size_t index) const {
  FieldCursor c = *this;
  c.json_ = &J(json_)[index];
  return c;
}

bool FieldCursor::ExpectObject() const {
  if (!J(json_).is_object()) {
    Error(std::string("expected an object, found ") + KindName(kind()));
    return false;
  }
  return true;
}

bool FieldCursor::Has(const char* member) const {
  return J(json_).is_object() && J(json_).contains(member);
}

// Throws when the member is absent or the node is not an object, so ask Has first.
FieldCursor FieldCursor::Member(const char* member) const {
  FieldCursor c = *this;
  c.json_ = &J(json_).at(member);
  return c;
}

// With a holder set, the first message is kept there and later ones are dropped; nothing reaches
// the load's error list. That lets a list reader turn many bad entries into one line.
void FieldCursor::Error(const std::string& message) const {
  if (held_) {
    if (held_->empty()) *held_ = message;
    return;
  }
  C(context_).Error(message);
}

namespace detail {
// Makes one line for a whole list. With 3 bad entries out of 10, the first at index 4, it reads
// "entry 4: ... (3 of 10 entries are bad)"; the count is left out when one entry is bad.
void ReportBadEntries(const FieldCursor& c, size_t bad, size_t size, size_t firstIndex,
                      const std::string& first) {
  std::string message = "entry " + std::to_string(firstIndex) + ": " +
                        (first.empty() ? std::string("a bad value") : first);
  if (bad > 1) {
    message += " (" + std::to_string(bad) + " of " + std::to_string(size) + " entries are bad)";
  }
  c.Error(message);
}
}  // namespace detail

// Queues a reference to be looked up once all objects exist. A new site is opened only when the
// object path or field differs from the last one, so the entries of one list get the same site
// number and their failures can later be merged.
void FieldCursor::DeferReference(const std::string& path, const std::string& componentType,
                                 void* field, Resolve resolve) const {
  LoadContext& c = C(context_);
  if (c.sites.empty() || c.sites.back().objectPath != c.objectPath ||
      c.sites.back().field != c.field) {
    c.sites.push_back({c.objectPath, c.field});
  }
  c.pending.push_back(
      {path, componentType, field, resolve, c.sites.size() - 1, c.owner, c.ownerField});
}

// Returns the asset, or null after reporting. The first failing use of a path in this file adds an
// error and remembers its index; later uses raise a counter that LoadSceneText writes into that
// message at the end.
Asset* FieldCursor::LoadAsset(const std::string& path, const char* assetKind) const {
  LoadContext& c = C(context_);
  std::vector<LoadError> inner;
  // An asset that failed before has had its errors reported: only this naming is news.
  const bool failedBefore = c.assets.Failed(path);
  Asset* a = c.assets.Load(path, assetKind, c.world, inner);
  if (a) return a;
  if (!quiet_ && !failedBefore) {
    for (LoadError& e : inner) c.errors.push_back(std::move(e));
  }
  // A held message does not go into the error list, so there would be no entry for an index to
  // point at; such failures are not counted here.
  if (!held_) {
    for (LoadContext::FailedAsset& f : c.failedAssets) {
      if (f.path == path) {
        ++f.more;
        return nullptr;
      }
    }
    // The current size is the index the error reported just below will get, so nothing may be
    // appended in between. With 2 errors before and 1 inner error just added, the index is 3.
    c.failedAssets.push_back({path, c.errors.size(), 0});
  }
  Error("cannot load " + std::string(assetKind) + " '" + path + "'");
  return nullptr;
}

// ---- Scene files ----------------------------------------------------------------------

namespace {

// Reports each member that is not in the allowed list, under that member's own name as the field.
// It must be given a JSON object, since iterators of other kinds have no key. Callers here ignore
// the result: the added error alone makes the load fail.
bool CheckMembers(LoadContext& c, const Json& j, std::initializer_list<const char*> allowed,
                  const char* what) {
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const bool known =
        std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; });
    if (!known) {
      const std::string saved = c.field;
      c.field = it.key();
      c.Error(std::string("unknown member of ") + what);
      c.field = saved;
      ok = false;
    }
  }
  return ok;
}

// Returns true only when the member is present and read well. An absent member is no error and
// leaves the output as it was. The field label is cleared afterwards, so a caller that had its own
// label set must set it again.
template <class V>
bool ReadValue(LoadContext& c, const Json& j, const char* member, V& out) {
  if (!j.contains(member)) return false;
  c.field = member;
  const bool ok = FieldTraits<V>::Read(FieldCursor(&j.at(member), &c), out);
  c.field.clear();
  return ok;
}

// Reads the designer fields listed in `fields` over the values `component` holds.
void ReadFields(LoadContext& c, const ComponentType& type, const Json& fields, Component& component,
                bool again = false) {
  const std::string typeName = type.name;
  if (!fields.is_object()) {
    c.field = typeName;
    c.Error("\"fields\" must be an object");
    c.field.clear();
    return;
  }
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    // Labels errors as type and field, such as "Mover.speed".
    c.field = typeName + "." + it.key();
    const auto& infos = type.fields;
    auto info = std::find_if(infos.begin(), infos.end(),
                             [&](const FieldInfo& f) { return it.key() == f.name; });
    if (info == infos.end()) {
      c.Error("unknown field of " + typeName);
    } else {
      // A field set a second time (a copy's "set" entries) forgets what the first left
      // pending: the read may replace the storage those references would write to.
      if (again) {
        std::erase_if(c.pending, [&](const LoadContext::Pending& p) {
          return p.owner == &component && p.ownerField == &*info;
        });
      }
      // Marks the field as being read: Read(int) takes its range from here, and DeferReference
      // stores both pointers so that a later "set" can find and drop the entries.
      c.owner = &component;
      c.ownerField = &*info;
      info->read(FieldCursor(&it.value(), &c), component);
      c.owner = nullptr;
      c.ownerField = nullptr;
    }
    c.field.clear();
  }
}

// Builds one component and adds it to the object. A component with an unusable type is reported
// and skipped, while one with bad fields is still added, so that reading goes on and finds further
// errors.
void BuildComponent(LoadContext& c, const Json& j, SceneObject& object) {
  if (!j.is_object()) {
    c.Error("a component must be an object {\"type\": ..., \"fields\": {...}}");
    return;
  }
  CheckMembers(c, j, {"type", "fields", "enabled"}, "a component");
  if (!j.contains("type") || !j["type"].is_string()) {
    c.Error("a component needs a \"type\" name");
    return;
  }
  const std::string typeName = j["type"].get<std::string>();
  const ComponentType* type = ComponentRegistry::Global().Find(typeName);
  if (!type) {
    c.Error("unknown component type " + typeName);
    return;
  }
  if (!type->create) {
    c.Error("component type " + typeName + " cannot be placed in a scene");
    return;
  }
  std::unique_ptr<Component> component(type->create());
  if (j.contains("enabled")) {
    bool enabled = true;
    if (ReadValue(c, j, "enabled", enabled)) component->SetEnabled(enabled);
  }
  // References queued here point into the component's heap storage. Handing over the unique_ptr
  // below does not move that storage, so the addresses stay good.
  if (j.contains("fields")) ReadFields(c, *type, j["fields"], *component);
  object.AddComponent(std::move(component));
}

// The members a plain object, a copy and a copy's "set" entry share; only what is listed
// changes.
void ReadPlacement(LoadContext& c, const Json& j, SceneObject& object) {
  // The starting values of these locals never reach the object by themselves: each setter runs
  // only after its member was read.
  std::string tag;
  if (ReadValue(c, j, "tag", tag)) object.SetTag(tag);
  int layer = 0;
  if (ReadValue(c, j, "layer", layer)) {
    if (layer < 0 || layer > 31) {
      c.field = "layer";
      c.Error("a layer is a number from 0 to 31");
      c.field.clear();
    }
    object.SetLayer(layer);
  }
  bool active = true;
  if (ReadValue(c, j, "active", active)) object.SetActive(active);
  Vec3 v{0.f};
  if (ReadValue(c, j, "position", v)) object.transform().SetLocalPosition(v);
  Quat q{1.f, 0.f, 0.f, 0.f};
  if (ReadValue(c, j, "rotation", q)) object.transform().SetLocalRotation(q);
  Vec3 s{1.f};
  if (ReadValue(c, j, "scale", s)) object.transform().SetLocalScale(s);
}

void BuildObject(LoadContext& c, Scene& scene, const Json& j, SceneObject* parent,
                 const std::string& parentPath);

// Reads the optional "name" of an object or copy: true with `name` set when it is valid,
// left as it was when absent. Reports and returns false when it is present and bad.
bool ReadName(LoadContext& c, const Json& j, const std::string& parentPath, std::string& name,
              bool required) {
  const std::string savedPath = c.objectPath;
  const bool present = j.contains("name");
  if ((!present && required) ||
      (present && (!j["name"].is_string() || j["name"].get<std::string>().empty()))) {
    // No usable name exists to build a path from, so the error is placed by its parent, as in
    // "Stage/?".
    c.objectPath = parentPath.empty() ? "?" : parentPath + "/?";
    c.Error("an object needs a non-empty \"name\"");
    c.objectPath = savedPath;
    return false;
  }
  if (!present) return true;
  name = j["name"].get<std::string>();
  // Scene::Find splits paths at '/', so an object with a slash in its name could not be reached by
  // a reference.
  if (name.find('/') != std::string::npos) {
    c.objectPath = parentPath.empty() ? name : parentPath + "/" + name;
    c.Error("an object name cannot hold '/'");
    c.objectPath = savedPath;
    return false;
  }
  return true;
}

void ReadChildren(LoadContext& c, Scene& scene, const Json& j, SceneObject& object,
                  const std::string& path) {
  if (!j.contains("children")) return;
  if (!j["children"].is_array()) {
    c.field = "children";
    c.Error("must be an array");
    c.field.clear();
    return;
  }
  for (const Json& child : j["children"]) BuildObject(c, scene, child, &object, path);
}

// Copies a template's tree under `parent` the way World::Instantiate does (designer
// values, enabled flags, placement), recording original -> copy for the reference remap.
SceneObject& CopyTree(LoadContext& c, Scene& scene, const SceneObject& original,
                      SceneObject* parent, RefRemap& remap, std::vector<Component*>& made) {
  SceneObject& copy = scene.CreateObject(original.name(), parent);
  remap.Add(&original, &copy);
  copy.SetTag(original.tag());
  copy.SetLayer(original.layer());
  copy.transform().SetLocalPosition(original.transform().localPosition());
  copy.transform().SetLocalRotation(original.transform().localRotation());
  copy.transform().SetLocalScale(original.transform().localScale());
  copy.SetActive(original.activeSelf());
  for (const auto& from : original.components()) {
    // Templates read from files hold only types that `create`; one made in code may not.
    const ComponentType& type = from->type();
    if (!type.create) {
      c.Error(std::string("component type ") + type.name + " of the template cannot be copied");
      continue;
    }
    std::unique_ptr<Component> cc(type.create());
    for (const FieldInfo& f : type.fields) f.copy(*from, *cc);
    cc->SetEnabled(from->enabled());
    Component& added = copy.AddComponent(std::move(cc));
    remap.Add(from.get(), &added);
    made.push_back(&added);
  }
  for (const Transform* child : original.transform().children()) {
    CopyTree(c, scene, child->sceneObject(), &copy, remap, made);
  }
  return copy;
}

// Levels below `object`, itself included.
int TreeDepth(const SceneObject& object) {
  int deepest = 0;
  for (const Transform* child : object.transform().children()) {
    deepest = std::max(deepest, TreeDepth(child->sceneObject()));
  }
  return deepest + 1;
}

// One entry of a copy's "set": changes an object of the copied tree (its placement, the
// designer fields of one of its components).
void ApplySetEntry(LoadContext& c, const Json& entry, SceneObject& copy,
                   const std::string& copyPath, const std::string& templatePath) {
  // Set anew for each entry, because the one before may have left the path of a nested object
  // here. BuildCopy puts the copy's path back after the last.
  c.objectPath = copyPath;
  if (!entry.is_object()) {
    c.field = "set";
    c.Error("every entry must be an object {\"object\": ..., \"type\": ..., \"fields\": ...}");
    c.field.clear();
    return;
  }
  CheckMembers(c, entry,
               {"object", "type", "index", "fields", "tag", "layer", "active", "position",
                "rotation", "scale"},
               "a \"set\" entry");
  // Without "object", or with an empty one, the entry changes the copy's top object.
  SceneObject* target = &copy;
  if (entry.contains("object")) {
    std::string relative;
    if (!ReadValue(c, entry, "object", relative)) return;
    if (!relative.empty()) {
      Transform* t = copy.transform().Find(relative);
      if (!t) {
        c.field = "set";
        c.Error("no object '" + relative + "' in the copy of " + templatePath);
        c.field.clear();
        return;
      }
      target = &t->sceneObject();
      c.objectPath = copyPath + "/" + relative;
    }
  }
  // Placement is applied before the component part is looked at, so an entry may change placement
  // alone and need no "type".
  ReadPlacement(c, entry, *target);

  const bool hasType = entry.contains("type");
  if (!hasType) {
    if (entry.contains("fields") || entry.contains("index")) {
      c.field = entry.contains("fields") ? "fields" : "index";
      c.Error("needs the \"type\" of the component it changes");
      c.field.clear();
    }
    return;
  }
  std::string typeName;
  if (!ReadValue(c, entry, "type", typeName)) return;
  c.field = typeName;
  const ComponentType* type = ComponentRegistry::Global().Find(typeName);
  if (!type) {
    c.Error("unknown component type " + typeName);
    c.field.clear();
    return;
  }
  std::vector<Component*> ofType;
  for (const auto& comp : target->components()) {
    // Compares addresses, which works because both sides refer to the one description of the type.
    if (&comp->type() == type) ofType.push_back(comp.get());
  }
  // Counts among components of the same type, not all of them: on an object holding A, B, A, type
  // A with index 1 is the third component. Without "index" the first one is changed.
  int index = 0;
  if (entry.contains("index")) {
    if (!ReadValue(c, entry, "index", index)) return;
    // ReadValue cleared the label, and the errors below are meant to name the component type.
    c.field = typeName;
  }
  if (ofType.empty()) {
    c.Error("the object has no component " + typeName);
  } else if (index < 0 || static_cast<size_t>(index) >= ofType.size()) {
    c.Error("\"index\" " + std::to_string(index) + " names no component: the object has " +
            std::to_string(ofType.size()) + " of type " + typeName);
  } else if (!entry.contains("fields")) {
    c.Error("a \"type\" needs the \"fields\" to set");
  } else {
    c.field.clear();
    ReadFields(c, *type, entry["fields"], *ofType[static_cast<size_t>(index)], /*again=*/true);
  }
  c.field.clear();
}

// A copy of an object template in place of an object: the template's tree, then the
// copy's placement, its "set" changes in order, and its added "children".
void BuildCopy(LoadContext& c, Scene& scene, const Json& j, SceneObject* parent,
               const std::string& parentPath) {
  const std::string savedPath = c.objectPath;
  std::string name;
  const bool nameOk = ReadName(c, j, parentPath, name, /*required=*/false);
  // Gives errors about the template a place before the final name is known, since an unnamed copy
  // takes its name from the template.
  const std::string given = name.empty() ? "?" : name;
  c.objectPath = parentPath.empty() ? given : parentPath + "/" + given;
  AssetRef<ObjectTemplate> source;
  // A read that failed has already been reported; this is for one that succeeded but named no
  // template.
  if (nameOk && ReadValue(c, j, "template", source) && !source) {
    c.field = "template";
    c.Error("a copy needs a template: {\"asset\": \"templates/...\"}");
    c.field.clear();
  }
  if (source && name.empty()) name = source->root().name();
  const std::string path = name.empty()         ? c.objectPath
                           : parentPath.empty() ? name
                                                : parentPath + "/" + name;
  c.objectPath = path;
  CheckMembers(c, j,
               {"template", "name", "tag", "layer", "active", "position", "rotation", "scale",
                "set", "children"},
               "a copy");
  // Checked only after CheckMembers, so unknown members are reported even for a copy that cannot
  // be built.
  if (!source) {
    c.objectPath = savedPath;
    return;
  }
  const SceneObject& original = source->root();
  // The copy's top object takes the place of the current one, hence the minus 1: at depth 3, a
  // template of 2 levels reaches 3 - 1 + 2 = 4. This is checked before anything is created.
  const int deepest = c.depth - 1 + TreeDepth(original);
  if (deepest > kMaxObjectDepth) {
    c.field = "template";
    c.Error("the copy of " + source->path() + " would nest objects " + std::to_string(deepest) +
            " levels deep; the limit is " + std::to_string(kMaxObjectDepth));
    c.field.clear();
    c.objectPath = savedPath;
    return;
  }

  RefRemap remap;
  std::vector<Component*> made;
  SceneObject& copy = CopyTree(c, scene, original, parent, remap, made);
  // CopyTree used the template's name. The copy's own must be in place before references resolve,
  // because they look objects up by path.
  copy.SetName(name);
  // Points references between parts of the template at the matching parts of the copy.
  for (Component* comp : made) {
    for (const FieldInfo& f : comp->type().fields) f.remap(*comp, remap);
  }
  ReadPlacement(c, j, copy);

  if (j.contains("set")) {
    const Json& set = j["set"];
    if (!set.is_array()) {
      c.field = "set";
      c.Error("must be an array of changes");
      c.field.clear();
    } else {
      for (const Json& entry : set) ApplySetEntry(c, entry, copy, path, source->path());
    }
    c.objectPath = path;
  }
  // Comes after "set", so "set" entries can name objects from the template but not children added
  // here.
  ReadChildren(c, scene, j, copy, path);
  c.objectPath = savedPath;
}

void BuildObject(LoadContext& c, Scene& scene, const Json& j, SceneObject* parent,
                 const std::string& parentPath) {
  const std::string savedPath = c.objectPath;
  if (!j.is_object()) {
    c.objectPath = parentPath;
    c.Error("an object must be a JSON object");
    c.objectPath = savedPath;
    return;
  }
  // Lowers the depth again on each way out of the function, so the early returns below cannot
  // leave it raised for the next sibling.
  struct Level {
    int& depth;
    explicit Level(int& d) : depth(++d) {}
    ~Level() { --depth; }
  } level(c.depth);
  if (c.depth > kMaxObjectDepth) {
    // Said once per file, at the first object too deep; nothing under it is read.
    if (!c.tooDeep) {
      c.tooDeep = true;
      c.objectPath = parentPath;
      c.field = "children";
      c.Error("objects nest more than " + std::to_string(kMaxObjectDepth) + " levels deep");
      c.field.clear();
      c.objectPath = savedPath;
    }
    return;
  }
  // Decided before the name is read, because a name is optional for a copy and required for a
  // plain object.
  if (j.contains("template")) {
    BuildCopy(c, scene, j, parent, parentPath);
    return;
  }
  std::string name;
  if (!ReadName(c, j, parentPath, name, /*required=*/true)) return;
  const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  c.objectPath = path;
  CheckMembers(
      c, j,
      {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"},
      "an object");

  SceneObject& object = scene.CreateObject(name, parent);
  ReadPlacement(c, j, object);

  if (j.contains("components")) {
    if (!j["components"].is_array()) {
      c.field = "components";
      c.Error("must be an array");
      c.field.clear();
    } else {
      for (const Json& cj : j["components"]) BuildComponent(c, cj, object);
    }
  }
  ReadChildren(c, scene, j, object, path);
  c.objectPath = savedPath;
}

// Drops the folders and the last extension: "levels/forest.v2.json" gives "forest.v2".
std::string BaseName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  return std::string(base);
}

}  // namespace

std::unique_ptr<Scene> LoadSceneText(std::string_view text, std::string_view fileName, World& world,
                                     AssetDatabase& assets, std::vector<LoadError>& errors) {
  // The list may already hold errors of other loads, so success is judged by growth and not by
  // emptiness.
  const size_t before = errors.size();
  // Filled by position in the order the members are declared; a member added in the middle of
  // LoadContext shifts the values after it.
  LoadContext c{
      std::string(fileName), world, assets, errors, "", "", 0, false, nullptr, nullptr, {}, {}, {}};
  const Json root = ParseJson(text);
  if (root.is_discarded()) {
    c.Error("is not JSON");
    return nullptr;
  }
  if (!root.is_object()) {
    c.Error("must be a JSON object with \"objects\"");
    return nullptr;
  }
  CheckMembers(c, root, {"name", "skyBox", "objects"}, "a scene");

  // The file's base name stands unless "name" is present and reads well.
  std::string name = BaseName(fileName);
  ReadValue(c, root, "name", name);
  auto scene = std::make_unique<Scene>(name, &world);
  scene->SetPath(std::string(fileName));

  if (!root.contains("objects") || !root["objects"].is_array()) {
    c.field = "objects";
    c.Error("a scene needs an \"objects\" array");
    c.field.clear();
  } else {
    for (const Json& o : root["objects"]) BuildObject(c, *scene, o, nullptr, "");
  }
  AssetRef<Material> sky;
  if (ReadValue(c, root, "skyBox", sky)) scene->SetSkyBox(sky.get());

  // References resolve once every object exists, so they may point forwards.
  // A list's bad entries make one line, as when they are read.
  size_t lastSite = SIZE_MAX, lastError = 0, alike = 0;
  // Finishes the current line. If 3 references of one list fail, the first makes the error and
  // this appends "(and 2 more bad entries)".
  const auto closeSite = [&] {
    if (alike > 1) {
      errors[lastError].message += " (and " + std::to_string(alike - 1) + " more bad entries)";
    }
    alike = 0;
  };
  for (const LoadContext::Pending& p : c.pending) {
    SceneObject* target = scene->Find(p.path);
    std::string error;
    // A resolved entry leaves the counters alone, so failures on both sides of it in the same list
    // still share a line.
    if (target && p.resolve(p.field, *target, p.componentType, error)) continue;
    if (!target) error = "no object '" + p.path + "' in this file";
    if (p.site == lastSite && alike > 0) {
      ++alike;
      continue;
    }
    closeSite();
    c.objectPath = c.sites[p.site].objectPath;
    c.field = c.sites[p.site].field;
    c.Error(error);
    lastSite = p.site;
    lastError = errors.size() - 1;
    alike = 1;
  }
  // The loop closes a line when a failure at another site follows; the last line has none after it
  // and is closed here.
  closeSite();
  // Done last, when the counts are final: an asset named four times gets "(named 3 more times in
  // this file)" on its first error.
  for (const LoadContext::FailedAsset& f : c.failedAssets) {
    if (f.more) {
      errors[f.error].message += " (named " + std::to_string(f.more) + " more time" +
                                 (f.more == 1 ? "" : "s") + " in this file)";
    }
  }
  if (errors.size() != before) return nullptr;  // nothing half-built survives
  return scene;
}

// If the text cannot be read, the error carries the path and the reader's message, with no object
// or field.
std::unique_ptr<Scene> LoadSceneFile(std::string_view path, World& world, AssetDatabase& assets,
                                     std::vector<LoadError>& errors) {
  std::string text, error;
  if (!assets.ReadText(path, text, error)) {
    errors.push_back({std::string(path), "", "", error});
    return nullptr;
  }
  return LoadSceneText(text, path, world, assets, errors);
}

}  // namespace eng
