/*
 * Hands out equal-sized slots from chunks, tracking the taken ones in a bitmap per chunk. Take
 * searches forward from firstFree_, and Give finds the owning chunk by address and lowers
 * firstFree_ when an earlier slot opens up.
 */
#include "engine/slot_storage.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define BR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BR_ASAN 1
#endif
#endif
#ifdef BR_ASAN
#include <sanitizer/asan_interface.h>
#define BR_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define BR_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define BR_POISON(p, n) ((void)(p), (void)(n))
#define BR_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace eng {

// Rounds the size up to a multiple of the alignment so that every slot is aligned: 40 bytes at
// alignment 16 become 48.
SlotStorage::SlotStorage(size_t size, size_t align)
    : size_((size + align - 1) / align * align), align_(align) {}

SlotStorage::~SlotStorage() {
  for (Chunk& chunk : chunks_) {
    BR_UNPOISON(chunk.data, size_ * kSlotsPerChunk);
    ::operator delete (chunk.data, std::align_val_t{align_});
  }
}

void* SlotStorage::Take() {
  for (size_t c = firstFree_; c < chunks_.size(); ++c) {
    Chunk& chunk = chunks_[c];
    if (chunk.live == kSlotsPerChunk) continue;
    for (size_t w = 0; w < kWordsPerChunk; ++w) {
      if (chunk.used[w] == ~uint64_t{0}) continue;
      // Counts the trailing ones to find the lowest free bit: 0111 gives 3. Full words were
      // skipped above, so the result stays below 64.
      const size_t bit = static_cast<size_t>(std::countr_one(chunk.used[w]));
      chunk.used[w] |= uint64_t{1} << bit;
      ++chunk.live;
      ++live_;
      firstFree_ = c;
      std::byte* slot = chunk.data + (w * 64 + bit) * size_;
      BR_UNPOISON(slot, size_);
      return slot;
    }
  }
  // Every slot is taken: a new chunk.
  const size_t bytes = size_ * kSlotsPerChunk;
  auto* data = static_cast<std::byte*>(::operator new (bytes, std::align_val_t{align_}));
  BR_POISON(data, bytes);
  chunks_.push_back(Chunk{data, {}, 0});
  const uint32_t index = static_cast<uint32_t>(chunks_.size() - 1);
  // The chunk must already be in chunks_, because the comparison looks up its address there.
  byData_.insert(
      std::upper_bound(byData_.begin(), byData_.end(), index,
                       [&](uint32_t a, uint32_t b) { return chunks_[a].data < chunks_[b].data; }),
      index);
  firstFree_ = index;
  // Goes one level deep, since firstFree_ now names an empty chunk.
  return Take();
}

// The slot must come from this storage; an address below every chunk would step before the start
// of byData_.
size_t SlotStorage::ChunkOf(const void* slot) const {
  const auto* p = static_cast<const std::byte*>(slot);
  // The last chunk that starts at or before the slot.
  auto it = std::upper_bound(byData_.begin(), byData_.end(), p,
                             [&](const std::byte* q, uint32_t c) { return q < chunks_[c].data; });
  return *(it - 1);
}

void SlotStorage::Give(void* slot) {
  const size_t c = ChunkOf(slot);
  Chunk& chunk = chunks_[c];
  // With 48-byte slots, offset 3360 is slot 70: word 1, bit 6.
  const size_t index = static_cast<size_t>(static_cast<std::byte*>(slot) - chunk.data) / size_;
  const uint64_t bit = uint64_t{1} << (index % 64);
  if (!(chunk.used[index / 64] & bit)) std::abort();  // freed twice, or never given
  chunk.used[index / 64] &= ~bit;
  --chunk.live;
  --live_;
  firstFree_ = std::min(firstFree_, c);
  BR_POISON(slot, size_);
}

}  // namespace eng
