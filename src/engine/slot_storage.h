// Storage for many objects of one kind (the components of one type, scene objects,
// transforms), in chunks that never move.
//
// A slot keeps its address for as long as it is taken: everything that points at a
// component or a transform keeps pointing at it. A new object takes the lowest free slot
// (chunks in the order they were made, slots in address order), so the live objects of a
// kind stay packed at the front of their storage however many came and went, and a walk
// over them in the order they were made mostly goes forward through memory instead of
// jumping round the heap.
//
// Chunks come from the heap only when every slot is taken; a steady state of objects made
// and freed reuses slots and allocates nothing. Chunks are kept for the life of the process.
// In the sanitizer build a free slot is poisoned, so a use after free is still caught.
//
// Main thread only, like the rest of the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace eng {

class SlotStorage {
 public:
  SlotStorage(size_t size, size_t align);
  // Frees the chunks: every slot must have been given back.
  ~SlotStorage();
  SlotStorage(const SlotStorage&) = delete;
  SlotStorage& operator=(const SlotStorage&) = delete;

  // The lowest free slot, `size` bytes aligned to `align`.
  void* Take();
  // Frees a slot `Take` gave.
  void Give(void* slot);

  size_t slotSize() const { return size_; }
  size_t liveCount() const { return live_; }

 private:
  static constexpr size_t kWordsPerChunk = 4;  // 256 slots
  static constexpr size_t kSlotsPerChunk = kWordsPerChunk * 64;
  struct Chunk {
    std::byte* data;
    uint64_t used[kWordsPerChunk];
    uint32_t live;
  };
  size_t ChunkOf(const void* slot) const;

  size_t size_;
  size_t align_;
  size_t live_ = 0;
  size_t firstFree_ = 0;          // no chunk before this one has a free slot
  std::vector<Chunk> chunks_;     // in the order they were made
  std::vector<uint32_t> byData_;  // chunk indices sorted by address, to find a slot's chunk
};

namespace detail {
// The storage of one type, made on first use and never torn down: objects may outlive the
// static destructors' order.
template <class T>
SlotStorage& SlotsOf() {
  static SlotStorage* slots = new SlotStorage(
      sizeof(T), alignof(T) > alignof(std::max_align_t) ? alignof(T) : alignof(std::max_align_t));
  return *slots;
}
// The allocation functions of a type kept in slots. A type derived from it that does not
// declare its own has another size and goes to the heap.
template <class T>
void* SlotNew(size_t size) {
  if (size != sizeof(T)) return ::operator new(size);
  return SlotsOf<T>().Take();
}
template <class T>
void SlotDelete(void* p, size_t size) {
  if (!p) return;
  if (size != sizeof(T)) {
    ::operator delete(p);
    return;
  }
  SlotsOf<T>().Give(p);
}
}  // namespace detail

// Declares class-wide `new` and `delete` that keep objects of `Type` in its slot storage.
#define BR_SLOT_STORAGE(Type)                               \
 public:                                                    \
  static void* operator new(size_t size) {                  \
    return ::eng::detail::SlotNew<Type>(size);              \
  }                                                         \
  static void* operator new(size_t, void* place) noexcept { \
    return place;                                           \
  }                                                         \
  static void operator delete(void* p, size_t size) {       \
    ::eng::detail::SlotDelete<Type>(p, size);               \
  }                                                         \
  static void operator delete(void*, void*) noexcept {}     \
                                                            \
 private:

}  // namespace eng
