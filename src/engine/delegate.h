// A callable with value semantics and an identity, without heap storage.
//
// Event subscribers must be removable with a freshly made callback for the same handler,
// so a delegate knows who it calls: a member-function delegate compares equal to another
// for the same object and member function; a free-function delegate to one for the same
// function; a lambda delegate to one of the same lambda type with the same captured bytes.
// Padding between captures is cleared where the compiler can do it (GCC; see Store). On a
// compiler that cannot, a lambda that is unsubscribed with a fresh copy must capture values
// that leave no gaps (pointers, or pointer-sized values only).
//
// Lambdas are stored inline and must be trivially copyable and at most `kInlineSize`
// bytes (capture `this` and a few values, not strings or containers): a delegate never
// allocates, so events and routines can be raised and resumed without heap work.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace eng {

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
 public:
  static constexpr size_t kInlineSize = 4 * sizeof(void*);

  Delegate() = default;
  Delegate(std::nullptr_t) {}

  // A free function or a captureless lambda converted to one.
  Delegate(R (*fn)(A...)) {
    if (!fn) return;
    Store(fn);
    call_ = &CallStored<R (*)(A...)>;
  }

  // Any small, trivially copyable callable (typically a lambda).
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Delegate> &&
                                              !std::is_pointer_v<std::decay_t<F>> &&
                                              std::is_invocable_r_v<R, F&, A...>>>
  Delegate(F f) {
    using Fn = std::decay_t<F>;
    static_assert(sizeof(Fn) <= kInlineSize, "capture too large for a Delegate");
    static_assert(std::is_trivially_copyable_v<Fn> && std::is_trivially_destructible_v<Fn>,
                  "a Delegate holds only trivially copyable callables");
    Store(f);
    call_ = &CallStored<Fn>;
  }

  // A member function of a live object: `Delegate<void()>::Bind<&Foo::Run>(this)`.
  template <auto Method, class C>
  static Delegate Bind(C* object) {
    Delegate d;
    d.target_ = object;
    d.call_ = &CallMember<C, Method>;
    return d;
  }

  R operator()(A... args) const { return call_(*this, std::forward<A>(args)...); }
  explicit operator bool() const { return call_ != nullptr; }

  // The object a member delegate is bound to, or null.
  const void* target() const { return target_; }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    return a.call_ == b.call_ && a.target_ == b.target_ &&
           std::memcmp(a.storage_, b.storage_, kInlineSize) == 0;
  }

 private:
  using Call = R (*)(const Delegate&, A...);

  template <class Fn>
  void Store(const Fn& f) {
    std::memset(storage_, 0, kInlineSize);
    [[maybe_unused]] Fn* stored = ::new (static_cast<void*>(storage_)) Fn(f);
    // Equality compares bytes, and a copy may carry the source's garbage padding along
    // (clang copies whole objects): zero the gaps between captures.
#if defined(__has_builtin)
#if __has_builtin(__builtin_clear_padding)
    __builtin_clear_padding(stored);
#endif
#endif
  }

  template <class Fn>
  static R CallStored(const Delegate& d, A... args) {
    const Fn& f = *std::launder(reinterpret_cast<const Fn*>(d.storage_));
    return f(std::forward<A>(args)...);
  }

  template <class C, auto Method>
  static R CallMember(const Delegate& d, A... args) {
    C* object = static_cast<C*>(const_cast<void*>(d.target_));
    return (object->*Method)(std::forward<A>(args)...);
  }

  alignas(std::max_align_t) unsigned char storage_[kInlineSize] = {};
  const void* target_ = nullptr;
  Call call_ = nullptr;
};

}  // namespace eng
