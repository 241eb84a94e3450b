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
// An integer that counts or sizes something (a reward in coins, a particle budget, a number
// of attacks) states the values a file may give, and the loader refuses the others with
// one error naming the range, so that a value the checker passes cannot stall or abort the
// game:
//
//   f.Add<&ParticleSystem::maxParticles>("maxParticles", eng::IntRange{0, 10000});
//
// Every int field of a registered type states its range (tests/app/field_ranges_test.cpp
// lists them all).
//
// The default of a field is whatever the constructor leaves in it; a scene file overrides
// only what it lists. The one declaration serves template copies (designer values are
// copied; references into the copied tree are remapped to the copy), reading scene files
// and their validation (unknown fields and values of the wrong type are load errors).
//
// Supported field types (FieldTraits below): bool, int, float, std::string, Vec2, Vec3,
// Vec4, Color, Quat (Euler degrees in files), enums (as integers), AnimationCurve,
// Ref<SceneObject>, Ref<T> of a component or interface type, TransformRef, AssetRef<T>,
// and std::vector of any of these. Scene file forms are documented in scene_loader.h.
//
// A type may also name operations that data calls by name (clip events, animation.h) in a
// static `DescribeMethods(eng::Methods<Type>&)`, the same way (Methods below).
#pragma once

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/curve.h"
#include "engine/math.h"
#include "engine/tracked.h"

namespace eng {

class Component;
class SceneObject;
class Transform;
class Asset;
class AssetDatabase;
class Routine;

// A reference to a scene object used for its transform.
class TransformRef {
 public:
  TransformRef() = default;
  TransformRef(Transform* t);
  Transform* get() const;
  Transform* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  Ref<SceneObject>& object() { return object_; }
  const Ref<SceneObject>& object() const { return object_; }

 private:
  Ref<SceneObject> object_;
};

// A loaded asset (object template, material, ...), shared by everyone who names it. The
// asset database owns assets for the life of the world.
template <class T>
class AssetRef {
 public:
  AssetRef() = default;
  AssetRef(T* asset) : asset_(asset) {}
  T* get() const { return asset_; }
  T* operator->() const { return asset_; }
  T& operator*() const { return *asset_; }
  explicit operator bool() const { return asset_ != nullptr; }
  friend bool operator==(const AssetRef&, const AssetRef&) = default;

 private:
  T* asset_ = nullptr;
};

// A read position in a scene file, handed to FieldTraits<V>::Read. It keeps the file
// format out of component headers. Errors name the file, the object path and the field.
class FieldCursor {
 public:
  enum class Kind { Null, Bool, Int, Float, String, Array, Object };
  using Resolve = bool (*)(void* field, SceneObject& object, const std::string& componentType,
                           std::string& error);

  FieldCursor(const void* json, void* context) : json_(json), context_(context) {}

  Kind kind() const;
  bool IsNull() const { return kind() == Kind::Null; }
  // Each reader reports a type error and returns false when the value has another kind.
  bool Read(bool& out) const;
  bool Read(int& out) const;
  bool Read(float& out) const;
  bool Read(std::string& out) const;
  // Arrays; `expected` > 0 checks the length.
  bool ExpectArray(size_t expected = 0) const;
  size_t Size() const;
  FieldCursor At(size_t index) const;
  // Objects.
  bool ExpectObject() const;
  bool Has(const char* member) const;
  FieldCursor Member(const char* member) const;
  // Reports a problem at the field being read.
  void Error(const std::string& message) const;
  // The same position with its errors held in `sink` (the first one) instead of reported;
  // `quiet` also drops the errors of assets it loads. Lists read their entries this way, so
  // that a list of a million bad entries is one line, not a million.
  FieldCursor Holding(std::string* sink, bool quiet) const {
    FieldCursor c = *this;
    c.held_ = sink;
    c.quiet_ = quiet;
    return c;
  }

  // Object references resolve after the whole file is built: `resolve(field, ...)` runs
  // then with the object found at `path`.
  void DeferReference(const std::string& path, const std::string& componentType, void* field,
                      Resolve resolve) const;
  // Loads (or finds) an asset of a type, by its path under the assets folder. Null after an
  // error has been reported.
  Asset* LoadAsset(const std::string& path, const char* assetKind) const;

