// The touch controller: turns a finger on the screen into a pimple pick. It is the scene's
// single touch controller (`RaycastControll::Instance()`), in the main scene beside the rig.
//
// Every physics step (so a frame without a step handles no input, and a frame with two
// handles the same input twice) it reads this frame's pointer and touches:
//   - the secondary mouse button (index 1), over any UI target: when it went down this
//     frame, the right hand's finger goes in and OnFirstScreenTouchEvent is posted; while it
//     is held, the pick runs at the pointer position;
//   - touches, over the touch surface only (_touchSurface, the full-screen target beneath
//     the HUD): a touch on a HUD button or any other UI target does nothing here. With
//     exactly one finger down and it over the surface, OnFirstScreenTouchEvent is posted (in
//     every step, not only the first). Then every finger over the surface in phase Began,
//     Moved or Ended picks at its own position, in touch order, so a thumb resting on the
//     glass (Stationary) neither picks nor keeps another finger from picking; a cancelled
//     touch does nothing.
// The pick: the finger model moves onto its plane in front of the player (so it follows
// the last finger that picked), then a ray from the main camera through the touch point,
// up to _rayLength on the _layerMask layers, looks at its nearest hit only. An active Pimple
// there is posted as PimpleTouchedEvent (sender: the pimple; its enemy pops it inside the
// post, and a death and a cleared stage nest inside it too), and then the right hand's
// finger goes in.
//
// Designer fields (no defaults of their own: the scene sets them):
//   _rayLength       maximum length of the pick ray, world units
//   _layerMask       layers the pick ray can hit (the pimples')
//   _fingerDistance  distance in front of the player of the finger model's plane
//   _touchSurface    the object of the full-screen UI target touches pick through; when
//                    empty, every UI target counts as the surface
#pragma once

#include "core/singleton.h"
#include "engine/component_type.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/scene_object.h"
#include "engine/tracked.h"

class RaycastControll : public Singleton<RaycastControll> {
  BR_COMPONENT(RaycastControll)

 public:
  float _rayLength = 0.f;                    // designer
  eng::LayerMask _layerMask{0u};             // designer
  float _fingerDistance = 0.f;               // designer
  eng::Ref<eng::SceneObject> _touchSurface;  // designer

  static void DescribeFields(eng::Fields<RaycastControll>& f) {
    f.Add<&RaycastControll::_rayLength>("_rayLength")
        .Add<&RaycastControll::_layerMask>("_layerMask")
        .Add<&RaycastControll::_fingerDistance>("_fingerDistance")
        .Add<&RaycastControll::_touchSurface>("_touchSurface");
  }

  // Whether a touch at `screen` lands on the touch surface: the topmost UI target there is
  // _touchSurface (any target while that is empty), not a HUD control above it.
  bool OverTouchSurface(eng::Vec2 screen) const;

  // Where the finger model goes for a screen point (pixels; z is passed through unchanged):
  // x is held to 0.1..0.7 of the screen width (an off-centre band, right of the hand), y to
  // 0.2..0.8 of its height; the main camera's ray through that point meets the plane that
  // faces the player's forward at _fingerDistance in front of the player. A ray parallel to
  // the plane gives the ray's origin; a plane behind the camera gives the point behind it.
  // Without a main camera or a player, the point itself.
  eng::Vec3 GetWorldPositionOnPlane(eng::Vec3 screenPosition) const;

  // The finger model, taken from the player before the first frame; without it the input
  // step does nothing at all.
  eng::Transform* Finger() const { return _finger.get(); }

 protected:
  void OnFirstFrame() override;
  void OnPhysicsStep() override;

 private:
  void Pick(eng::Vec2 pointer);
  static void FingerIn();

  eng::TransformRef _finger;
};
