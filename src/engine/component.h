// The base of every behaviour in a scene.
//
// A component lives on one scene object, which owns it. The world calls its hooks at
// fixed points (the full order of a frame is in world.h):
//
//   OnCreate        once, when the component joins a live scene (scene activation, template
//                   copy, AddComponent on a live object). Neighbours created in the same
//                   batch already exist, but their own OnCreate may not have run yet,
//                   except for types with an earlier creation order (kCreationOrder).
//   OnEnable        after OnCreate and whenever it becomes active and enabled again.
//   OnFirstFrame    once, before its first per-frame hook, while active.
//   OnFrame         every frame while active (frame step 4).
//   OnPhysicsStep   every fixed physics step while active (frame step 3).
//   OnTriggerEnter  a trigger overlap with `other` began in this physics step.
//   OnCollisionBegin  a solid contact with `other` began in this physics step.
//   OnDisable       when it stops being active (disabled, object deactivated, destroyed).
//   OnDestroy       once, at the end of the frame in which it or its object was destroyed.
//   OnQuit          the game quits, before anything is torn down.
//
// "Active" means: created, enabled, not destroyed (a Destroy call ends the per-frame hooks at
// once, though OnDisable waits for the end of the frame), and its scene object active in the
// hierarchy.
// Deactivating the object stops the component's routines for good.
//
// Every concrete component type declares itself with BR_COMPONENT(Type) and may list its
// designer fields in a static `DescribeFields(eng::Fields<Type>&)` (fields.h). A type may
// declare `static constexpr int kCreationOrder` (default 0): lower values run OnCreate
// earlier within a batch, as the game controller and the save system need.
#pragma once

#include <concepts>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/routine.h"
#include "engine/slot_storage.h"
#include "engine/tracked.h"

namespace eng {

class SceneObject;
class Transform;
class World;
class Collider;
struct ComponentType;

class Component : public Tracked {
 public:
  ~Component() override;

  SceneObject& sceneObject() const { return *object_; }
  SceneObject* sceneObjectOrNull() const { return object_; }
  Transform& transform() const;
  World& world() const;
  virtual const ComponentType& type() const = 0;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyPending_; }

  // Stepped routines owned by this component (routine.h has the timing contract).
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Lookups on the same object, its children or its parents.
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

 protected:
  Component() = default;

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstFrame() {}
  virtual void OnFrame() {}
  virtual void OnPhysicsStep() {}
  virtual void OnTriggerEnter(Collider& other) { (void)other; }
  virtual void OnCollisionBegin(Collider& other) { (void)other; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnQuit() {}

 private:
  friend class SceneObject;
  friend class World;
  friend class Physics;
  friend class RoutineRunner;

  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;       // OnCreate has run
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not since
  bool started_ = false;       // OnFirstFrame has run
  bool startQueued_ = false;
  bool destroyPending_ = false;
  bool registered_ = false;   // in the world's component list
  size_t registryIndex_ = 0;  // its place in that list, while registered
  size_t frameIndex_ = 0;     // its place in the world's OnFrame list, if its type has one
  size_t stepIndex_ = 0;      // likewise for OnPhysicsStep
  uint32_t hooks_ = 0;        // its type's hooks, kept at registration
  int creationOrder_ = 0;
  uint32_t runningRoutines_ = 0;  // runs it owns in the routine runner
};

// The hooks the frame calls on every live component, as bits of ComponentType::hooks.
enum ComponentHooks : uint32_t {
  kFrameHook = 1u << 0,        // OnFrame
  kPhysicsStepHook = 1u << 1,  // OnPhysicsStep
};

namespace detail {
// A hook a type does not override is found in Component itself.
template <class FrameHook, class StepHook>
constexpr uint32_t OverriddenHooks() {
  using Plain = void (Component::*)();
  return (std::is_same_v<FrameHook, Plain> ? 0u : kFrameHook) |
         (std::is_same_v<StepHook, Plain> ? 0u : kPhysicsStepHook);
}
}  // namespace detail

// Declares the boilerplate of a concrete component type. Its components live in the type's
// slot storage (slot_storage.h): packed, and never moved while they exist.
#define BR_COMPONENT(Type)                                                   \
  BR_SLOT_STORAGE(Type)                                                      \
 public:                                                                     \
  static constexpr const char* kTypeName = #Type;                            \
  const ::eng::ComponentType& type() const override {                        \
    return ::eng::TypeOf<Type>();                                            \
  }                                                                          \
  static constexpr uint32_t OverriddenHooks() {                              \
    return ::eng::detail::OverriddenHooks<decltype(&Type::OnFrame),          \
                                          decltype(&Type::OnPhysicsStep)>(); \
  }                                                                          \
                                                                             \
 private:

// `c` as a T, or null. A final type that declares itself with BR_COMPONENT is known by its
// type record (a pointer compare); any other T takes a dynamic_cast, whose failures cost a
// string compare per class in the hierarchy on this toolchain, which showed in every frame.
template <class T>
T* ComponentCast(Component* c);
template <class T>
const T* ComponentCast(const Component* c);

}  // namespace eng

#include "engine/component_type.h"

namespace eng {
namespace detail {
template <class T>
concept ExactComponent = std::is_final_v<T> && requires {
  { &T::type } -> std::same_as<const ComponentType& (T::*)() const>;
};
}  // namespace detail

template <class T>
T* ComponentCast(Component* c) {
  using Plain = std::remove_const_t<T>;
  if constexpr (detail::ExactComponent<Plain>) {
    return c && &c->type() == &TypeOf<Plain>() ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

template <class T>
const T* ComponentCast(const Component* c) {
  return ComponentCast<const T>(const_cast<Component*>(c));
}

}  // namespace eng
