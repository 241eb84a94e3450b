// What the engine knows about a component type: its name, how to make one, its creation
// order, and its designer fields.
//
// Designer fields are declared once per type, next to the members they describe:
//
//   class SaveLoadSystem : public eng::Component {
//     BR_COMPONENT(SaveLoadSystem)
//   public:
//     float saveDelay = 1.f;
//     static void DescribeFields(eng::Fields<SaveLoadSystem>& f) {
//       f.Add<&SaveLoadSystem::saveDelay>("saveDelay");
//     }
//   };
//
// The default of a field is whatever the constructor leaves in it. The one declaration
// serves template copies (designer values are copied; references into the copied tree
// are remapped to the copy) and, with the scene loader, reading and validation.
#pragma once

#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/tracked.h"

namespace eng {

class Component;

// Maps originals to their copies while a tree of objects is copied.
class RefRemap {
public:
  void Add(const Tracked* original, Tracked* copy) { map_[original] = copy; }
  // The copy of `original`, or null when it is outside the copied tree.
  Tracked* Find(const Tracked* original) const {
    auto it = map_.find(original);
    return it == map_.end() ? nullptr : it->second;
  }

private:
  std::unordered_map<const Tracked*, Tracked*> map_;
};

// How a field value is copied and remapped. Plain values are assigned; references that
// point into the copied tree are redirected to the copy.
template <class V>
struct FieldTraits {
  static void Remap(V&, const RefRemap&) {}
};

template <class T>
struct FieldTraits<Ref<T>> {
  static void Remap(Ref<T>& ref, const RefRemap& remap) {
    T* target = ref.get();
    if (!target) return;
    const Tracked* original;
    if constexpr (std::is_base_of_v<Tracked, T>) {
      original = target;
    } else {
      original = dynamic_cast<const Tracked*>(target);
    }
    if (Tracked* copy = remap.Find(original)) {
      if constexpr (std::is_base_of_v<Tracked, T>) {
        ref.Reset(static_cast<T*>(copy));
      } else {
        ref.Reset(dynamic_cast<T*>(copy));
      }
    }
  }
};

template <class V>
struct FieldTraits<std::vector<V>> {
  static void Remap(std::vector<V>& values, const RefRemap& remap) {
    for (V& v : values) FieldTraits<V>::Remap(v, remap);
  }
};

struct FieldInfo {
  const char* name;
  void (*copy)(const Component& from, Component& to);
  void (*remap)(Component& component, const RefRemap& remap);
};

template <class T>
class Fields {
public:
  explicit Fields(std::vector<FieldInfo>& out) : out_(out) {}

  template <auto Member>
  Fields& Add(const char* name) {
    out_.push_back(FieldInfo{name, &Copy<Member>, &RemapField<Member>});
    return *this;
  }

private:
  template <auto Member>
  static void Copy(const Component& from, Component& to) {
    static_cast<T&>(to).*Member = static_cast<const T&>(from).*Member;
  }
  template <auto Member>
  static void RemapField(Component& c, const RefRemap& remap) {
    auto& value = static_cast<T&>(c).*Member;
    FieldTraits<std::remove_reference_t<decltype(value)>>::Remap(value, remap);
  }

  std::vector<FieldInfo>& out_;
};

struct ComponentType {
  const char* name;
  int creationOrder;
  Component* (*create)();
  std::vector<FieldInfo> fields;
};

namespace detail {
template <class T>
concept HasFields = requires(Fields<T>& f) { T::DescribeFields(f); };
template <class T>
concept HasCreationOrder = requires { T::kCreationOrder; };

template <class T>
ComponentType MakeType() {
  ComponentType t{T::kTypeName, 0, nullptr, {}};
  if constexpr (HasCreationOrder<T>) t.creationOrder = T::kCreationOrder;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    t.create = []() -> Component* { return new T(); };
  }
  if constexpr (HasFields<T>) {
    Fields<T> f(t.fields);
    T::DescribeFields(f);
  }
  return t;
}
}  // namespace detail

template <class T>
const ComponentType& TypeOf() {
  static const ComponentType type = detail::MakeType<T>();
  return type;
}

}  // namespace eng
