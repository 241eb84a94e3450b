#include "engine/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/assets.h"
#include "engine/component_type.h"
#include "engine/world.h"

namespace eng {

using Json = nlohmann::json;

std::string LoadError::ToString() const {
  std::string s = file;
  if (!objectPath.empty()) s += ": object '" + objectPath + "'";
  if (!field.empty()) s += ": field '" + field + "'";
  s += ": " + message;
  return s;
}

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
  std::vector<LoadError>& errors;
  std::string objectPath;  // of the object being read
  std::string field;       // of the field being read

  struct Pending {
    std::string path;
    std::string componentType;
    void* field;
    FieldCursor::Resolve resolve;
    std::string objectPath;
    std::string fieldName;
  };
  std::vector<Pending> pending;

  void Error(std::string message) {
    errors.push_back({file, objectPath, field, std::move(message)});
  }
};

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
  if (j.is_number_integer()) return Kind::Int;
  if (j.is_number()) return Kind::Float;
  if (j.is_string()) return Kind::String;
  if (j.is_array()) return Kind::Array;
  return Kind::Object;
}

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
  const long long v = j.get<long long>();
  if (v < INT32_MIN || v > INT32_MAX ||
      (j.is_number_unsigned() && j.get<unsigned long long>() > INT32_MAX)) {
    Error("integer out of range");
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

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

FieldCursor FieldCursor::At(size_t index) const {
  return FieldCursor(&J(json_)[index], context_);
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

FieldCursor FieldCursor::Member(const char* member) const {
  return FieldCursor(&J(json_).at(member), context_);
}

void FieldCursor::Error(const std::string& message) const {
  C(context_).Error(message);
}

void FieldCursor::DeferReference(const std::string& path, const std::string& componentType,
                                 void* field, Resolve resolve) const {
  LoadContext& c = C(context_);
  c.pending.push_back({path, componentType, field, resolve, c.objectPath, c.field});
}

Asset* FieldCursor::LoadAsset(const std::string& path, const char* assetKind) const {
  LoadContext& c = C(context_);
  std::vector<LoadError> inner;
  Asset* a = c.assets.Load(path, assetKind, c.world, inner);
  if (!a) {
    for (LoadError& e : inner) c.errors.push_back(std::move(e));
    c.Error("cannot load " + std::string(assetKind) + " '" + path + "'");
  }
  return a;
}

// ---- Scene files ----------------------------------------------------------------------

namespace {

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

template <class V>
bool ReadValue(LoadContext& c, const Json& j, const char* member, V& out) {
  if (!j.contains(member)) return false;
  c.field = member;
  const bool ok = FieldTraits<V>::Read(FieldCursor(&j.at(member), &c), out);
  c.field.clear();
  return ok;
}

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
  if (j.contains("fields")) {
    const Json& fields = j["fields"];
    if (!fields.is_object()) {
      c.field = typeName;
      c.Error("\"fields\" must be an object");
      c.field.clear();
    } else {
      for (auto it = fields.begin(); it != fields.end(); ++it) {
        c.field = typeName + "." + it.key();
        const auto& infos = type->fields;
        auto info = std::find_if(infos.begin(), infos.end(),
                                 [&](const FieldInfo& f) { return it.key() == f.name; });
        if (info == infos.end()) {
          c.Error("unknown field of " + typeName);
        } else {
          info->read(FieldCursor(&it.value(), &c), *component);
        }
        c.field.clear();
      }
    }
  }
  object.AddComponent(std::move(component));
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
  std::string name;
  if (!j.contains("name") || !j["name"].is_string() ||
      (name = j["name"].get<std::string>()).empty()) {
    c.objectPath = parentPath.empty() ? "?" : parentPath + "/?";
    c.Error("an object needs a non-empty \"name\"");
    c.objectPath = savedPath;
    return;
  }
  if (name.find('/') != std::string::npos) {
    c.objectPath = parentPath.empty() ? name : parentPath + "/" + name;
    c.Error("an object name cannot hold '/'");
    c.objectPath = savedPath;
    return;
  }
  const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  c.objectPath = path;
  CheckMembers(
      c, j,
      {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"},
      "an object");

  SceneObject& object = scene.CreateObject(name, parent);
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

  if (j.contains("components")) {
    if (!j["components"].is_array()) {
      c.field = "components";
      c.Error("must be an array");
      c.field.clear();
    } else {
      for (const Json& cj : j["components"]) BuildComponent(c, cj, object);
    }
  }
  if (j.contains("children")) {
    if (!j["children"].is_array()) {
      c.field = "children";
      c.Error("must be an array");
      c.field.clear();
    } else {
      for (const Json& child : j["children"]) BuildObject(c, scene, child, &object, path);
    }
  }
  c.objectPath = savedPath;
}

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
  const size_t before = errors.size();
  LoadContext c{std::string(fileName), world, assets, errors, "", "", {}};
  const Json root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) {
    c.Error("is not JSON");
    return nullptr;
  }
  if (!root.is_object()) {
    c.Error("must be a JSON object with \"objects\"");
    return nullptr;
  }
  CheckMembers(c, root, {"name", "skyBox", "objects"}, "a scene");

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
  for (const LoadContext::Pending& p : c.pending) {
    c.objectPath = p.objectPath;
    c.field = p.fieldName;
    SceneObject* target = scene->Find(p.path);
    if (!target) {
      c.Error("no object '" + p.path + "' in this file");
      continue;
    }
    std::string error;
    if (!p.resolve(p.field, *target, p.componentType, error)) c.Error(error);
  }
  if (errors.size() != before) return nullptr;  // nothing half-built survives
  return scene;
}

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
