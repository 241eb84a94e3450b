// A perspective camera and the conversions between screen pixels and the world.
//
// The camera looks along its transform's +z with +x to the right and +y up (left-handed,
// math.h); scale on the camera's transform is ignored. Screen points are pixels with the
// origin at the bottom-left and y up; a screen point's z is a depth: the distance in front
// of the camera along its forward axis, not along the ray.
//
// The screen the camera maps onto is, in order: the size set with SetScreenSize, else the
// screen of the world's input, else 1080 x 1920. The aspect ratio is that screen's width
// over height unless one is set explicitly.
//
// The main camera is the camera on the first active object tagged "MainCamera".
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/physics.h"  // Ray

namespace eng {

class Camera : public Component {
  BR_COMPONENT(Camera)

 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  float fieldOfView = 60.f;     // designer: vertical, degrees
  float nearClipPlane = 0.3f;   // designer: world units
  float farClipPlane = 1000.f;  // designer: world units
  static void DescribeFields(Fields<Camera>& f);

  // The enabled camera of the first active object tagged "MainCamera" in the current
  // world, or null. A linear search: callers that need it every step may keep it.
  static Camera* main();

  // Pins the screen size in pixels (non-positive values return to the world's screen).
  void SetScreenSize(Vec2 pixels) { screenOverride_ = pixels; }
  Vec2 screenSize() const;
  // Pins the aspect ratio (non-positive: the screen's width over height again).
  void SetAspect(float aspect) { aspectOverride_ = aspect; }
  float aspect() const;

  // The ray from the near plane through a screen point, in world space.
  Ray ScreenPointToRay(Vec2 screen) const;
  // The world point seen at a screen point (x, y) at depth z in front of the camera.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  // Where a world point is seen, in pixels, with z its depth (negative behind the camera,
  // where x and y come out mirrored).
  Vec3 WorldToScreenPoint(Vec3 world) const;

  // World to camera space (left-handed, +z forward).
  Mat4 ViewMatrix() const;
  // Camera space to clip space with OpenGL's conventions: depth near..far maps to
  // normalised -1..1, x right and y up in normalised device coordinates.
  Mat4 ProjectionMatrix() const;

 private:
  // The camera-space point at depth 1 behind a screen point.
  Vec3 ScreenToCameraDirection(Vec2 screen) const;

  Vec2 screenOverride_{0.f};
  float aspectOverride_ = 0.f;
};

}  // namespace eng
