// The ray casts' broadphase: a uniform hash grid over collider bounds, so that the touch pick
// tests the colliders along its ray instead of every collider of the battle.
//
// Items are axis-aligned boxes, known by an index the caller picks (physics keeps one grid per
// layer and numbers items across them). An item that covers few cells is linked
// into each of them; a larger one (a trigger volume) goes to a short list that every ray
// visits. Moving an item relinks it only when the cells it covers change. Once the tables
// have grown to the scene's size, nothing here allocates.
//
// A ray walks the cells it crosses in order of distance (a 3D digital differential
// analyser) and hands each item to the visitor once per walk; the visitor returns the
// distance of its best hit so far, and the walk stops at the first cell that starts beyond
// it. Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/math.h"

namespace eng {

class ColliderGrid {
 public:
  static constexpr float kCellSize = 3.f;

  // A new item under `item` (not live here yet), which walks hand to the visitor.
  void Insert(uint32_t item, const Vec3& lo, const Vec3& hi);
  void Move(uint32_t item, const Vec3& lo, const Vec3& hi);
  void Remove(uint32_t item);
  size_t size() const { return live_; }

  // Whether `item` is one of the large ones that every walk and query visits.
  bool IsLarge(uint32_t item) const { return items_[item].large; }

  // Calls `visit(item)` once for every item that shares a cell with the box (and every large
  // item): the contact pass's candidates, at the cost of the box's few cells.
  template <class Visit>
  void Query(const Vec3& lo, const Vec3& hi, Visit&& visit);

  // Calls `visit(item)` for every item whose cells the ray crosses before `maxDistance` (and
  // every large item), each once; `visit` returns the best hit distance so far, which ends
  // the walk. It changes nothing in the grid.
  template <class Visit>
  void Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, Visit&& visit) const;

 private:
  struct Item {
    int32_t lo[3] = {0, 0, 0};  // covered cells, inclusive
    int32_t hi[3] = {-1, -1, -1};
    bool large = false;
    bool live = false;
    uint32_t stamp = 0;      // the last walk that visited it
    uint32_t nodes = kNone;  // its first node; the rest follow by `nextOfItem`
  };
  // An item's place in one cell. Cell lists are doubly linked and an item knows its nodes,
  // so relinking a coin costs its own few cells, however many coins crowd them.
  struct Node {
    uint32_t item;
    uint32_t cell;  // slot in cells_; a rehash rebuilds every node
    uint32_t next;  // in its cell's list; kNone ends it
    uint32_t prev;
    uint32_t nextOfItem;
  };
  struct Cell {
    uint64_t key = 0;  // 0: empty slot
    uint32_t head = kNone;
    uint32_t count = 0;
  };
  static constexpr uint32_t kNone = 0xffffffffu;
  static constexpr int32_t kMaxCellsPerItem = 8;

  static uint64_t KeyOf(int32_t x, int32_t y, int32_t z);
  static int32_t CellOf(float v);
  uint32_t FindCell(uint64_t key) const;
  uint32_t FindOrAddCell(uint64_t key);
  void Link(uint32_t item);
  void Unlink(uint32_t item);
  void Rehash(size_t capacity);
  bool BeginWalk(const Vec3& origin, const Vec3& direction, float maxDistance, float& t0,
                 float& t1) const;

  std::vector<Item> items_;  // by item index; slots of other grids' items stay dead
  std::vector<Node> nodes_;
  std::vector<uint32_t> freeNodes_;
  std::vector<Cell> cells_;  // open addressing, power-of-two size
  size_t usedCells_ = 0;     // slots with a key (lists may be empty)
  std::vector<uint32_t> large_;
  size_t live_ = 0;
  uint32_t stamp_ = 0;
  // Cells any small item has covered: walks never leave them.
  int32_t boundsLo_[3] = {0, 0, 0};
  int32_t boundsHi_[3] = {-1, -1, -1};
};

// ---- Template definitions -----------------------------------------------------------

