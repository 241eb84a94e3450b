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
// - `Connect` subscribes like `Subscribe` and returns a `Connection`, which removes exactly
//   that entry when it is destroyed or disconnected: nothing if the entry is gone already
//   (an `Unsubscribe` took it, or the event itself went), and never a twin made by
//   another subscription of the same delegate. A component keeps its connection as a
//   member, so that it cannot outlive its subscription by mistake.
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
    return RemoveLastWhere([&item](const T& candidate) { return candidate == item; });
  }
  // Removes the last item for which `match` holds. Returns whether one was found.
  template <class Match>
  bool RemoveLastWhere(const Match& match) {
    if (!block_) return false;
    const auto& items = block_->items;
    for (size_t i = items.size(); i-- > 0;) {
      if (match(items[i])) {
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

class Connection;

// What a connection needs of its event: the list of connections made on it, and the removal
// of one entry. Connections form an intrusive list so that making one never allocates and
// an event that goes first can leave its connections empty.
class ConnectionSource {
 public:
  ConnectionSource() = default;
  ConnectionSource(const ConnectionSource&) = delete;
  ConnectionSource& operator=(const ConnectionSource&) = delete;

 protected:
  ~ConnectionSource();
  void Link(Connection& connection, uint64_t entry);
  // Removes the entry with this id if it is still in the list.
  virtual void RemoveEntry(uint64_t entry) = 0;

 private:
  friend class Connection;
  Connection* connections_ = nullptr;
};

// A subscription that undoes itself: move-only, removes its own entry when destroyed or
// disconnected. An empty connection (default made, moved from, disconnected, or made with
// no event to connect to) does nothing.
class Connection {
 public:
  Connection() = default;
  ~Connection() { Disconnect(); }
  Connection(Connection&& other) noexcept { TakeOver(other); }
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      Disconnect();
      TakeOver(other);
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Removes the entry now (if it is still there) and empties the connection.
  void Disconnect() {
    if (!source_) return;
    ConnectionSource* source = source_;
    Unlink();
    source->RemoveEntry(entry_);
  }
  // Whether the connection still refers to a live event (its entry may be gone).
  bool linked() const { return source_ != nullptr; }

 private:
  friend class ConnectionSource;
  void Unlink() {
    if (prev_) {
      prev_->next_ = next_;
    } else if (source_) {
      source_->connections_ = next_;
    }
    if (next_) next_->prev_ = prev_;
    source_ = nullptr;
    prev_ = next_ = nullptr;
  }
  void TakeOver(Connection& other) {
    source_ = other.source_;
    entry_ = other.entry_;
    prev_ = other.prev_;
    next_ = other.next_;
    if (prev_) {
      prev_->next_ = this;
    } else if (source_) {
      source_->connections_ = this;
    }
    if (next_) next_->prev_ = this;
    other.source_ = nullptr;
    other.prev_ = other.next_ = nullptr;
  }

  ConnectionSource* source_ = nullptr;
  uint64_t entry_ = 0;
  Connection* prev_ = nullptr;
  Connection* next_ = nullptr;
};

inline ConnectionSource::~ConnectionSource() {
  while (connections_) connections_->Unlink();
}

inline void ConnectionSource::Link(Connection& connection, uint64_t entry) {
  connection.source_ = this;
  connection.entry_ = entry;
  connection.next_ = connections_;
  if (connections_) connections_->prev_ = &connection;
  connections_ = &connection;
}

template <class... A>
class Event : private ConnectionSource {
 public:
  using Handler = Delegate<void(A...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Subscribe(Handler handler) {
    if (handler) list_.Append(Entry{handler, 0});
  }
  // Subscribes `handler`; the connection removes this entry when it goes. An empty
  // handler subscribes nothing and gives an empty connection.
  [[nodiscard]] Connection Connect(Handler handler) {
    Connection connection;
    if (!handler) return connection;
    const uint64_t id = ++lastEntry_;
    list_.Append(Entry{handler, id});
    Link(connection, id);
    return connection;
  }
  void Unsubscribe(const Handler& handler) {
    list_.RemoveLastWhere([&handler](const Entry& e) { return e.handler == handler; });
  }

  void Raise(A... args) const {
    if (list_.empty()) return;
    typename SnapshotList<Entry>::Snapshot snapshot(list_);
    for (size_t i = 0; i < snapshot.size(); ++i) snapshot[i].handler(args...);
  }

  size_t SubscriberCount() const { return list_.size(); }
  void Clear() { list_.Clear(); }

 private:
  struct Entry {
    Handler handler;
    uint64_t id;  // 0 for a plain subscription, which no connection can remove
  };

  void RemoveEntry(uint64_t entry) override {
    list_.RemoveLastWhere([entry](const Entry& e) { return e.id == entry; });
  }

  SnapshotList<Entry> list_;
  uint64_t lastEntry_ = 0;
};

}  // namespace eng
