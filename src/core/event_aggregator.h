// The event hub: process-wide publish and subscribe keyed by the event record's type.
//
// Components that hold no references to each other talk through it (an enemy learns that
// one of its pimples was touched, the stage that an enemy died, the rig that a battle
// begins or ends, the coin manager that a coin arrived).
//
// Contract (the same as every engine event, engine/event.h):
// - `Post` calls every subscriber of exactly T, in subscription order, synchronously.
//   There is no delivery by base type.
// - A post delivers to the list as it stood when the post began; subscribing or
//   unsubscribing inside a callback changes later posts only. Posts nest: a callback's own
//   post is delivered completely before the outer one moves on.
// - `UnSubscribe` removes the last entry equal to the callback (same handler of the same
//   object), so a freshly made callback works.
// - A post never allocates.
//
// The lists outlive scenes: a component in a level must unsubscribe before it is
// destroyed (every subscriber in the game does, in OnDestroy or OnDisable).
#pragma once

#include "core/game_events.h"
#include "engine/component.h"
#include "engine/event.h"

class EventAggregator {
 public:
  template <class T>
  using Callback = eng::Delegate<void(eng::Component* sender, const T& eventData)>;

  template <class T>
  struct EventHolder {
    static inline eng::Event<eng::Component*, const T&> Event;
    static void Post(eng::Component* sender, const T& eventData) { Event.Raise(sender, eventData); }
  };

  template <class T>
  static void Subscribe(Callback<T> callback) {
    EventHolder<T>::Event.Subscribe(callback);
  }
  template <class T>
  static void UnSubscribe(const Callback<T>& callback) {
    EventHolder<T>::Event.Unsubscribe(callback);
  }
  template <class T>
  static void Post(eng::Component* sender, const T& eventData) {
    EventHolder<T>::Post(sender, eventData);
  }
};
