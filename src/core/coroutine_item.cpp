#include "core/coroutine_item.h"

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

std::shared_ptr<CoroutineChainItem> CoroutineChainItem::Make(eng::Component* owner_,
                                                             eng::Routine routine_, bool start) {
  std::shared_ptr<CoroutineChainItem> item(new CoroutineChainItem());
  item->owner = owner_;
  item->routine = std::move(routine_);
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
  if (self->nextCoroutine) self->nextCoroutine->Start();
}

std::shared_ptr<CoroutineChainItem> CoroutineChainItem::Then(CoroutineItem& next) {
  next.Stop();
  std::shared_ptr<CoroutineChainItem> item = Make(next.Owner(), next.Routine(), false);
  nextCoroutine = item;
  item->parrentCoroutine = weak_from_this();
  return item;
}
