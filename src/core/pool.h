// A free list of reusable objects (bubbles, effects, text popups) so that spawning during
// play does not allocate: Create hands back the most recently stored object if there is
// one and only builds a new one when the pool is empty.
//
// Callbacks are optional. The one-time init runs once per newly built object, the reset
// runs every time an object is stored; an object taken from the pool gets neither, because
// it was reset when it came in. Works with move-only T such as std::unique_ptr.
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <class T>
class Pool {
 public:
  // Reserves room for initialBufferSize stored objects up front; builds none.
  explicit Pool(int initialBufferSize, std::function<T()> customCreationFunc = {},
                std::function<void(T&)> ResetAction = {},
                std::function<void(T&)> OnetimeInitAction = {})
      : _customCreationFunc(std::move(customCreationFunc)),
        _resetAction(std::move(ResetAction)),
        _onetimeInitAction(std::move(OnetimeInitAction)) {
    if (initialBufferSize > 0) _objectStack.reserve(static_cast<size_t>(initialBufferSize));
  }

  // The last stored object (LIFO, it is the warmest in cache), or else a new one from the
  // creation callback, T{} without one, passed through the one-time init.
  T Create() {
    if (!_objectStack.empty()) {
      T obj = std::move(_objectStack.back());
      _objectStack.pop_back();
      return obj;
    }
    T obj = _customCreationFunc ? _customCreationFunc() : T{};
    if (_onetimeInitAction) _onetimeInitAction(obj);
    return obj;
  }

  // Resets obj, then keeps it for the next Create.
  void Store(T obj) {
    if (_resetAction) _resetAction(obj);
    _objectStack.push_back(std::move(obj));
  }

  // Number of stored objects waiting to be reused.
  int GetSize() const { return static_cast<int>(_objectStack.size()); }

 private:
  std::function<T()> _customCreationFunc;
  std::vector<T> _objectStack;  // used as a stack: back() is the top
  std::function<void(T&)> _resetAction;
  std::function<void(T&)> _onetimeInitAction;
};
