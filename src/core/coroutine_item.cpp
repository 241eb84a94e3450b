/*
 * Starts and stops routines on their owning component and links them into chains. A chain item
 * starts a runner, which awaits the item's routine and then starts the item linked behind it. The
 * runner's frame shares ownership of its item, so a running chain needs no handle outside.
 */
#include "core/coroutine_item.h"

#include <new>
#include <vector>

CoroutineItem::CoroutineItem(eng::Component* owner_, eng::Routine routine_, bool start)
    : owner(owner_), routine(std::move(routine_)) {
  if (start) Start();  // a chain item starts itself as a chain, in Make
}

CoroutineItem CoroutineItem::CopyOf(const CoroutineItem& other) {
  CoroutineItem item;
  item.owner = other.owner;
  item.routine = other.routine;
  return item;
}

void CoroutineItem::Start() {
  if (eng::Component* o = owner.get()) coroutine = o->StartRoutine(routine);
}

void CoroutineItem::Stop() {
  if (!coroutine) return;
  if (eng::Component* o = owner.get()) o->StopRoutine(coroutine);
}

namespace {
// Chains are made by the dozen in a running game (a tutorial hand's every swipe): items and
// their shared counts come from free lists that keep what was given back.
template <class T>
struct RecyclingAllocator {
  using value_type = T;
  RecyclingAllocator() = default;
  template <class U>
  RecyclingAllocator(const RecyclingAllocator<U>&) {}
  // Each T has its own list, so a spare block always fits exactly one T.
  T* allocate(size_t n) {
    std::vector<void*>& spare = Spare();
    if (n == 1 && !spare.empty()) {
      void* p = spare.back();
      spare.pop_back();
      return static_cast<T*>(p);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    std::vector<void*>& spare = Spare();
    if (n == 1 && spare.size() < 4096) {
      spare.push_back(p);
    } else {
      ::operator delete(p);
    }
  }
  template <class U>
  bool operator==(const RecyclingAllocator<U>&) const {
    // The spare list belongs to the type, not the instance, so any instance may free another's
    // block.
    return true;
  }
  static std::vector<void*>& Spare() {
    static auto* spare = new std::vector<void*>();  // never freed: outlives every chain
    return *spare;
  }
};

// Destroys by hand because Make placed the item in storage from the allocator; a plain delete
// would bypass the free list.
struct RecycledItemDelete {
  void operator()(CoroutineChainItem* item) const {
    item->~CoroutineChainItem();
    RecyclingAllocator<CoroutineChainItem>().deallocate(item, 1);
  }
};
}  // namespace

std::shared_ptr<CoroutineChainItem> CoroutineChainItem::Make(eng::Component* owner_,
                                                             eng::Routine routine_, bool start) {
  void* storage = RecyclingAllocator<CoroutineChainItem>().allocate(1);
  std::shared_ptr<CoroutineChainItem> item(new (storage) CoroutineChainItem(), RecycledItemDelete{},
                                           RecyclingAllocator<CoroutineChainItem>());
  item->owner = owner_;
  item->routine = std::move(routine_);
  // Start calls shared_from_this, which works only once a shared_ptr owns the item.
  if (start) item->Start();
  return item;
}

void CoroutineChainItem::Start() {
  if (eng::Component* o = owner.get()) coroutine = o->StartRoutine(ChainRunner(shared_from_this()));
}

eng::Routine CoroutineChainItem::ChainRunner(std::shared_ptr<CoroutineChainItem> self) {
  eng::Component* o = self->owner.get();
  if (!o) co_return;
  co_await o->StartRoutine(self->routine);
  // Read only now, so an item linked while the routine ran is still started.
  if (self->nextCoroutine) self->nextCoroutine->Start();
}

std::shared_ptr<CoroutineChainItem> CoroutineChainItem::Then(CoroutineItem& next) {
  // The new item shares this routine, so the old run must not go on stepping it.
  next.Stop();
  std::shared_ptr<CoroutineChainItem> item = Make(next.Owner(), next.Routine(), false);
  // Replaces any earlier link: calling Then twice on one item does not queue both.
  nextCoroutine = item;
  item->parrentCoroutine = weak_from_this();
  return item;
}
