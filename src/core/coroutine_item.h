// Handles of stepped routines that the game keeps, starts, stops and chains.
//
// `CoroutineItem` pairs a step sequence (`routine`) with the component it runs on
// (`owner`) and the engine's handle of its current run (`coroutine`). It is a small value:
// copies share the step sequence and the run handle, like references would. Stopping and
// starting again continues from where the sequence stopped; nothing rewinds it.
//
// `CoroutineChainItem` runs its routine and, when that has ended, starts the next item of
// its chain. Chain items are shared (`std::shared_ptr`) because a running chain reads its
// `nextCoroutine` when its routine ends, after `Then` may have set it.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/tracked.h"

class CoroutineItem {
 public:
  CoroutineItem() = default;
  // Stores owner and routine; with `start`, starts at once (the first step runs here).
  CoroutineItem(eng::Component* owner, eng::Routine routine, bool start);
  virtual ~CoroutineItem() = default;
  CoroutineItem(const CoroutineItem&) = default;
  CoroutineItem& operator=(const CoroutineItem&) = default;

  // A new item with the owner and routine of `other`, but not its run handle.
  static CoroutineItem CopyOf(const CoroutineItem& other);

  // Starts `routine` on the owner and keeps the run handle in `coroutine`.
  virtual void Start();
  // Stops the current run through the owner, if there is one. A never-started item does
  // nothing. `coroutine` keeps the (now ended) handle.
  void Stop();
  eng::RoutineHandle Coroutine() const { return coroutine; }
  eng::Component* Owner() const { return owner.get(); }
  const eng::Routine& Routine() const { return routine; }

 protected:
  eng::Ref<eng::Component> owner;
  eng::RoutineHandle coroutine;
  eng::Routine routine;
};

class CoroutineChainItem : public CoroutineItem,
                           public std::enable_shared_from_this<CoroutineChainItem> {
 public:
  // Chain items are always shared; use Make.
  static std::shared_ptr<CoroutineChainItem> Make(eng::Component* owner, eng::Routine routine,
                                                  bool start);

  // Starts the chain runner: this item's routine, then the next item.
  void Start() override;

  // Pauses `next` if it runs, and appends an unstarted item with its owner and routine
  // after this one. Returns the new tail, so calls can be strung together. A paused
  // routine continues, when its turn comes, from where it was paused.
  std::shared_ptr<CoroutineChainItem> Then(CoroutineItem& next);
  void Inherit(const std::shared_ptr<CoroutineChainItem>& parent) { parrentCoroutine = parent; }

  std::shared_ptr<CoroutineChainItem> ParrentCoroutine() const { return parrentCoroutine.lock(); }
  const std::shared_ptr<CoroutineChainItem>& NextCoroutine() const { return nextCoroutine; }

 private:
  CoroutineChainItem() = default;
  static eng::Routine ChainRunner(std::shared_ptr<CoroutineChainItem> self);

  std::shared_ptr<CoroutineChainItem> nextCoroutine;
  // Weak: the parent owns this item through its nextCoroutine.
  std::weak_ptr<CoroutineChainItem> parrentCoroutine;
};
