/*
 * Keeps records of copied templates so that their objects and component storage can be used again.
 * Record makes the entry for a new copy, Park files it under its template once it is at rest, and
 * TakeParked hands back the latest one filed if its shape still fits. The records_ list owns the
 * entries, while buckets hold plain pointers into it, so an entry has to leave its bucket before
 * or together with being freed.
 */
#include "engine/template_pool.h"

#include <algorithm>
#include <new>

#include "engine/scene_object.h"

namespace eng {

TemplatePool::~TemplatePool() {
  for (auto& record : records_) {
    for (PooledCopy::Member& m : record->members) {
      // The storage is held as untyped pointers that the vector would simply drop, so each block
      // goes back through the type at the same index.
      for (size_t k = 0; k < m.storage.size(); ++k) m.types[k]->freeStorage(m.storage[k]);
      m.storage.clear();
      m.held.reset();
    }
  }
}

PooledCopy& TemplatePool::Record(const SceneObject& original, const std::vector<SceneObject*>& made,
                                 const std::vector<int32_t>& parents) {
  // Allocated one by one so that the returned reference and the bucket pointers stay valid when
  // records_ grows.
  records_.push_back(std::make_unique<PooledCopy>());
  PooledCopy& copy = *records_.back();
  copy.original = const_cast<SceneObject*>(&original);
  copy.originalRaw = &original;
  copy.members.resize(made.size());
  for (size_t i = 0; i < made.size(); ++i) {
    copy.members[i].object = made[i];
    copy.members[i].parent = parents[i];
    // Room to hold its components when it dies, taken now rather than in the battle.
    const size_t components = made[i]->components().size();
    copy.members[i].types.reserve(components);
    copy.members[i].storage.reserve(components);
  }
  return copy;
}

TemplatePool::Bucket& TemplatePool::BucketOf(const PooledCopy& copy) {
  for (Bucket& b : buckets_) {
    // The address alone is not enough, since a later object can occupy it; the slot and generation
    // tell the two apart.
    if (b.originalRaw == copy.originalRaw && b.original.SameAs(copy.original)) return b;
  }
  // A bucket whose template is gone is taken over.
  for (Bucket& b : buckets_) {
    if (!b.original) {
      // These copies were made from the template that is gone, so they must not be handed out for
      // the new one.
      for (PooledCopy* stale : b.parked) Free(stale);
      b.parked.clear();
      b.original = copy.original;
      b.originalRaw = copy.originalRaw;
      return b;
    }
  }
  buckets_.push_back(Bucket{copy.original, copy.originalRaw, {}});
  return buckets_.back();
}

void TemplatePool::Park(PooledCopy& copy) {
  if (!copy.original) {
    Free(&copy);
    return;
  }
  BucketOf(copy).parked.push_back(&copy);
}

namespace {
// Walks the template depth first, parents first, as a copy is made.
bool MatchTree(const SceneObject& o, const PooledCopy& copy, size_t& index) {
  if (index >= copy.members.size()) return false;
  const PooledCopy::Member& m = copy.members[index++];
  const auto& components = o.components();
  if (m.types.size() != components.size()) return false;
  for (size_t k = 0; k < components.size(); ++k) {
    if (m.types[k] != &components[k]->type()) return false;
  }
  for (const Transform* child : o.transform().children()) {
    if (!MatchTree(child->sceneObject(), copy, index)) return false;
  }
  return true;
}
}  // namespace

bool TemplatePool::Matches(const PooledCopy& copy, const SceneObject& original) const {
  size_t index = 0;
  // A template that lost its last child would match everywhere it is walked. With three members
  // recorded and two objects visited, index ends at 2 and the copy is rejected.
  return MatchTree(original, copy, index) && index == copy.members.size();
}

PooledCopy* TemplatePool::TakeParked(const SceneObject& original) {
  for (Bucket& b : buckets_) {
    if (b.originalRaw != &original || b.parked.empty()) continue;
    // The address matches but the stored reference does not resolve to it, so these copies belong
    // to an earlier identity. They stay parked until BucketOf takes the bucket over.
    if (b.original.get() != &original) return nullptr;
    PooledCopy* copy = b.parked.back();
    b.parked.pop_back();
    if (Matches(*copy, original)) return copy;
    // The template changed shape: this copy and its like cannot be reused.
    Free(copy);
    for (PooledCopy* stale : b.parked) Free(stale);
    b.parked.clear();
    return nullptr;
  }
  return nullptr;
}

void TemplatePool::Free(PooledCopy* copy) {
  for (PooledCopy::Member& m : copy->members) {
    for (size_t k = 0; k < m.storage.size(); ++k) m.types[k]->freeStorage(m.storage[k]);
    m.storage.clear();
    m.held.reset();
  }
  auto it = std::find_if(records_.begin(), records_.end(),
                         [&](const auto& r) { return r.get() == copy; });
  // Erasing destroys the record, so the caller's pointer is dead from here on.
  if (it != records_.end()) records_.erase(it);
}

size_t TemplatePool::parkedCount() const {
  size_t n = 0;
  for (const Bucket& b : buckets_) n += b.parked.size();
  return n;
}

}  // namespace eng
