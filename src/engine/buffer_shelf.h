// A shelf of spare vector buffers for components that the template-copy pool rebuilds.
//
// A pooled copy gets freshly constructed components, so a vector member would start empty
// and take new memory at its first fill (a coin's materials, a burst's particles, a
// pimple's blend-shape weights) every time a copy comes back. Such a component gives its
// buffers to the shelf when it is destroyed and takes one back when it is constructed:
// once the shelf has seen the battle's peak, nothing is taken from the heap any more.
//
// Main thread only, like the rest of the engine. The shelf itself is never freed, so a
// component destroyed during static destruction still finds it.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {

template <class T>
class BufferShelf {
 public:
  // Gives `v` the memory of a spare buffer, if one is on the shelf; `v` is left empty.
  static void Take(std::vector<T>& v) {
    std::vector<std::vector<T>>& shelf = Shelf();
    if (shelf.empty() || v.capacity() != 0) return;
    v.swap(shelf.back());
    shelf.pop_back();
    v.clear();
  }
  // Before `v` grows to `count` elements: swaps its memory for the smallest spare buffer
  // that already holds that many, among the last 256 put on the shelf (buffers of one type
  // come in several sizes: a bubble's burst and a death effect's ring; best fit keeps the
  // big ones for the big users). `v`'s contents are lost.
  static void TakeAtLeast(std::vector<T>& v, size_t count) {
    if (v.capacity() >= count) return;
    std::vector<std::vector<T>>& shelf = Shelf();
    constexpr size_t kLook = 256;
    size_t best = shelf.size();
    for (size_t k = 0; k < shelf.size() && k < kLook; ++k) {
      const size_t at = shelf.size() - 1 - k;
      const size_t capacity = shelf[at].capacity();
      if (capacity < count) continue;
      if (best == shelf.size() || capacity < shelf[best].capacity()) best = at;
      if (capacity == count) break;
    }
    if (best == shelf.size()) return;
    v.clear();
    v.swap(shelf[best]);  // the smaller buffer stays on the shelf in its place
    if (shelf[best].capacity() == 0) {
      shelf[best].swap(shelf.back());
      shelf.pop_back();
    }
  }
  // Puts the memory of `v` on the shelf (`v` is left empty).
  static void Give(std::vector<T>& v) {
    if (v.capacity() == 0) return;
    std::vector<std::vector<T>>& shelf = Shelf();
    if (shelf.size() >= kMaxSpare) return;
    v.clear();
    shelf.emplace_back().swap(v);
  }

 private:
  // Enough for a battle's worth of copies waiting in the pool; more are simply freed.
  static constexpr size_t kMaxSpare = 1u << 16;
  static std::vector<std::vector<T>>& Shelf() {
    static auto* shelf = new std::vector<std::vector<T>>();
    return *shelf;
  }
};

}  // namespace eng
