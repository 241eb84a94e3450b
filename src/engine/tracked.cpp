/*
 * Gives each tracked object a slot in one table and turns an index with a generation back into a
 * pointer. A slot's generation moves on when its object dies, so handles to the old object do not
 * resolve to the next one placed there.
 */
#include "engine/tracked.h"

#include <vector>

namespace eng {
namespace {

struct Slot {
  Tracked* target;
  uint32_t generation;
};

// Slot 0 is the null reference; it never resolves.
struct Table {
  std::vector<Slot> slots{Slot{nullptr, 0}};
  std::vector<uint32_t> freeList;
};

Table& table() {
  // Built on first use, so objects constructed during static initialisation find it ready.
  static Table t;
  return t;
}

}  // namespace

Tracked::Tracked() {
  Table& t = table();
  if (!t.freeList.empty()) {
    index_ = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index_ = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(Slot{nullptr, 1});
  }
  t.slots[index_].target = this;
  generation_ = t.slots[index_].generation;
}

Tracked::~Tracked() {
  Table& t = table();
  Slot& s = t.slots[index_];
  s.target = nullptr;
  ++s.generation;
  t.freeList.push_back(index_);
}

void Tracked::Reissue() {
  Slot& s = table().slots[index_];
  // The slot keeps its target; handles taken from now on resolve to it again.
  ++s.generation;
  generation_ = s.generation;
}

namespace detail {
Tracked* ResolveHandle(uint32_t index, uint32_t generation) {
  if (index == 0) return nullptr;
  const Slot& s = table().slots[index];
  return s.generation == generation ? s.target : nullptr;
}
}  // namespace detail

}  // namespace eng