 private:
  const void* json_;
  void* context_;
  std::string* held_ = nullptr;
  bool quiet_ = false;
};

// Maps originals to their copies while a tree of objects is copied.
class RefRemap {
 public:
  // Starts a new copy, keeping the storage (a template copy must not allocate once warm).
  void Clear() {
    pairs_.clear();
    sorted_ = true;
  }
  void Add(const Tracked* original, Tracked* copy) {
    if (!pairs_.empty() && pairs_.back().first >= original) sorted_ = false;
    pairs_.emplace_back(original, copy);
  }
  // The copy of `original`, or null when it is outside the copied tree.
  Tracked* Find(const Tracked* original) const {
    if (!sorted_) {
      std::sort(pairs_.begin(), pairs_.end());
      sorted_ = true;
    }
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), original,
                               [](const auto& p, const Tracked* key) { return p.first < key; });
    return it != pairs_.end() && it->first == original ? it->second : nullptr;
  }

 private:
  // A sorted list rather than a hash map: a copied tree holds tens of entries, and the list
  // keeps its storage from one copy to the next.
  mutable std::vector<std::pair<const Tracked*, Tracked*>> pairs_;
  mutable bool sorted_ = true;
};

// How a field value is read from a scene file and remapped in a template copy. Plain
// values are read by kind; references into the copied tree are redirected to the copy.
// Any copyable type can be a field that template copies carry over; only the types
// specialised below can also be set from a scene file.
template <class V, class Enable = void>
struct FieldTraits {
  static void Remap(V&, const RefRemap&) {}
  static bool Read(const FieldCursor& c, V&) {
    c.Error("this field cannot be set in a scene file");
    return false;
  }
};

template <class V>
struct PlainFieldTraits {
  static void Remap(V&, const RefRemap&) {}
};

