// The event hub: publish and subscribe keyed by the event record's type, one set of lists
// per world (engine/world_state.h).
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
// - `Connect` subscribes and returns a connection that removes exactly that entry when it
//   goes (event.h); a component that keeps it as a member cannot be left on a list.
// - A post never allocates.
//
// The lists belong to the current world (`eng::World::Current()`) and live as long as it:
// in the game that is the whole run, in tests one test. With no current world there are
// no lists: a post reaches nobody, a subscribe or unsubscribe does nothing, and `Connect`
// returns an empty connection. While a world is torn down it is still current, so an
// `OnDestroy` that unsubscribes takes its entry off as usual. The lists outlive scenes: a
// component in a level must leave them before it is destroyed (by `UnSubscribe` in
// OnDestroy or OnDisable, or by a connection member).
#pragma once

#include <cstddef>

#include "core/game_events.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/world.h"

class EventAggregator {
 public:
  template <class T>
  using Callback = eng::Delegate<void(eng::Component* sender, const T& eventData)>;

  template <class T>
  static void Subscribe(Callback<T> callback) {
    if (List<T>* list = Lists<T>(true)) list->Subscribe(callback);
  }
  template <class T>
  [[nodiscard]] static eng::Connection Connect(Callback<T> callback) {
    if (List<T>* list = Lists<T>(true)) return list->Connect(callback);
    return {};
  }
  template <class T>
  static void UnSubscribe(const Callback<T>& callback) {
    if (List<T>* list = Lists<T>(false)) list->Unsubscribe(callback);
  }
  template <class T>
  static void Post(eng::Component* sender, const T& eventData) {
    if (List<T>* list = Lists<T>(false)) list->Raise(sender, eventData);
  }
  // Entries on T's list of the current world (0 without one).
  template <class T>
  static size_t SubscriberCount() {
    const List<T>* list = Lists<T>(false);
    return list ? list->SubscriberCount() : 0;
  }

 private:
  template <class T>
  using List = eng::Event<eng::Component*, const T&>;

  // T's list of the current world; made on first subscription only, so posts and
  // unsubscribes never add state.
  template <class T>
  static List<T>* Lists(bool make) {
    eng::World* world = eng::World::Current();
    if (!world) return nullptr;
    return make ? &world->state().Get<List<T>>() : world->state().Find<List<T>>();
  }
};
