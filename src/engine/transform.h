// The placement of a scene object: local position, rotation and scale relative to the
// parent, and the ordered list of children.
//
// World values (matrix and its inverse, rotation, scale) are worked out from the parent chain on
// the first read after a change and kept until the next one: a change to a transform marks it and
// its descendants stale, so a change to a parent is seen at once by every descendant, and a read of
// an unchanged one does not walk its ancestors. A kept value is the number a fresh derivation would
// give (the same operations in the same order). Rotations follow the engine's conventions (math.h):
// left-handed, y up, Euler angles in degrees applied z, x, y.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace eng {

class Collider;
class Physics;
class SceneObject;

namespace detail {
// Bumped by physics whenever it has read the moves of colliders (physics.cpp).
inline uint32_t g_placementEpoch = 1;
}  // namespace detail

class alignas(64) Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& sceneObject() const { return owner_; }

  // Local placement.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    Moved();
  }
  void SetLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    Moved();
  }
  void SetLocalScale(const Vec3& s) {
    localScale_ = s;
    Moved();
  }
  Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
  void SetLocalEulerAngles(const Vec3& degrees) {
    localRotation_ = EulerToQuat(degrees);
    Moved();
  }

  // World placement.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const { return Forward(rotation()); }
  Vec3 up() const { return Up(rotation()); }
  Vec3 right() const { return Right(rotation()); }

  const Mat4& LocalToWorldMatrix() const {
    if (stale_ & kStaleMatrix) DeriveMatrix();
    return world_;
  }
  const Mat4& WorldToLocalMatrix() const {
    if (stale_ & kStaleInverse) DeriveInverse();
    return worldInverse_;
  }
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(const Vec3& world) const {
    return glm::inverse(rotation()) * world;
  }

  // Turns so that forward points at `target` (world position), keeping `up` as world up.
  void LookAt(const Vec3& target, const Vec3& up = kVec3Up);
  // Rotates by Euler degrees about the local axes (or world axes when `world`).
  void Rotate(const Vec3& degrees, bool world = false);
  void Translate(const Vec3& delta) { SetPosition(position() + delta); }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  Transform& root();
  size_t childCount() const { return children_.size(); }
  Transform& GetChild(size_t index) const { return *children_[index]; }
  const std::vector<Transform*>& children() const { return children_; }
  // Room for `count` children, so that parenting one later (in a battle) takes no memory.
  void ReserveChildren(size_t count) { children_.reserve(count); }
  size_t siblingIndex() const;
  bool IsChildOf(const Transform& other) const;  // true for itself too
  // Finds a descendant by a '/'-separated path of names, e.g. "Model/Pimple 3".
  Transform* Find(std::string_view path) const;

  // Moves under `parent` (null: the scene root). With `keepWorld`, the world placement is
  // kept and the local values change; otherwise the local values are kept. A transform
  // cannot become a child of its own descendant: that request is refused with an error.
  void SetParent(Transform* parent, bool keepWorld = true);

 private:
  friend class SceneObject;
  friend class Scene;
  friend class World;
  friend class Physics;

  // Colliders at or below this transform hear that their world placement changed, once per
  // physics pass (the ray casts' broadphase keeps their bounds, physics.h). Its own colliders
  // hear every change of its own values when they are grouped: a group of siblings'
  // colliders measures again.
  void Moved() {
    if (stale_ != kStaleAll) MarkStale();
    if (groupedOwn_ != 0) OwnCollidersShifted();
    if (colliders_ != 0 && movedEpoch_ != detail::g_placementEpoch) NotifyMoved();
  }
  void AncestorMoved() {
    if (colliders_ != 0 && movedEpoch_ != detail::g_placementEpoch) NotifyMoved();
  }
  void NotifyMoved();
  // Marks the kept world values of this transform and its descendants stale. A stale value
  // has stale values below it (a value is derived from its parent's), so the walk stops at
  // a transform that is stale already.
  void MarkStale();
  void DeriveMatrix() const;
  void DeriveInverse() const;
  void OwnCollidersShifted();
  // Its object's own colliders find their place in physics again at the next query (its
  // layer or its parent changed).
  void CollidersRegrouped();

  // The first cache line holds what a move and a derivation read (a battle poses
  // thousands of transforms a frame); the kept values and the rarer fields follow.
  Vec3 localPosition_{0.f};
  Quat localRotation_{1.f, 0.f, 0.f, 0.f};
  Vec3 localScale_{1.f};
  Transform* parent_ = nullptr;
  // What a move must tell physics about, on this object and below: colliders with bounds of
  // their own, and groups of the colliders on a transform's children (physics.h), each
  // counted at the transform they are grouped under. A child that holds only grouped
  // colliders adds nothing, so a parent moving its thirty bubbles never visits them.
  uint32_t colliders_ = 0;
  uint32_t groupedOwn_ = 0;  // of its own colliders, the ones grouped under the parent
  uint32_t movedEpoch_ = 0;  // the physics pass it last told its colliders about

  enum : uint8_t {
    kStaleMatrix = 1,
    kStaleRotation = 2,
    kStaleScale = 4,
    kStaleInverse = 8,
    kStaleAll = 15
  };
  mutable uint8_t stale_ = kStaleAll;  // which of the kept world values need deriving
  // A child may hold a derived value. Without one, a change need not visit the children
  // (thirty bubbles under a posed body are never read between two poses).
  mutable bool childDerived_ = false;

  mutable Quat worldRotation_{1.f, 0.f, 0.f, 0.f};
  mutable Vec3 worldScale_{1.f};
  uint32_t ownCount_ = 0;  // the part of colliders_ that is this object's own
  SceneObject& owner_;
  std::vector<Transform*> children_;
  mutable Mat4 world_{1.f};
  // Kept too: the children of a stage set their world positions through it by the thousand.
  mutable Mat4 worldInverse_{1.f};
  Collider* ownColliders_ = nullptr;   // the registered ones on this object, grouped or not
  uint32_t firstGroup_ = 0xffffffffu;  // the groups under it, in groupPhysics_
  Physics* groupPhysics_ = nullptr;
};

}  // namespace eng
