// Static access to the one instance of a scene component type.
//
// `Singleton<T>` finds its instance lazily: the first access searches the loaded scenes
// for an active T and caches it; while none exists, every access searches again and logs
// "Can't find T!" at error level. `MonoSingletons<T>` registers the first instance when it
// is created and logs "T MonoSingletons is null" at information level when read unset.
// Components with an `Instance()` of their own (the save system, the game controller,
// the menu, ...) keep their rules and store the instance the same way, through
// `RegisteredInstance` and `RegisterFirstInstance`.
//
// The instance is kept per world (engine/world_state.h), one per T: a fresh world starts
// unset, and with no current world every access reads unset (Singleton still logs its
// line). A cached instance that has been destroyed counts as unset (weak reference).
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/world.h"

// Where the current world keeps the instance of T.
template <class T>
struct InstanceSlot {
  eng::Ref<T> instance;
};

// The instance of T registered in the current world, or null (unset, destroyed, or no
// world). Logs nothing.
template <class T>
T* RegisteredInstance() {
  eng::World* world = eng::World::Current();
  if (!world) return nullptr;
  const InstanceSlot<T>* slot = world->state().Find<InstanceSlot<T>>();
  return slot ? slot->instance.get() : nullptr;
}

// Registers `self` as the instance of T unless a live one is registered: the first one
// stays, a destroyed one is replaced by the next that registers.
template <class T>
void RegisterFirstInstance(T* self) {
  eng::World* world = eng::World::Current();
  if (!world) return;
  eng::Ref<T>& instance = world->state().Get<InstanceSlot<T>>().instance;
  if (!instance) instance = self;
}

template <class T>
class Singleton : public eng::Component {
 public:
  static T* Instance() {
    if (T* cached = RegisteredInstance<T>()) return cached;
    if (eng::World* world = eng::World::Current()) {
      if (T* found = world->FindFirst<T>()) {
        world->state().Get<InstanceSlot<T>>().instance = found;
        return found;
      }
    }
    eng::log::Error(std::string("Can't find ") + T::kTypeName + "!");
    return nullptr;
  }
};

template <class T>
class MonoSingletons : public eng::Component {
 public:
  static T* Instance() {
    T* instance = RegisteredInstance<T>();
    if (!instance) eng::log::Info(std::string(T::kTypeName) + " MonoSingletons is null");
    return instance;
  }

 protected:
  // Derived types that override OnCreate call this first.
  void OnCreate() override { RegisterFirstInstance(static_cast<T*>(this)); }
};
