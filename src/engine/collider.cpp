/*
 * Turns each collider's local dimensions into a world-space volume and ties its registration with
 * the physics to its enable and disable hooks. The ShapeAt methods take position and scale from
 * the matrix but directions from the separate rotation, so scale never leaks into the axes. A
 * non-null physics_ stands for being registered, and joining, leaving and body changes all test it
 * first.
 */
#include "engine/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "engine/scene_object.h"

namespace eng {
namespace {

// World scale along each local axis: the lengths of the world matrix's first three columns.
Vec3 AxisScales(const Mat4& m) {
  return Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
}

Vec3 WorldPoint(const Mat4& m, const Vec3& local) {
  return Vec3(m * Vec4(local, 1.f));
}

const Vec3 kLocalAxes[3] = {kVec3Right, kVec3Up, kVec3Forward};

}  // namespace

Collider::~Collider() {
  // Normally gone through OnDisable; this covers a collider freed without its hooks.
  if (physics_) physics_->Remove(*this, /*countDown=*/false);
}

void Collider::OnEnable() {
  if (physics_) return;
  if (Physics* p = Physics::Current()) p->Add(*this);
}

void Collider::OnDisable() {
  if (physics_) physics_->Remove(*this);
}

ColliderShape Collider::worldShape() const {
  const Transform& t = transform();
  return ShapeAt(t.LocalToWorldMatrix(), t.rotation());
}

ColliderShape SphereCollider::ShapeAt(const Mat4& m, const Quat&) const {
  const Vec3 s = AxisScales(m);
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::Sphere;
  shape.center = WorldPoint(m, center);
  // A sphere stays a sphere under uneven scale by taking the largest: radius 0.5 at scale (1, 3,
  // 2) becomes 1.5.
  shape.radius = std::fabs(radius) * std::max({s.x, s.y, s.z});
  return shape;
}

ColliderShape BoxCollider::ShapeAt(const Mat4& m, const Quat& q) const {
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::Box;
  shape.center = WorldPoint(m, center);
  for (int i = 0; i < 3; ++i) shape.axes[i] = q * kLocalAxes[i];
  shape.halfExtents = glm::abs(size) * 0.5f * AxisScales(m);
  return shape;
}

ColliderShape CapsuleCollider::ShapeAt(const Mat4& m, const Quat& q) const {
  const Vec3 s = AxisScales(m);
  const int axis = (direction >= 0 && direction <= 2) ? direction : 1;
  // The modulo picks the two axes across the capsule: for axis 1 these are 2 and 0.
  const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::Capsule;
  shape.center = WorldPoint(m, center);
  shape.radius = std::fabs(radius) * across;
  // Height 2 and radius 0.5 at unit scale leave half = 0.5, a core segment of length 1 plus two
  // caps. The clamp at 0 puts both ends on the centre when the height is too short.
  const float half = std::max(0.f, std::fabs(height) * 0.5f * s[axis] - shape.radius);
  const Vec3 along = (q * kLocalAxes[axis]) * half;
  shape.segment[0] = shape.center - along;
  shape.segment[1] = shape.center + along;
  return shape;
}

void Rigidbody::BodyChanged() {
  for (const auto& c : sceneObject().components()) {
    if (auto* collider = dynamic_cast<Collider*>(c.get())) {
      if (collider->physics_) collider->physics_->BodyChanged(*collider);
    }
  }
}

}  // namespace eng
