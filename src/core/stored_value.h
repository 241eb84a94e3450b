// An observable saved value.
//
// Writing `SetValue(v)`:
//   1. equal to the held value: nothing happens (no save request, no notification);
//   2. store v; 3. ask the save system for a save; 4. raise OnValueChanged(v).
// The save request comes first, so when no save window is open the stored document
// already holds v when the subscribers run.
//
// Integers and flags compare by value. A list compares by identity: setting the very list
// the value holds counts as equal even after its contents changed in place; changes made
// in place through `ValueInPlace()` do not save by themselves (call SLS::Save()).
#pragma once

#include <type_traits>
#include <utility>
#include <vector>

#include "engine/event.h"

namespace save_detail {
void RequestSave();  // SaveLoadSystem::Instance()->Save(), if there is one

template <class T>
bool StoredEquals(const T& held, const T& incoming) {
  return held == incoming;
}
template <class T>
bool StoredEquals(const std::vector<T>& held, const std::vector<T>& incoming) {
  return &held == &incoming;
}
}  // namespace save_detail

template <class T>
class StoredValue {
 public:
  StoredValue() : value() {}
  explicit StoredValue(T initial) : value(std::move(initial)) {}
  StoredValue(const StoredValue&) = delete;
  StoredValue& operator=(const StoredValue&) = delete;

  const T& Value() const { return value; }
  void SetValue(const T& v) {
    if (save_detail::StoredEquals(value, v)) return;
    value = v;
    save_detail::RequestSave();
    OnValueChanged.Raise(value);
  }

  // For changes made in place (adding to a list). Saves and notifies nothing.
  T& ValueInPlace() { return value; }
  // Sets the value without a save request or notification: reading a document.
  void Load(T v) { value = std::move(v); }

  eng::Event<T> OnValueChanged;

 private:
  T value;
};
