// The template-copy pool: copies of object templates (coins, death effects, bursts) come and
// go by the dozen every frame of a battle, and building each from scratch would touch the
// heap every time. The world keeps the objects of a destroyed copy and hands them out again
// for the next copy of the same template.
//
// A pooled copy behaves exactly like a fresh one; nothing in the game can tell them apart:
//   - When a copy is destroyed its hooks run as always (OnDisable, OnDestroy, routines
//     stopped), every reference to its objects and components reads null from the end of
//     that frame, and its components are destroyed; only the storage is kept.
//   - When it is handed out again, every object is reset from the template (name, tag,
//     layer, active flag, placement, children in template order), every component is
//     constructed afresh in its old storage and gets the template's designer values, and
//     references into the tree are remapped; then its created and enabled hooks run, and
//     its first-frame hooks follow, as for a fresh copy.
//   - The objects join the scene at the end of its object list, as new objects do.
//
// A copy goes back to the pool once every one of its objects has been destroyed: a part
// destroyed early (a death effect's body) waits for the rest. Objects put under a copy by
// the game (a burst under a pimple, a coin under its death ring) are not part of it; they
// are freed or pooled on their own. A copy whose template changed shape since it was made
// (other children or component types) is freed instead of being reused.
//
// Only copies of dormant originals (templates) are pooled; copies of live objects are not.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component_type.h"
#include "engine/tracked.h"

namespace eng {

class SceneObject;
struct ComponentType;

// One copy of a template, live or pooled.
struct PooledCopy {
  struct Member {
    SceneObject* object = nullptr;            // valid for the life of the record
    int32_t parent = -1;                      // index of its parent member, -1 for the root
    std::unique_ptr<SceneObject> held;        // set once the object was destroyed
    std::vector<const ComponentType*> types;  // its components' types, while held
    std::vector<void*> storage;               // and their storage, while held
  };
  Ref<SceneObject> original;  // the template root it copies
  const SceneObject* originalRaw = nullptr;
  std::vector<Member> members;  // in copy order (depth first, parents first)
  size_t heldCount = 0;
};

class TemplatePool {
 public:
  TemplatePool() = default;
  ~TemplatePool();
  TemplatePool(const TemplatePool&) = delete;
  TemplatePool& operator=(const TemplatePool&) = delete;

  // A new record for a copy just made: `made` in copy order, `parents` the index of each
  // one's parent in `made` (-1 for the root).
  PooledCopy& Record(const SceneObject& original, const std::vector<SceneObject*>& made,
                     const std::vector<int32_t>& parents);
  // A pooled copy of `original` whose shape still matches it, or null. The record leaves
  // the pool; its members are all held, to be reset by the world.
  PooledCopy* TakeParked(const SceneObject& original);
  // A held member's record is complete: it joins the pool of its template.
  void Park(PooledCopy& copy);

  // Copies resting in the pool, for tests and benchmarks.
  size_t parkedCount() const;
  size_t recordCount() const { return records_.size(); }

 private:
  struct Bucket {
    Ref<SceneObject> original;
    const SceneObject* originalRaw = nullptr;
    std::vector<PooledCopy*> parked;
  };
  Bucket& BucketOf(const PooledCopy& copy);
  bool Matches(const PooledCopy& copy, const SceneObject& original) const;
  void Free(PooledCopy* copy);

  std::vector<std::unique_ptr<PooledCopy>> records_;
  std::vector<Bucket> buckets_;
};

}  // namespace eng
