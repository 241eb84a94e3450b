// State the game keeps per world rather than per process: one value of each type T, made on
// first use and kept until the world goes (the event hub's lists, the scene singletons'
// instances). In the game one world lives for the whole run; each test gets a fresh one,
// and with it fresh state, so nothing a test leaves behind reaches the next.
//
// Contract:
// - `Get<T>()` makes the value (value-initialised) on the first call and returns the same
//   one after that; `Find<T>()` never makes one and returns null while none exists.
// - Finding or getting an existing value never allocates.
// - The values go last of all the world holds, after every component has gone (so hooks
//   that run while the world is torn down still reach them), newest first.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace eng {

class WorldState {
 public:
  WorldState() = default;
  ~WorldState() {
    for (size_t i = slots_.size(); i-- > 0;) slots_[i].reset();
  }
  WorldState(const WorldState&) = delete;
  WorldState& operator=(const WorldState&) = delete;

  template <class T>
  T& Get() {
    const size_t id = IdOf<T>();
    if (id >= slots_.size()) slots_.resize(id + 1);
    if (!slots_[id]) slots_[id] = std::make_unique<Holder<T>>();
    return static_cast<Holder<T>&>(*slots_[id]).value;
  }
  template <class T>
  T* Find() const {
    const size_t id = IdOf<T>();
    if (id >= slots_.size() || !slots_[id]) return nullptr;
    return &static_cast<Holder<T>&>(*slots_[id]).value;
  }

 private:
  struct Slot {
    virtual ~Slot() = default;
  };
  template <class T>
  struct Holder final : Slot {
    T value{};
  };

  // Type ids are handed out process-wide in the order types are first used; they only
  // index the slots, so their values do not matter.
  static size_t NextId() {
    static size_t next = 0;
    return next++;
  }
  template <class T>
  static size_t IdOf() {
    static const size_t id = NextId();
    return id;
  }

  std::vector<std::unique_ptr<Slot>> slots_;
};

}  // namespace eng
