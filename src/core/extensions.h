// Value helpers: a copy of a vector or colour with one component replaced, and showing
// and hiding scene objects.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/scene_object.h"

struct Extensions {
  static eng::Vec3 WithX(eng::Vec3 v, float x) { return {x, v.y, v.z}; }
  static eng::Vec3 WithY(eng::Vec3 v, float y) { return {v.x, y, v.z}; }
  static eng::Vec3 WithZ(eng::Vec3 v, float z) { return {v.x, v.y, z}; }
  static eng::Color WithAlpha(eng::Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }
  static void SetActive(eng::SceneObject& object) { object.SetActive(true); }
  static void SetInactive(eng::SceneObject& object) { object.SetActive(false); }
  static void SetInactive(eng::Component& component) { component.sceneObject().SetActive(false); }
};
