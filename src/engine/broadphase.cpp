/*
 * Keeps item boxes in a hash table of grid cells and prepares rays to walk it. Insert, Move and
 * Remove are the ways in: Move turns a box into a range of cells, then either links the item into
 * each cell or puts it in the large list. Every link is a node that sits in two lists, its cell's
 * and its item's, so unlinking needs no search. Move must make room through Rehash before Link,
 * because adding a cell never grows the table.
 */
#include "engine/broadphase.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
constexpr int32_t kCellLimit = 1 << 20;  // cells beyond ±2^20 along an axis count as large
}

// Floors rather than truncates, so -0.5 falls in cell -1 and not in cell 0 with 0.5.
int32_t ColliderGrid::CellOf(float v) {
  const float c = std::floor(v / kCellSize);
  // The negated test also sends NaN here. Limits are applied while the value is still a float,
  // since converting one that is out of range to an integer is undefined.
  if (!(c > -static_cast<float>(kCellLimit))) return -kCellLimit;
  if (!(c < static_cast<float>(kCellLimit))) return kCellLimit;
  return static_cast<int32_t>(c);
}

uint64_t ColliderGrid::KeyOf(int32_t x, int32_t y, int32_t z) {
  // 21 bits per axis, offset so that no real cell has the empty key 0.
  const auto bits = [](int32_t v) { return static_cast<uint64_t>(v + kCellLimit + 1) & 0x1fffffu; };
  return (bits(x) << 42) | (bits(y) << 21) | bits(z);
}

uint32_t ColliderGrid::FindCell(uint64_t key) const {
  if (cells_.empty()) return kNone;
  const size_t mask = cells_.size() - 1;
  // Linear probing, which ends only at a matching key or an empty slot, so the table must never
  // fill up. Unlink leaves keys in place, so it cannot break a probe chain.
  for (size_t i = (key * 0x9E3779B97F4A7C15ull) >> 40 & mask;; i = (i + 1) & mask) {
    if (cells_[i].key == key) return static_cast<uint32_t>(i);
    if (cells_[i].key == 0) return kNone;
  }
}

uint32_t ColliderGrid::FindOrAddCell(uint64_t key) {
  // Room is made before an item is linked (Move), never in the middle of linking it.
  const size_t mask = cells_.size() - 1;
  for (size_t i = (key * 0x9E3779B97F4A7C15ull) >> 40 & mask;; i = (i + 1) & mask) {
    if (cells_[i].key == key) return static_cast<uint32_t>(i);
    if (cells_[i].key == 0) {
      cells_[i].key = key;
      cells_[i].head = kNone;
      cells_[i].count = 0;
      ++usedCells_;
      return static_cast<uint32_t>(i);
    }
  }
}

// The capacity must be a power of two, because probing masks with size minus one. Nodes store
// slots of the old table, so all are dropped and rebuilt from the items' stored boxes.
void ColliderGrid::Rehash(size_t capacity) {
  // Empty cells are dropped: coins fly through space and would leave a trail of them. The
  // walk bounds shrink back to the cells in use.
  cells_.assign(capacity, Cell{});
  usedCells_ = 0;
  nodes_.clear();
  freeNodes_.clear();
  for (int a = 0; a < 3; ++a) {
    // Low above high marks the bounds as empty, which Link and BeginWalk test for.
    boundsLo_[a] = 0;
    boundsHi_[a] = -1;
  }
  for (uint32_t i = 0; i < items_.size(); ++i) {
    items_[i].nodes = kNone;
    if (items_[i].live && !items_[i].large) Link(i);
  }
}

void ColliderGrid::Link(uint32_t item) {
  Item& it = items_[item];
  for (int32_t x = it.lo[0]; x <= it.hi[0]; ++x) {
    for (int32_t y = it.lo[1]; y <= it.hi[1]; ++y) {
      for (int32_t z = it.lo[2]; z <= it.hi[2]; ++z) {
        const uint32_t c = FindOrAddCell(KeyOf(x, y, z));
        uint32_t n;
        if (!freeNodes_.empty()) {
          n = freeNodes_.back();
          freeNodes_.pop_back();
        } else {
          n = static_cast<uint32_t>(nodes_.size());
          nodes_.push_back({});
        }
        const uint32_t head = cells_[c].head;
        // The node goes to the front of both its cell's list and its item's chain, so linking
        // takes the same time however crowded the cell is.
        nodes_[n] = Node{item, c, head, kNone, it.nodes};
        if (head != kNone) nodes_[head].prev = n;
        cells_[c].head = n;
        ++cells_[c].count;
        it.nodes = n;
      }
    }
  }
  for (int a = 0; a < 3; ++a) {
    if (boundsLo_[a] > boundsHi_[a]) {
      boundsLo_[a] = it.lo[a];
      boundsHi_[a] = it.hi[a];
    } else {
      boundsLo_[a] = std::min(boundsLo_[a], it.lo[a]);
      boundsHi_[a] = std::max(boundsHi_[a], it.hi[a]);
    }
  }
}