template <>
struct FieldTraits<bool> : PlainFieldTraits<bool> {
  static bool Read(const FieldCursor& c, bool& v) { return c.Read(v); }
};
template <>
struct FieldTraits<int> : PlainFieldTraits<int> {
  static bool Read(const FieldCursor& c, int& v) { return c.Read(v); }
};
template <>
struct FieldTraits<float> : PlainFieldTraits<float> {
  static bool Read(const FieldCursor& c, float& v) { return c.Read(v); }
};
template <>
struct FieldTraits<std::string> : PlainFieldTraits<std::string> {
  static bool Read(const FieldCursor& c, std::string& v) { return c.Read(v); }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> : PlainFieldTraits<E> {
  static bool Read(const FieldCursor& c, E& v) {
    int i = 0;
    if (!c.Read(i)) return false;
    v = static_cast<E>(i);
    return true;
  }
};

namespace detail {
template <class V, int N>
bool ReadFloats(const FieldCursor& c, V& v) {
  if (!c.ExpectArray(N)) return false;
  for (int i = 0; i < N; ++i) {
    if (!c.At(static_cast<size_t>(i)).Read(v[i])) return false;
  }
  return true;
}
}  // namespace detail

template <>
struct FieldTraits<Vec2> : PlainFieldTraits<Vec2> {
  static bool Read(const FieldCursor& c, Vec2& v) { return detail::ReadFloats<Vec2, 2>(c, v); }
};
template <>
struct FieldTraits<Vec3> : PlainFieldTraits<Vec3> {
  static bool Read(const FieldCursor& c, Vec3& v) { return detail::ReadFloats<Vec3, 3>(c, v); }
};
template <>
struct FieldTraits<Vec4> : PlainFieldTraits<Vec4> {
  static bool Read(const FieldCursor& c, Vec4& v) { return detail::ReadFloats<Vec4, 4>(c, v); }
};
template <>
struct FieldTraits<Color> : PlainFieldTraits<Color> {
  // [r, g, b, a] in 0..1
  static bool Read(const FieldCursor& c, Color& v) {
    Vec4 t;
    if (!detail::ReadFloats<Vec4, 4>(c, t)) return false;
    v = Color{t.x, t.y, t.z, t.w};
    return true;
  }
};
template <>
struct FieldTraits<Quat> : PlainFieldTraits<Quat> {
  // Euler degrees [x, y, z]
  static bool Read(const FieldCursor& c, Quat& v) {
    Vec3 e;
    if (!detail::ReadFloats<Vec3, 3>(c, e)) return false;
    v = EulerToQuat(e);
    return true;
  }
};
template <>
struct FieldTraits<AnimationCurve> : PlainFieldTraits<AnimationCurve> {
  // [[time, value, inTangent, outTangent], ...]
  static bool Read(const FieldCursor& c, AnimationCurve& v) {
    if (!c.ExpectArray()) return false;
    AnimationCurve curve;
    for (size_t i = 0; i < c.Size(); ++i) {
      Vec4 k;
      if (!detail::ReadFloats<Vec4, 4>(c.At(i), k)) return false;
      curve.AddKey(Keyframe{k.x, k.y, k.z, k.w});
    }
    v = curve;
    return true;
  }
};

bool ResolveObjectRef(void* field, SceneObject& object, const std::string& type,
                      std::string& error);
bool ResolveTransformRef(void* field, SceneObject& object, const std::string& type,
                         std::string& error);
// The component of `object` whose type is named `type` (or, with an empty name, the first
// one `accepts`), for component references.
Component* FindComponentForRef(SceneObject& object, const std::string& type,
                               bool (*accepts)(Component*), std::string& error);

namespace detail {
// Reads {"object": "Path/To/Object", "component": "Type"} or null.
bool ReadReference(const FieldCursor& c, void* field, FieldCursor::Resolve resolve);
}  // namespace detail

template <>
struct FieldTraits<Ref<SceneObject>> {
  static bool Read(const FieldCursor& c, Ref<SceneObject>& v) {
    v = nullptr;
    return detail::ReadReference(c, &v, &ResolveObjectRef);
  }
  static void Remap(Ref<SceneObject>& ref, const RefRemap& remap);
};

template <>
struct FieldTraits<TransformRef> {
  static bool Read(const FieldCursor& c, TransformRef& v) {
    v = TransformRef();
    return detail::ReadReference(c, &v, &ResolveTransformRef);
  }
  static void Remap(TransformRef& ref, const RefRemap& remap) {
    FieldTraits<Ref<SceneObject>>::Remap(ref.object(), remap);
  }
};

template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<!std::is_same_v<T, SceneObject>>> {
  static bool Accepts(Component* c) { return dynamic_cast<T*>(c) != nullptr; }
  static bool Resolve(void* field, SceneObject& object, const std::string& type,
                      std::string& error) {
    Component* c = FindComponentForRef(object, type, &Accepts, error);
    if (!c) return false;
    static_cast<Ref<T>*>(field)->Reset(dynamic_cast<T*>(c));
    return true;
  }
  static bool Read(const FieldCursor& c, Ref<T>& v) {
    v = nullptr;
    return detail::ReadReference(c, &v, &Resolve);
  }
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

template <class T>
struct FieldTraits<AssetRef<T>> {
  // {"asset": "templates/coin.json"} or null
  static bool Read(const FieldCursor& c, AssetRef<T>& v) {
    v = AssetRef<T>();
    if (c.IsNull()) return true;
    if (!c.ExpectObject()) return false;
    std::string path;
    if (!c.Has("asset") || !c.Member("asset").Read(path)) {
      if (!c.Has("asset")) c.Error("an asset reference needs an \"asset\" path");
      return false;
    }
    Asset* a = c.LoadAsset(path, T::kAssetKind);
    if (!a) return false;
    T* typed = dynamic_cast<T*>(a);
    if (!typed) {
      c.Error("asset '" + path + "' is not a " + T::kAssetKind);
      return false;
    }
    v = AssetRef<T>(typed);
    return true;
  }
  static void Remap(AssetRef<T>&, const RefRemap&) {}
};

namespace detail {
// One line for a list however many of its entries are bad: the first, and how many.
void ReportBadEntries(const FieldCursor& c, size_t bad, size_t size, size_t firstIndex,
                      const std::string& first);
}  // namespace detail

template <class V>
struct FieldTraits<std::vector<V>> {
  static bool Read(const FieldCursor& c, std::vector<V>& values) {
    if (!c.ExpectArray()) return false;
    values.clear();
    values.resize(c.Size());
    size_t bad = 0, firstIndex = 0;
    std::string first, message;
    for (size_t i = 0; i < c.Size(); ++i) {
      message.clear();
      if (FieldTraits<V>::Read(c.At(i).Holding(&message, bad > 0), values[i])) continue;
      if (bad++ == 0) {
        firstIndex = i;
        first = message;
      }
    }
    if (bad) detail::ReportBadEntries(c, bad, c.Size(), firstIndex, first);
    return bad == 0;
  }
  static void Remap(std::vector<V>& values, const RefRemap& remap) {
    for (V& v : values) FieldTraits<V>::Remap(v, remap);
  }
};

// The values an integer field (or each entry of a list of integers) may take, both ends
// included.
struct IntRange {
  int min;
  int max;
};

struct FieldInfo {
  const char* name;
  void (*copy)(const Component& from, Component& to);
  void (*remap)(Component& component, const RefRemap& remap);
  bool (*read)(const FieldCursor& cursor, Component& component);
  bool integer;    // an int, or a list of ints
  bool ranged;     // `range` is stated and checked at load
  IntRange range;  // when `ranged`
};

template <class T>
class Fields {
 public:
  explicit Fields(std::vector<FieldInfo>& out) : out_(out) {}

  template <auto Member>
  Fields& Add(const char* name) {
    using V = std::remove_cvref_t<decltype(std::declval<T&>().*Member)>;
    constexpr bool integer = std::is_same_v<V, int> || std::is_same_v<V, std::vector<int>>;
    out_.push_back(FieldInfo{name, &Copy<Member>, &RemapField<Member>, &ReadField<Member>, integer,
                             false, IntRange{0, 0}});
    return *this;
  }
  // An integer field (or list of them) whose values must lie in `range`.
  template <auto Member>
  Fields& Add(const char* name, IntRange range) {
    Add<Member>(name);
    FieldInfo& info = out_.back();
    static_assert(std::is_same_v<std::remove_cvref_t<decltype(std::declval<T&>().*Member)>, int> ||
                      std::is_same_v<std::remove_cvref_t<decltype(std::declval<T&>().*Member)>,
                                     std::vector<int>>,
                  "a range is for an int field or a list of ints");
    info.ranged = true;
    info.range = range;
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
  template <auto Member>
  static bool ReadField(const FieldCursor& cursor, Component& c) {
    auto& value = static_cast<T&>(c).*Member;
    return FieldTraits<std::remove_reference_t<decltype(value)>>::Read(cursor, value);
  }

  std::vector<FieldInfo>& out_;
};

// ---- Named operations ----------------------------------------------------------------
// Operations that data calls by name, declared next to the members like designer fields:
//
//   static void DescribeMethods(eng::Methods<AddforceToJump>& m) {
//     m.Add<&AddforceToJump::Jump>("Jump").Add<&AddforceToJump::RightLegStep>("RightLegStep");
//   }
//
// A member takes nothing or one int, float or string (const std::string& or string_view keep
// a call allocation-free; a std::string by value copies). A member that returns a Routine is
// started as a stepped routine on the component, so a routine can be an entry point too.
enum class MethodArg : unsigned char { None, Int, Float, String };

// The argument of one call; only the member matching the operation's MethodArg is read.
struct MethodCall {
  int intValue = 0;
  float floatValue = 0.f;
  const std::string* stringValue = nullptr;  // null reads as ""
};

struct MethodInfo {
  const char* name;
  MethodArg arg;
  void (*invoke)(Component& component, const MethodCall& call);
};

namespace detail {
template <class... A>
struct MethodArgOf {
  static constexpr bool kValid = false;
};
template <>
struct MethodArgOf<> {
  static constexpr bool kValid = true;
  static constexpr MethodArg kArg = MethodArg::None;
};
template <class A>
struct MethodArgOf<A> {
  using D = std::remove_cvref_t<A>;
  static constexpr bool kValid = std::is_same_v<D, int> || std::is_same_v<D, float> ||
                                 std::is_same_v<D, std::string> ||
                                 std::is_same_v<D, std::string_view>;
  static constexpr MethodArg kArg = std::is_same_v<D, int>     ? MethodArg::Int
                                    : std::is_same_v<D, float> ? MethodArg::Float
                                                               : MethodArg::String;
};

template <class M>
struct MemberSignature {
  static constexpr bool kValid = false;
};
template <class C, class R, class... A>
struct MemberSignature<R (C::*)(A...)> : MethodArgOf<A...> {
  using Result = R;
};
template <class C, class R, class... A>
struct MemberSignature<R (C::*)(A...) const> : MethodArgOf<A...> {
  using Result = R;
};
}  // namespace detail

template <class T>
class Methods {
 public:
  explicit Methods(std::vector<MethodInfo>& out) : out_(out) {}

  template <auto Member>
  Methods& Add(const char* name) {
    using Sig = detail::MemberSignature<decltype(Member)>;
    static_assert(Sig::kValid, "an operation takes nothing or one int, float or string");
    static_assert(
        std::is_void_v<typename Sig::Result> || std::is_same_v<typename Sig::Result, Routine>,
        "an operation returns nothing or a Routine");
    out_.push_back(MethodInfo{name, Sig::kArg, &Invoke<Member>});
    return *this;
  }

 private:
  template <auto Member>
  static void Invoke(Component& c, const MethodCall& call) {
    using Sig = detail::MemberSignature<decltype(Member)>;
    T& t = static_cast<T&>(c);
    if constexpr (std::is_void_v<typename Sig::Result>) {
      Call<Member>(t, call);
    } else {
      t.StartRoutine(Call<Member>(t, call));
    }
  }
  template <auto Member>
  static decltype(auto) Call(T& t, const MethodCall& call) {
    using Sig = detail::MemberSignature<decltype(Member)>;
    if constexpr (Sig::kArg == MethodArg::None) {
      return (t.*Member)();
    } else if constexpr (Sig::kArg == MethodArg::Int) {
      return (t.*Member)(call.intValue);
    } else if constexpr (Sig::kArg == MethodArg::Float) {
      return (t.*Member)(call.floatValue);
    } else {
      static const std::string empty;
      return (t.*Member)(call.stringValue ? *call.stringValue : empty);
    }
  }

  std::vector<MethodInfo>& out_;
};

struct ComponentType {
  const char* name;
  int creationOrder;
  Component* (*create)();
  // A fresh default-constructed component in storage left by `destroyKeepStorage` (the
  // template-copy pool reuses component memory this way); null where `create` is.
  Component* (*constructAt)(void* storage);
  // Runs the component's destructor and returns its storage, which `new` gave.
  void* (*destroyKeepStorage)(Component* component);
  // Gives back storage that `destroyKeepStorage` returned.
  void (*freeStorage)(void* storage);
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;  // named operations, in declaration order
  // The per-frame and per-step hooks the type overrides (ComponentHooks bits), so that the
  // frame calls only components that have something to do. Unknown: all of them.
  uint32_t hooks = ~0u;
};

// Component types by name, for the scene loader. Types are added once at start-up by the
// game's registration list; adding a type twice is harmless.
class ComponentRegistry {
 public:
  static ComponentRegistry& Global();
  void Add(const ComponentType& type);
  template <class T>
  void Add();
  const ComponentType* Find(std::string_view name) const;
  const std::vector<const ComponentType*>& All() const { return types_; }

 private:
  std::vector<const ComponentType*> types_;
};

namespace detail {
template <class T>
concept HasFields = requires(Fields<T>& f) {
  T::DescribeFields(f);
};
template <class T>
concept HasCreationOrder = requires {
  T::kCreationOrder;
};
template <class T>
concept HasMethods = requires(Methods<T>& m) {
  T::DescribeMethods(m);
};

template <class T>
ComponentType MakeType() {
  ComponentType t{T::kTypeName, 0, nullptr, nullptr, nullptr, nullptr, {}, {}};
  if constexpr (HasCreationOrder<T>) t.creationOrder = T::kCreationOrder;
  if constexpr (requires { T::OverriddenHooks(); }) t.hooks = T::OverriddenHooks();
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    t.create = []() -> Component* { return new T(); };
    t.constructAt = [](void* storage) -> Component* { return ::new (storage) T(); };
    t.destroyKeepStorage = [](Component* c) -> void* {
      T* typed = static_cast<T*>(c);
      typed->~T();
      return static_cast<void*>(typed);
    };
    t.freeStorage = [](void* storage) { T::operator delete(storage, sizeof(T)); };
  }
  if constexpr (HasFields<T>) {
    Fields<T> f(t.fields);
    T::DescribeFields(f);
  }
  if constexpr (HasMethods<T>) {
    Methods<T> m(t.methods);
    T::DescribeMethods(m);
  }
  return t;
}
}  // namespace detail

template <class T>
const ComponentType& TypeOf() {
  static const ComponentType type = detail::MakeType<T>();
  return type;
}

template <class T>
void ComponentRegistry::Add() {
  Add(TypeOf<T>());
}

}  // namespace eng
