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
