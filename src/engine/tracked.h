// Weak references to engine objects.
//
// Scene objects and components are owned by their scene; everyone else refers to them
// through `Ref<T>`, which reads as null once the target has been destroyed ("a destroyed
// controller counts as unset"). A reference is a slot index plus a generation in one
// process-wide table: copying or reading one never allocates, and a slot that is reused
// for a new object carries a new generation, so old references stay null.
//
// Main thread only, like the rest of the engine.
#pragma once

#include <cstdint>
#include <type_traits>

namespace eng {

// Base of everything a `Ref` can point to. Acquires a slot on construction and releases
// it (bumping the generation) on destruction.
class Tracked {
 public:
  Tracked();
  virtual ~Tracked();
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

  uint32_t handleIndex() const { return index_; }
  uint32_t handleGeneration() const { return generation_; }

 protected:
  // A new identity in the same slot: every reference made so far reads null, as if the
  // object had been freed (the template-copy pool reuses objects this way).
  void Reissue();

 private:
  uint32_t index_;
  uint32_t generation_;
};

namespace detail {
Tracked* ResolveHandle(uint32_t index, uint32_t generation);
}

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  // The target, or null when it was destroyed or never set.
  T* get() const {
    Tracked* t = detail::ResolveHandle(index_, generation_);
    if (!t) return nullptr;
    if constexpr (std::is_base_of_v<Tracked, T>) {
      return static_cast<T*>(t);
    } else {
      return dynamic_cast<T*>(t);  // interfaces such as a level provider
    }
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  void Reset(T* target = nullptr) {
    const Tracked* t = nullptr;
    if constexpr (std::is_base_of_v<Tracked, T>) {
      t = target;
    } else {
      t = dynamic_cast<const Tracked*>(target);
    }
    if (t) {
      index_ = t->handleIndex();
      generation_ = t->handleGeneration();
    } else {
      index_ = 0;
      generation_ = 0;
    }
  }

  // Identity, regardless of whether the target is still alive.
  bool SameAs(const Ref& other) const {
    return index_ == other.index_ && generation_ == other.generation_;
  }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace eng
