#include "runner/camera_parallax.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/transform.h"
#include "engine/world.h"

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
        eng::Vec3{FixAngle(e.x),
                  std::clamp(FixAngle(e.y) + input.horizontal, m_YAngleMinMax.x, m_YAngleMinMax.y),
                  FixAngle(e.z)});
  }

  eng::Transform& self = transform();
  const eng::Vec3 e = self.localEulerAngles();
  self.SetLocalEulerAngles(
      eng::Vec3{std::clamp(FixAngle(e.x) + input.vertical, m_XAngleMinMax.x, m_XAngleMinMax.y),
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