template <class Visit>
void ColliderGrid::Query(const Vec3& lo, const Vec3& hi, Visit&& visit) {
  if (++stamp_ == 0) {
    for (Item& it : items_) it.stamp = 0;
    stamp_ = 1;
  }
  for (uint32_t item : large_) {
    items_[item].stamp = stamp_;
    visit(item);
  }
  int32_t cl[3];
  int32_t ch[3];
  for (int a = 0; a < 3; ++a) {
    // Only cells that have held an item can have one.
    cl[a] = std::max(boundsLo_[a], CellOf(lo[a]));
    ch[a] = std::min(boundsHi_[a], CellOf(hi[a]));
    if (cl[a] > ch[a]) return;
  }
  for (int32_t x = cl[0]; x <= ch[0]; ++x) {
    for (int32_t y = cl[1]; y <= ch[1]; ++y) {
      for (int32_t z = cl[2]; z <= ch[2]; ++z) {
        const uint32_t c = FindCell(KeyOf(x, y, z));
        if (c == kNone) continue;
        for (uint32_t n = cells_[c].head; n != kNone; n = nodes_[n].next) {
          const uint32_t item = nodes_[n].item;
          Item& it = items_[item];
          if (it.stamp == stamp_) continue;
          it.stamp = stamp_;
          visit(item);
        }
      }
    }
  }
}

template <class Visit>
void ColliderGrid::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           Visit&& visit) const {
  float best = maxDistance;
  for (uint32_t item : large_) best = visit(item);
  float t0 = 0.f;
  float t1 = 0.f;
  if (!BeginWalk(origin, direction, best, t0, t1)) return;
  // The cell of the entry point, then one step at a time across the nearest boundary.
  const Vec3 start = origin + direction * t0;
  int32_t cell[3];
  int32_t step[3];
  float next[3];
  float delta[3];
  for (int a = 0; a < 3; ++a) {
    cell[a] = CellOf(start[a]);
    cell[a] = std::max(boundsLo_[a], std::min(boundsHi_[a], cell[a]));
    const float d = direction[a];
    if (d > 0.f) {
      step[a] = 1;
      next[a] = t0 + ((static_cast<float>(cell[a] + 1) * kCellSize) - start[a]) / d;
      delta[a] = kCellSize / d;
    } else if (d < 0.f) {
      step[a] = -1;
      next[a] = t0 + ((static_cast<float>(cell[a]) * kCellSize) - start[a]) / d;
      delta[a] = -kCellSize / d;
    } else {
      step[a] = 0;
      next[a] = std::numeric_limits<float>::infinity();
      delta[a] = std::numeric_limits<float>::infinity();
    }
  }
  // The walk steps each axis one way only, so it crosses an item's box of cells in one run:
  // an item is new in a cell when the walk's previous cell lies outside its box.
  int32_t prev[3] = {0, 0, 0};
  bool walked = false;
  const auto covers = [](const Item& it, const int32_t* at) {
    for (int a = 0; a < 3; ++a) {
      if (at[a] < it.lo[a] || at[a] > it.hi[a]) return false;
    }
    return true;
  };
  float enter = t0;
  for (;;) {
    if (enter > best || enter > t1) return;
    const uint32_t c = FindCell(KeyOf(cell[0], cell[1], cell[2]));
    if (c != kNone) {
      for (uint32_t n = cells_[c].head; n != kNone; n = nodes_[n].next) {
        const uint32_t item = nodes_[n].item;
        if (walked && covers(items_[item], prev)) continue;
        best = visit(item);
      }
    }
    const int a = next[0] < next[1] ? (next[0] < next[2] ? 0 : 2) : (next[1] < next[2] ? 1 : 2);
    for (int k = 0; k < 3; ++k) prev[k] = cell[k];
    walked = true;
    enter = next[a];
    cell[a] += step[a];
    if (cell[a] < boundsLo_[a] || cell[a] > boundsHi_[a]) return;
    next[a] += delta[a];
  }
}

}  // namespace eng
