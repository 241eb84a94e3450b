// Collider components: the volumes that ray casts hit and that touch each other in the
// physics step (physics.h), and the rigid body marker that makes a collider's object count
// as moving.
//
// Nothing is simulated. Every object is placed by its transform (tweens, the path
// follower, code), and a collider's world shape is read from its object's transform
// whenever physics looks at it: the position and rotation of the object, scaled by the
// object's world scale (the lengths of the world matrix axes, so a rotated parent with a
// non-uniform scale gives a close approximation, not a sheared shape). Negative sizes and
// scales count by their magnitude.
//
// A collider takes part while it is active (created, enabled, its object active in the
// hierarchy, not destroyed): it joins the current physics (`Physics::Current()`) in its
// enable hook and leaves in its disable hook. A collider enabled while no physics exists
// takes no part until it is enabled again.
//
// `isTrigger` makes a volume that reports trigger-enter contacts and is never a solid.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/math.h"

namespace eng {

class Physics;

// A collider's volume in world space, as physics tests it.
struct ColliderShape {
  enum class Kind : uint8_t { Sphere, Box, Capsule };
  Kind kind = Kind::Sphere;
  Vec3 center{0.f};    // every kind; the middle of a capsule's segment
  float radius = 0.f;  // sphere, capsule
  Vec3 axes[3] = {kVec3Right, kVec3Up, kVec3Forward};  // box: unit axes
  Vec3 halfExtents{0.f};                               // box, along `axes`
  Vec3 segment[2] = {kVec3Zero, kVec3Zero};            // capsule: the ends of its core segment
};

class Collider : public Component {
 public:
  // Designer field of every collider: a trigger volume instead of a solid.
  bool isTrigger = false;

  ~Collider() override;

  // The volume where the transforms place it now.
  ColliderShape worldShape() const;
  // The volume for its object placed by `localToWorld`, whose rotation part is `rotation`
  // (physics passes placements it has already worked out for siblings).
  virtual ColliderShape ShapeAt(const Mat4& localToWorld, const Quat& rotation) const = 0;

 protected:
  Collider() = default;
  // Join and leave the physics; a type that overrides them must call these.
  void OnEnable() override;
  void OnDisable() override;

  // Adds the designer fields shared by every collider type.
  template <class T>
  static void DescribeColliderFields(Fields<T>& f) {
    f.template Add<&T::isTrigger>("isTrigger");
  }

 private:
  friend class Physics;
  friend class Rigidbody;
  Physics* physics_ = nullptr;  // the physics it is registered with, or null
  uint32_t id_ = 0;             // registration number there, in registration order
  uint32_t proxy_ = 0;          // its bounds in that physics' broadphase
  bool moveQueued_ = false;     // its bounds wait for a refresh there
  bool grouped_ = false;        // its bounds are its group's (a query-only layer)
  uint8_t grid_ = 0;            // the grid holding its own bounds, when not grouped
  bool inEntries_ = false;      // it takes part in contacts there
  bool regroupQueued_ = false;  // the layer contacts changed: its place is checked again
  bool relistQueued_ = false;
  bool entryStale_ = false;           // its contact entry waits for a refresh there
  Collider* nextOnObject_ = nullptr;  // the next registered collider on its object
};

// A ball around `center` (local space).
class SphereCollider final : public Collider {
  BR_COMPONENT(SphereCollider)
 public:
  Vec3 center{0.f};
  float radius = 0.5f;

  ColliderShape ShapeAt(const Mat4& localToWorld, const Quat& rotation) const override;
  static void DescribeFields(Fields<SphereCollider>& f) {
    DescribeColliderFields(f);
    f.Add<&SphereCollider::center>("center").Add<&SphereCollider::radius>("radius");
  }
};

// A box of full edge lengths `size` around `center`, turned with its object.
class BoxCollider final : public Collider {
  BR_COMPONENT(BoxCollider)
 public:
  Vec3 center{0.f};
  Vec3 size{1.f};

  ColliderShape ShapeAt(const Mat4& localToWorld, const Quat& rotation) const override;
  static void DescribeFields(Fields<BoxCollider>& f) {
    DescribeColliderFields(f);
    f.Add<&BoxCollider::center>("center").Add<&BoxCollider::size>("size");
  }
};

// A capsule along local axis `direction` (0 x, 1 y, 2 z; anything else reads as y).
// `height` is the full length, caps included; a height below twice the radius gives a
// ball. The radius scales with the larger of the two other axes' scales.
class CapsuleCollider final : public Collider {
  BR_COMPONENT(CapsuleCollider)
 public:
  Vec3 center{0.f};
  float radius = 0.5f;
  float height = 2.f;
  int direction = 1;

  ColliderShape ShapeAt(const Mat4& localToWorld, const Quat& rotation) const override;
  static void DescribeFields(Fields<CapsuleCollider>& f) {
    DescribeColliderFields(f);
    f.Add<&CapsuleCollider::center>("center")
        .Add<&CapsuleCollider::radius>("radius")
        .Add<&CapsuleCollider::height>("height")
        .Add<&CapsuleCollider::direction>("direction", IntRange{0, 2});  // X, Y, Z
  }
};

// Marks the colliders on its own object as moving: two solids touch (collision-begin)
// only when at least one of them is moving. No forces or gravity are simulated; the two
// flags are kept for the scenes and change nothing yet.
class Rigidbody final : public Component {
  BR_COMPONENT(Rigidbody)
 public:
  bool isKinematic = false;
  bool useGravity = false;

  static void DescribeFields(Fields<Rigidbody>& f) {
    f.Add<&Rigidbody::isKinematic>("isKinematic").Add<&Rigidbody::useGravity>("useGravity");
  }

 protected:
  void OnEnable() override { BodyChanged(); }
  void OnDisable() override { BodyChanged(); }

 private:
  // Tells the physics of this object's colliders to re-read which ones are moving.
  void BodyChanged();
};

}  // namespace eng
