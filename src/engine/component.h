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

#include <string>
#include <type_traits>
#include <vector>

#include "engine/routine.h"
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
  int creationOrder_ = 0;
  uint32_t runningRoutines_ = 0;  // runs it owns in the routine runner
};

// Declares the boilerplate of a concrete component type.
#define BR_COMPONENT(Type)                            \
 public:                                              \
  static constexpr const char* kTypeName = #Type;     \
  const ::eng::ComponentType& type() const override { \
    return ::eng::TypeOf<Type>();                     \
  }                                                   \
                                                      \
 private:

}  // namespace eng

#include "engine/component_type.h"
