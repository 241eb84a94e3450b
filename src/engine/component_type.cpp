/*
 * Finds component types by name and resolves the references written in scene files. Reading a
 * reference only checks its form and defers it; a resolver later receives the found object and
 * either fills the field or explains the failure in `error`.
 */
#include "engine/component_type.h"

#include <algorithm>

#include "engine/component.h"
#include "engine/scene_object.h"

namespace eng {

ComponentRegistry& ComponentRegistry::Global() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Add(const ComponentType& type) {
  // Duplicates are recognised by address, not by name; of two records sharing a name, Find returns
  // the one added first.
  if (std::find(types_.begin(), types_.end(), &type) == types_.end()) types_.push_back(&type);
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  for (const ComponentType* t : types_) {
    if (name == t->name) return t;
  }
  return nullptr;
}

TransformRef::TransformRef(Transform* t) : object_(t ? &t->sceneObject() : nullptr) {}

Transform* TransformRef::get() const {
  SceneObject* o = object_.get();
  return o ? &o->transform() : nullptr;
}

bool ResolveObjectRef(void* field, SceneObject& object, const std::string& type,
                      std::string& error) {
  if (!type.empty()) {
    error = "an object reference names no component type (found \"" + type + "\")";
    return false;
  }
  static_cast<Ref<SceneObject>*>(field)->Reset(&object);
  return true;
}

bool ResolveTransformRef(void* field, SceneObject& object, const std::string& type,
                         std::string& error) {
  if (!type.empty()) {
    error = "a transform reference names no component type (found \"" + type + "\")";
    return false;
  }
  *static_cast<TransformRef*>(field) = TransformRef(&object.transform());
  return true;
}

Component* FindComponentForRef(SceneObject& object, const std::string& type,
                               bool (*accepts)(Component*), std::string& error) {
  for (const auto& c : object.components()) {
    if (!type.empty() && type != c->type().name) continue;
    if (accepts(c.get())) return c.get();
    // With a name given, the first component of that type decides, and a misfit ends the search.
    // Without one, misfits are passed over until something fits.
    if (!type.empty()) {
      error = "component " + type + " on '" + object.name() + "' does not fit the field";
      return nullptr;
    }
  }
  error = type.empty() ? "'" + object.name() + "' has no component of the field's type"
                       : "'" + object.name() + "' has no component " + type;
  return nullptr;
}

void FieldTraits<Ref<SceneObject>>::Remap(Ref<SceneObject>& ref, const RefRemap& remap) {
  if (SceneObject* target = ref.get()) {
    // A target outside the copied tree has no copy, so the reference keeps pointing at the
    // original.
    if (Tracked* copy = remap.Find(target)) ref.Reset(static_cast<SceneObject*>(copy));
  }
}

namespace detail {
bool ReadReference(const FieldCursor& c, void* field, FieldCursor::Resolve resolve) {
  // Null counts as success and leaves the field as the caller set it, which is empty in the Read
  // functions that call this.
  if (c.IsNull()) return true;
  if (!c.ExpectObject()) return false;
  if (!c.Has("object")) {
    c.Error("a reference needs an \"object\" path");
    return false;
  }
  std::string path;
  if (!c.Member("object").Read(path)) return false;
  std::string component;
  if (c.Has("component") && !c.Member("component").Read(component)) return false;
  // The field's address is held until the reference resolves, so the field must not move before
  // then; the list reader sizes its vector before reading any entry. An absent component name is
  // passed on as empty, the only form the object and transform resolvers accept.
  c.DeferReference(path, component, field, resolve);
  return true;
}
}  // namespace detail

}  // namespace eng
