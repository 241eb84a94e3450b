#include "runner/camera_parallax.h"

#include "engine/input.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace {
// Below the minimum gives the minimum, above the maximum the maximum. Unlike std::clamp it
// is defined for limits a designer set the wrong way round (the maximum then wins).
float ClampToLimits(float value, eng::Vec2 minMax) {
  if (value < minMax.x) value = minMax.x;
  if (value > minMax.y) value = minMax.y;
  return value;
}
}  // namespace

void CameraParallax::OnFirstFrame() {
  world().input().SetGyroEnabled(true);
}

void CameraParallax::OnFrame() {
  const InputData input = GetInputData();

  // Yaw on the parent, then pitch on the camera: a scene that points m_CameraParent at the
  // camera itself gets both, the pitch step reading the clamped yaw.
  if (eng::Transform* parent = m_CameraParent.get()) {
    const eng::Vec3 e = parent->localEulerAngles();
    parent->SetLocalEulerAngles(
        eng::Vec3{FixAngle(e.x), ClampToLimits(FixAngle(e.y) + input.horizontal, m_YAngleMinMax),
                  FixAngle(e.z)});
  }

  eng::Transform& self = transform();
  const eng::Vec3 e = self.localEulerAngles();
  self.SetLocalEulerAngles(eng::Vec3{ClampToLimits(FixAngle(e.x) + input.vertical, m_XAngleMinMax),
                                     FixAngle(e.y), FixAngle(e.z)});
}

CameraParallax::InputData CameraParallax::GetInputData() const {
  const eng::Vec3 rate = world().input().gyroRotationRateUnbiased();
  const float dt = world().deltaTime();
  // Turning the phone one way moves the view the other way, as if looking through it.
  return InputData{-(rate.x * smoothSpeed * dt), -(rate.y * smoothSpeed * dt)};
}

float CameraParallax::FixAngle(float angle) {
  return angle > 180.f ? angle - 360.f : angle;
}
