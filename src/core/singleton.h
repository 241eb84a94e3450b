// Static access to the one instance of a scene component type.
//
// `Singleton<T>` finds its instance lazily: the first access searches the loaded scenes
// for an active T and caches it; while none exists, every access searches again and logs
// "Can't find T!" at error level. `MonoSingletons<T>` registers the first instance when it
// is created and logs "T MonoSingletons is null" at information level when read unset.
//
// A cached instance that has been destroyed counts as unset (weak reference).
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/world.h"

template <class T>
class Singleton : public eng::Component {
 public:
  static T* Instance() {
    if (T* cached = _instance.get()) return cached;
    if (eng::World* world = eng::World::Current()) {
      if (T* found = world->FindFirst<T>()) {
        _instance = found;
        return found;
      }
    }
    eng::log::Error(std::string("Can't find ") + T::kTypeName + "!");
    return nullptr;
  }

 protected:
  static inline eng::Ref<T> _instance;
};

template <class T>
class MonoSingletons : public eng::Component {
 public:
  static T* Instance() {
    T* instance = _instance.get();
    if (!instance) eng::log::Info(std::string(T::kTypeName) + " MonoSingletons is null");
    return instance;
  }

 protected:
  // Derived types that override OnCreate call this first.
  void OnCreate() override {
    if (!_instance) _instance = static_cast<T*>(this);
  }

  static inline eng::Ref<T> _instance;
};
