/*
 * Converts between screen pixels and world positions for a perspective view and builds the
 * matching view and projection matrices. Both directions use the same model: normalised
 * coordinates in -1..1, scaled by the tangent of half the vertical field of view and, across, by
 * the aspect. ScreenToWorldPoint and WorldToScreenPoint therefore undo each other only while size,
 * aspect, field of view and transform stay the same.
 */
#include "engine/camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/input.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace eng {

namespace {
constexpr Vec2 kDefaultScreen{1080.f, 1920.f};
}

void Camera::DescribeFields(Fields<Camera>& f) {
  f.Add<&Camera::fieldOfView>("fieldOfView")
      .Add<&Camera::nearClipPlane>("nearClipPlane")
      .Add<&Camera::farClipPlane>("farClipPlane");
}

Camera* Camera::main() {
  World* world = World::Current();
  if (!world) return nullptr;
  SceneObject* object = world->FindWithTag(kMainCameraTag);
  if (!object) return nullptr;
  Camera* camera = object->GetComponent<Camera>();
  // A disabled or destroyed camera gives null here; the search does not move on to another tagged
  // object.
  return camera && camera->enabled() && !camera->destroyed() ? camera : nullptr;
}

Vec2 Camera::screenSize() const {
  // Both sides must be positive: a pinned size of (800, 0) is passed over as a whole.
  if (screenOverride_.x > 0.f && screenOverride_.y > 0.f) return screenOverride_;
  if (SceneObject* o = sceneObjectOrNull(); o && o->world()) {
    if (const Input* input = WorldInput(*o->world())) return input->screenSize();
  }
  return kDefaultScreen;
}

float Camera::aspect() const {
  if (aspectOverride_ > 0.f) return aspectOverride_;
  const Vec2 s = screenSize();
  return s.x / s.y;
}

Vec3 Camera::ScreenToCameraDirection(Vec2 screen) const {
  const Vec2 size = screenSize();
  // On a screen 1080 wide, x = 810 gives 2 * 810 / 1080 - 1 = 0.5, and the centre gives 0.
  const float ndcX = 2.f * screen.x / size.x - 1.f;
  const float ndcY = 2.f * screen.y / size.y - 1.f;
  const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
  // Left unnormalised with z = 1, so multiplying by a depth lands on the plane at that depth.
  return Vec3{ndcX * halfHeight * aspect(), ndcY * halfHeight, 1.f};
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  const Transform& t = transform();
  const Quat rotation = t.rotation();
  const Vec3 local = ScreenToCameraDirection(screen);
  return Ray(t.position() + rotation * (local * nearClipPlane), rotation * local);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  const Transform& t = transform();
  return t.position() + t.rotation() * (ScreenToCameraDirection(Vec2{screen}) * screen.z);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Transform& t = transform();
  const Vec3 local = glm::inverse(t.rotation()) * (world - t.position());
  // A point on the camera's own plane has no projection; keep it finite.
  const float depth = std::abs(local.z) < 1e-7f ? std::copysign(1e-7f, local.z) : local.z;
  const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float ndcX = local.x / (depth * halfHeight * aspect());
  const float ndcY = local.y / (depth * halfHeight);
  const Vec2 size = screenSize();
  // Returns the true local.z, not the adjusted divisor; ndcX 0.5 on a 1080-wide screen maps back
  // to 810.
  return Vec3{(ndcX + 1.f) * 0.5f * size.x, (ndcY + 1.f) * 0.5f * size.y, local.z};
}

Mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  // The translation applies first, then the inverse rotation, the same order as in
  // WorldToScreenPoint.
  return glm::mat4_cast(glm::inverse(t.rotation())) * glm::translate(Mat4{1.f}, -t.position());
}

Mat4 Camera::ProjectionMatrix() const {
  // Left-handed camera space straight into OpenGL clip space: no axis flip needed.
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

}  // namespace eng
