// Tilts the first-person view a few degrees against the phone's own rotation, read from the
// gyroscope: the camera's parent turns in yaw, the camera itself in pitch.
//
// Every frame (frame step 4) the gyroscope's unbiased rate w (rad/s) becomes this frame's
// increments, used as degrees with the sign reversed:
//   vertical   = -(w.x * smoothSpeed * deltaTime)
//   horizontal = -(w.y * smoothSpeed * deltaTime)
// then, in this order:
//   1. parent:  (Fix(e.x), clamp(Fix(e.y) + horizontal, m_YAngleMinMax), Fix(e.z))
//   2. camera:  (clamp(Fix(e.x) + vertical, m_XAngleMinMax), Fix(e.y), Fix(e.z))
// where e are the local Euler angles as read back, in [0, 360), and Fix maps them to
// (-180, 180] so the limits can be compared with. Nothing pulls the view back to the
// centre: it stays wherever a turn left it, within the limits. An angle set outside the
// limits by anything else is pulled to the nearer limit on the next frame.
//
// Before its first frame the component switches the gyroscope on. Where the device has
// none, the rate reads zero and the angles are only rewritten as they are.
//
// Designer fields, in order:
//   m_CameraParent  the camera's parent; carries the yaw. Unset: only the pitch moves.
//   smoothSpeed     degrees of view per radian of phone turn (default 5; 0 never tilts)
//   m_XAngleMinMax  (min, max) of the camera's pitch in degrees, default (-3, 3)
//   m_YAngleMinMax  (min, max) of the parent's yaw in degrees, default (-3, 3)
#pragma once

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/math.h"

class CameraParallax : public eng::Component {
  BR_COMPONENT(CameraParallax)

 public:
  // One frame's increments in degrees.
  struct InputData {
    float vertical = 0.f;    // pitch
    float horizontal = 0.f;  // yaw
  };

  eng::TransformRef m_CameraParent;
  float smoothSpeed = 5.f;
  eng::Vec2 m_XAngleMinMax{-3.f, 3.f};
  eng::Vec2 m_YAngleMinMax{-3.f, 3.f};

  static void DescribeFields(eng::Fields<CameraParallax>& f) {
    f.Add<&CameraParallax::m_CameraParent>("m_CameraParent")
        .Add<&CameraParallax::smoothSpeed>("smoothSpeed")
        .Add<&CameraParallax::m_XAngleMinMax>("m_XAngleMinMax")
        .Add<&CameraParallax::m_YAngleMinMax>("m_YAngleMinMax");
  }

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  // This frame's increments from the gyroscope and the scaled frame time.
  InputData GetInputData() const;
  // An angle read back in [0, 360) as one in (-180, 180]; 180 stays 180.
  static float FixAngle(float angle);
};
