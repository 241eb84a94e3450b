// Multicast events: the component-to-component callbacks of the game (`OnLevelStart`,
// `OnValueChanged`, ...) and the lists behind the event hub.
//
// Contract:
// - Subscribers are called synchronously, in the order in which they subscribed.
// - A raise delivers to the list as it stood when the raise began. A subscriber that
//   subscribes or unsubscribes during delivery changes only later raises; the current
//   delivery still reaches every subscriber that was in the list.
// - `Unsubscribe` removes the last entry equal to the given delegate (same object and
//   handler, see delegate.h); without a match nothing happens.
// - A raise never allocates. The list is copy-on-write: it is shared with raises in
//   progress, and the first change made while one is running copies it (that change
//   allocates; later changes in the same raise work on the copy).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/delegate.h"

namespace eng {

// An immutable-while-shared list of items with intrusive sharing counts.
template <class T>
class SnapshotList {
  struct Block {
    uint32_t shares = 1;  // the owning list counts as one
    std::vector<T> items;
  };

 public:
  SnapshotList() = default;
  ~SnapshotList() { Release(block_); }
  SnapshotList(const SnapshotList&) = delete;
  SnapshotList& operator=(const SnapshotList&) = delete;

  // A view that keeps the list as it was alive for as long as the view exists.
  class Snapshot {
   public:
    explicit Snapshot(const SnapshotList& list) : block_(list.block_) {
      if (block_) ++block_->shares;
    }
    ~Snapshot() { Release(block_); }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    size_t size() const { return block_ ? block_->items.size() : 0; }
    const T& operator[](size_t i) const { return block_->items[i]; }

   private:
    Block* block_;
  };

  void Append(const T& item) { Writable().push_back(item); }

  // Removes the last item equal to `item`. Returns whether one was found.
  bool RemoveLast(const T& item) {
    if (!block_) return false;
    const auto& items = block_->items;
    for (size_t i = items.size(); i-- > 0;) {
      if (items[i] == item) {
        auto& writable = Writable();
        writable.erase(writable.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    return false;
  }

  void Clear() {
    Release(block_);
    block_ = nullptr;
  }
  size_t size() const { return block_ ? block_->items.size() : 0; }
  bool empty() const { return size() == 0; }

 private:
  static void Release(Block* b) {
    if (b && --b->shares == 0) delete b;
  }

  std::vector<T>& Writable() {
    if (!block_) {
      block_ = new Block();
    } else if (block_->shares > 1) {
      // A raise is walking this list: leave it alone and continue on a copy.
      Block* copy = new Block();
      copy->items = block_->items;
      Release(block_);
      block_ = copy;
    }
    return block_->items;
  }

  Block* block_ = nullptr;
};

template <class... A>
class Event {
 public:
  using Handler = Delegate<void(A...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Subscribe(Handler handler) {
    if (handler) list_.Append(handler);
  }
  void Unsubscribe(const Handler& handler) { list_.RemoveLast(handler); }

  void Raise(A... args) const {
    if (list_.empty()) return;
    typename SnapshotList<Handler>::Snapshot snapshot(list_);
    for (size_t i = 0; i < snapshot.size(); ++i) snapshot[i](args...);
  }

  size_t SubscriberCount() const { return list_.size(); }
  void Clear() { list_.Clear(); }

 private:
  SnapshotList<Handler> list_;
};

}  // namespace eng
