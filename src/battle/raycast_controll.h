// The touch controller: turns a finger on the screen into a pimple pick. It is the scene's
// single touch controller (`RaycastControll::Instance()`), in the main scene beside the rig.
//
// Every physics step (so a frame without a step handles no input, and a frame with two
// handles the same input twice) it reads this frame's pointer and touches:
//   - the secondary mouse button (index 1), over a UI target: when it went down this frame,
//     the right hand's finger goes in and OnFirstScreenTouchEvent is posted; while it is
//     held, the pick runs;
//   - touches: only when the first touch is over a UI target. With exactly one finger down,
//     OnFirstScreenTouchEvent is posted (in every step, not only the first); then, when
//     touch 0 is in phase Began, Moved or Ended, the pick runs. A stationary or cancelled
//     touch neither picks nor moves the finger model.
// The pick works at the current pointer position (which follows the first finger), not at
// the position stored in touch 0: the finger model moves onto its plane in front of the
// player, then a ray from the main camera through the pointer, up to _rayLength on the
// _layerMask layers, looks at its nearest hit only. An active Pimple there is posted as
// PimpleTouchedEvent (sender: the pimple; its enemy pops it inside the post, and a death and
// a cleared stage nest inside it too), and then the right hand's finger goes in.
//
// Touches only count over a UI target, so the main scene needs a screen-covering one (a
// transparent full-screen image) behind its widgets.
//
// Designer fields (no defaults of their own: the scene sets them):
//   _rayLength       maximum length of the pick ray, world units
//   _layerMask       layers the pick ray can hit (the pimples')
//   _fingerDistance  distance in front of the player of the finger model's plane
#pragma once

#include "core/singleton.h"
#include "engine/component_type.h"
#include "engine/math.h"
#include "engine/physics.h"

class RaycastControll : public Singleton<RaycastControll> {
  BR_COMPONENT(RaycastControll)

 public:
  float _rayLength = 0.f;         // designer
  eng::LayerMask _layerMask{0u};  // designer
  float _fingerDistance = 0.f;    // designer

  static void DescribeFields(eng::Fields<RaycastControll>& f) {
    f.Add<&RaycastControll::_rayLength>("_rayLength")
        .Add<&RaycastControll::_layerMask>("_layerMask")
        .Add<&RaycastControll::_fingerDistance>("_fingerDistance");
  }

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