void ColliderGrid::Unlink(uint32_t item) {
  Item& it = items_[item];
  for (uint32_t n = it.nodes; n != kNone;) {
    const Node& node = nodes_[n];
    // No previous node means this one is the cell's head.
    if (node.prev == kNone) {
      cells_[node.cell].head = node.next;
    } else {
      nodes_[node.prev].next = node.next;
    }
    if (node.next != kNone) nodes_[node.next].prev = node.prev;
    --cells_[node.cell].count;
    freeNodes_.push_back(n);
    n = node.nextOfItem;
  }
  it.nodes = kNone;
}

void ColliderGrid::Insert(uint32_t item, const Vec3& lo, const Vec3& hi) {
  if (items_.size() <= item) items_.resize(item + 1);
  Item& it = items_[item];
  if (it.live) return;
  // The fresh box runs from 0 to -1, which no real range can equal, so Move cannot take its early
  // return and leave the item unlinked.
  it = Item{};
  it.live = true;
  ++live_;
  Move(item, lo, hi);
}

void ColliderGrid::Move(uint32_t item, const Vec3& lo, const Vec3& hi) {
  int32_t cl[3];
  int32_t ch[3];
  int64_t cells = 1;
  for (int a = 0; a < 3; ++a) {
    cl[a] = CellOf(lo[a]);
    ch[a] = CellOf(hi[a]);
    if (ch[a] < cl[a]) ch[a] = cl[a];  // NaN bounds land in one cell
    cells *= static_cast<int64_t>(ch[a]) - cl[a] + 1;
  }
  // Two cells along each axis make 8, which is still linked; 3 by 2 by 2 makes 12 and goes to the
  // large list. Boxes touching the limit go there too, so clamped cells are never linked.
  const bool large = cells > kMaxCellsPerItem || cl[0] <= -kCellLimit || ch[0] >= kCellLimit ||
                     cl[1] <= -kCellLimit || ch[1] >= kCellLimit || cl[2] <= -kCellLimit ||
                     ch[2] >= kCellLimit;
  if (!large && !items_[item].large && std::equal(cl, cl + 3, items_[item].lo) &&
      std::equal(ch, ch + 3, items_[item].hi)) {
    return;  // the same cells: nothing to relink
  }
  // Room for the new cells first, while every item is linked where it says it is.
  if ((usedCells_ + kMaxCellsPerItem) * 2 > cells_.size()) {
    // Only cells in use count towards the new size, as Rehash drops the rest. From 64 slots, 5
    // used cells need (5 + 8) * 4 = 52 and keep the size; 20 need 112 and double it.
    size_t nonEmpty = 0;
    for (const Cell& c : cells_) nonEmpty += c.count > 0 ? 1 : 0;
    size_t capacity = std::max<size_t>(64, cells_.size());
    while ((nonEmpty + kMaxCellsPerItem) * 4 > capacity) capacity *= 2;
    Rehash(capacity);
  }
  Item& it = items_[item];
  if (it.large) {
    large_.erase(std::find(large_.begin(), large_.end(), item));
  } else {
    Unlink(item);
  }
  // The stored box changes only now, since Rehash above links items by it, and Link below reads
  // the new one.
  std::copy(cl, cl + 3, it.lo);
  std::copy(ch, ch + 3, it.hi);
  it.large = large;
  if (large) {
    large_.push_back(item);
  } else {
    Link(item);
  }
}

// Unknown or dead indices are ignored. The slot itself stays, so the index can be inserted again.
void ColliderGrid::Remove(uint32_t item) {
  if (item >= items_.size()) return;
  Item& it = items_[item];
  if (!it.live) return;
  if (it.large) {
    large_.erase(std::find(large_.begin(), large_.end(), item));
  } else {
    Unlink(item);
  }
  it.live = false;
  --live_;
}

bool ColliderGrid::BeginWalk(const Vec3& origin, const Vec3& direction, float maxDistance,
                             float& t0, float& t1) const {
  if (boundsLo_[0] > boundsHi_[0]) return false;
  // Clip the ray to the box of cells that have ever held a small item.
  t0 = 0.f;
  t1 = maxDistance;
  for (int a = 0; a < 3; ++a) {
    const float lo = static_cast<float>(boundsLo_[a]) * kCellSize;
    // The bounds are inclusive, hence the extra cell: cells 0 to 2 span 0 to 9 units.
    const float hi = static_cast<float>(boundsHi_[a] + 1) * kCellSize;
    const float o = origin[a];
    const float d = direction[a];
    // A ray parallel to this pair of planes stays between them or misses altogether, and dividing
    // by its tiny component would be meaningless.
    if (std::fabs(d) < 1e-12f) {
      if (o < lo || o > hi) return false;
      continue;
    }
    float ta = (lo - o) / d;
    float tb = (hi - o) / d;
    if (ta > tb) std::swap(ta, tb);
    // The ray is inside the box from its latest entry to its earliest exit. From -3 along +x, a
    // span of 0 to 9 gives 3 and 12.
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace eng
