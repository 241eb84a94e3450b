// A scene object: a named node of a scene with a tag, a layer, an active flag, a transform
// and the components it owns.
//
// Active flags: `activeSelf` is the object's own flag; `activeInHierarchy` is true when it
// and every ancestor are active. Changing either runs OnEnable / OnDisable on the
// components whose activity changes (parents before children, components in the order
// they were added) and deactivation stops their routines for good.
//
// An object is "live" when it belongs to a loaded scene; components added to a live
// object are created at once. Objects of a scene being built, or of an object template,
// are dormant: their hooks run when the scene is activated or when a copy is made.
//
// Objects are destroyed through `World::Destroy`, at the end of the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/tracked.h"
#include "engine/transform.h"

namespace eng {

class Scene;
struct PooledCopy;
class World;

// Scene objects live in slot storage (slot_storage.h): packed, never moved while they exist.
class SceneObject final : public Tracked {
  BR_SLOT_STORAGE(SceneObject)

 public:
  SceneObject(std::string name, World* world);
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  int layer() const { return layer_; }
  // Its colliders move to the new layer's place in physics at the next query.
  void SetLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    transform_.CollidersRegrouped();
  }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  World* world() const { return world_; }
  bool live() const { return live_; }
  bool destroyed() const { return destroyPending_; }

  // Survives scene loads: unloading the scene it was made in leaves it alone.
  void SetSurvivesSceneLoads(bool survives) { survivesSceneLoads_ = survives; }
  bool survivesSceneLoads() const { return survivesSceneLoads_; }

  // Adds a component. On a live object its OnCreate (and OnEnable, if active) run here.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned), TypeOf<T>().creationOrder);
    return ref;
  }
  // Adds a component made elsewhere (the scene loader, template copies).
  Component& AddComponent(std::unique_ptr<Component> component);

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // The first component of type T on this object (enabled or not), or null.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = ComponentCast<T>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
      if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    }
  }
  // Depth first, this object first. Inactive objects are skipped unless `includeInactive`.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  // This object, then its parent, and so on up.
  template <class T>
  T* GetComponentInParent() const;

 private:
  friend class World;
  friend class Scene;
  friend class Transform;

  void Attach(std::unique_ptr<Component> component, int creationOrder);
  // Recomputes activeInHierarchy for this subtree and runs enable / disable hooks.
  void RefreshActive(bool parentActive);

  // The flags and links that frame code reads fill the line before the transform, which
  // starts a cache line of its own (transform.h).
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool live_ = false;
  bool destroyPending_ = false;
  bool survivesSceneLoads_ = false;
  bool tagIndexed_ = false;
  Scene* scene_ = nullptr;
  World* world_ = nullptr;
  // Its number in the scene's object list and root list (0: not a root), rising in list
  // order. The scene finds it by number, so closing up a list never writes to its objects.
  uint64_t sceneSeq_ = 0;
  uint64_t rootSeq_ = 0;
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
  std::string name_;
  std::string tag_ = "Untagged";
  // The pooled template copy this object belongs to (template_pool.h), or null.
  PooledCopy* pooledCopy_ = nullptr;
  uint32_t pooledIndex_ = 0;  // its place in that copy

  void Reissue() { Tracked::Reissue(); }
};

// ---- Template definitions -----------------------------------------------------------

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (const Transform* child : transform_.children()) {
    if (T* t = child->sceneObject().GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents<T>(out);
  for (const Transform* child : transform_.children()) {
    child->sceneObject().GetComponentsInChildren<T>(out, includeInactive);
  }
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (T* c = t->sceneObject().GetComponent<T>()) return c;
  }
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return object_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return object_->GetComponentInParent<T>();
}

}  // namespace eng
