/*
 * Works out world placement from the parent chain on demand, and keeps the hierarchy and its
 * collider counts in step. Setters turn world values into local ones and end in Moved, which marks
 * kept values stale and informs physics; the next read derives them again. SetParent ties these
 * together, because a new chain of ancestors changes the world values, the counts, the scene and
 * the active state at once.
 */
#include "engine/transform.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/scene_object.h"

namespace eng {

void Transform::DeriveMatrix() const {
  const Mat4 local = TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    world_ = parent_->LocalToWorldMatrix() * local;
    // Without this flag the parent's next MarkStale would stop before its children, and this
    // matrix would be kept although the parent had moved.
    parent_->childDerived_ = true;
  } else {
    world_ = local;
  }
  stale_ &= ~kStaleMatrix;
}

void Transform::DeriveInverse() const {
  worldInverse_ = glm::inverse(LocalToWorldMatrix());
  stale_ &= ~kStaleInverse;
}

void Transform::MarkStale() {
  stale_ = kStaleAll;
  if (!childDerived_) return;
  childDerived_ = false;
  for (Transform* child : children_) {
    if (child->stale_ != kStaleAll) child->MarkStale();
  }
}

Vec3 Transform::position() const {
  // Reads the parent's matrix and keeps nothing here, so asking for a position does not make this
  // transform derive its own matrix.
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  if (stale_ & kStaleRotation) {
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    parent_->childDerived_ = true;
    stale_ &= ~kStaleRotation;
  }
  return worldRotation_;
}

Vec3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  if (stale_ & kStaleScale) {
    // A product per axis that takes no account of rotation: a parent of (2, 1, 1) and a local
    // scale of (3, 1, 1) give (6, 1, 1).
    worldScale_ = parent_->lossyScale() * localScale_;
    parent_->childDerived_ = true;
    stale_ &= ~kStaleScale;
  }
  return worldScale_;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  return Vec3(LocalToWorldMatrix() * Vec4(local, 1.f));
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  return Vec3(WorldToLocalMatrix() * Vec4(world, 1.f));
}

void Transform::SetPosition(const Vec3& p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Moved();
}

void Transform::SetRotation(const Quat& q) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  Moved();
}

void Transform::NotifyMoved() {
  // Stored first, so further moves in the same physics pass skip this walk until physics advances
  // the epoch.
  movedEpoch_ = detail::g_placementEpoch;
  if (ownCount_ != 0) Physics::CollidersMoved(*this);
  if (colliders_ == ownCount_) return;  // nothing below that needs telling
  for (Transform* child : children_) child->AncestorMoved();
}

void Transform::OwnCollidersShifted() {
  Physics::CollidersShifted(*this);
}

void Transform::CollidersRegrouped() {
  if (ownColliders_) Physics::CollidersRegrouped(*this);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
  const Vec3 dir = target - position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation is left
  // alone.
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(LookRotation(dir, up));
}

void Transform::Rotate(const Vec3& degrees, bool world) {
  const Quat delta = EulerToQuat(degrees);
  if (world) {
    // A turn about the world axes multiplies from the left, one about the local axes from the
    // right.
    SetRotation(delta * rotation());
  } else {
    localRotation_ = glm::normalize(localRotation_ * delta);
    Moved();
  }
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

size_t Transform::siblingIndex() const {
  if (!parent_) {
    const Scene* scene = owner_.scene();
    if (!scene) return 0;
    const auto& roots = scene->roots();
    return static_cast<size_t>(std::find(roots.begin(), roots.end(), &owner_) - roots.begin());
  }
  const auto& siblings = parent_->children_;
  return static_cast<size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : children_) {
    if (child->owner_.name() != head) continue;
    if (slash == std::string_view::npos) return child;
    // When a child has the right name but lacks the rest of the path, the search goes on with
    // later siblings of the same name.
    if (Transform* t = child->Find(path.substr(slash + 1))) return t;
  }
  return nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  // IsChildOf is true for the transform itself, so parenting to itself is refused here as well.
  if (parent && parent->IsChildOf(*this)) {
    log::Error("Cannot parent '" + owner_.name() + "' under its own descendant '" +
                   parent->owner_.name() + "'",
               {&owner_, nullptr});
    return;
  }
  // Read before the links change, since they are derived through the old parent.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();

  Scene* oldScene = owner_.scene();
  // The colliders below move with this transform from one chain of ancestors to the other.
  for (Transform* t = parent_; t && colliders_; t = t->parent_) t->colliders_ -= colliders_;
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  } else if (oldScene) {
    oldScene->RemoveRoot(&owner_);
  }
  parent_ = parent;
  // Has to follow the new parent_, and comes before any world value is read again.
  MarkStale();  // a new chain of ancestors
  // With three counted colliders in this subtree, the old ancestors have each lost 3 and the new
  // ones now gain 3.
  for (Transform* t = parent_; t && colliders_; t = t->parent_) t->colliders_ += colliders_;
  Scene* newScene = parent ? parent->owner_.scene() : oldScene;
  if (parent) {
    parent->children_.push_back(this);
  } else if (newScene) {
    newScene->AddRoot(&owner_);
  }
  if (oldScene && newScene && oldScene != newScene) {
    oldScene->MoveSubtree(&owner_, *newScene);
  }

  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    // Local scale is world scale over the parent's: 6 under a parent of 2 becomes 3. A parent axis
    // of zero cannot be divided by, so that axis takes the world number as it is.
    const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.f);
    localScale_ = Vec3(parentScale.x != 0.f ? worldScale.x / parentScale.x : worldScale.x,
                       parentScale.y != 0.f ? worldScale.y / parentScale.y : worldScale.y,
                       parentScale.z != 0.f ? worldScale.z / parentScale.z : worldScale.z);
    MarkStale();
  }
  CollidersRegrouped();  // its own colliders may belong to another group now
  if (colliders_ != 0) {
    movedEpoch_ = 0;  // a new chain of ancestors: tell the colliders even if told already
    Moved();
  }
  // Comes last because it depends on the new parent; a root counts as having an active parent.
  owner_.RefreshActive(parent_ ? parent_->owner_.activeInHierarchy() : true);
}

}  // namespace eng
