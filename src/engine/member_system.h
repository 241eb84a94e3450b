// The shape shared by systems that advance their members once per frame (animators, legacy
// clip players): members join the newest live system when enabled and leave when disabled;
// systems nest, so a test may make its own after the world's and drive it (and destroys it
// first). `Member` keeps a `Self* system_` and has `void Advance(float)`.
//
// A member that leaves during an advance leaves a null slot (the walk skips it); the list is
// compacted when no advance runs. Members that join during an advance wait for the next one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace eng {

template <class Self, class Member>
class MemberSystem {
 public:
  MemberSystem() : previous_(current_) { current_ = static_cast<Self*>(this); }
  ~MemberSystem() {
    for (Member* m : members_) {
      if (m) m->system_ = nullptr;
    }
    if (current_ == this) {
      current_ = previous_;
      return;
    }
    // Destroyed out of order: unlink from the chain of newer systems.
    for (MemberSystem* s = current_; s; s = s->previous_) {
      if (s->previous_ == this) {
        s->previous_ = previous_;
        break;
      }
    }
  }
  MemberSystem(const MemberSystem&) = delete;
  MemberSystem& operator=(const MemberSystem&) = delete;

  // The newest system still alive, or null.
  static Self* Current() { return current_; }

  // Once per frame with the scaled frame time.
  void Advance(float dt) {
    advancing_ = true;
    const size_t n = members_.size();
    for (size_t i = 0; i < n; ++i) {
      Member* m = members_[i];
      if (m && m->isActiveAndEnabled()) m->Advance(dt);
    }
    advancing_ = false;
    if (dirty_) Compact();
  }

  size_t Count() const {
    return static_cast<size_t>(
        std::count_if(members_.begin(), members_.end(), [](Member* m) { return m; }));
  }

 private:
  friend Member;
  void Add(Member& m) { members_.push_back(&m); }
  void Remove(Member& m) {
    auto it = std::find(members_.begin(), members_.end(), &m);
    if (it == members_.end()) return;
    *it = nullptr;
    dirty_ = true;
    if (!advancing_) Compact();
  }
  void Compact() {
    members_.erase(std::remove(members_.begin(), members_.end(), nullptr), members_.end());
    dirty_ = false;
  }

  static inline Self* current_ = nullptr;
  std::vector<Member*> members_;  // enable order; null where one left during an advance
  Self* previous_;
  bool advancing_ = false;
  bool dirty_ = false;
};

}  // namespace eng
