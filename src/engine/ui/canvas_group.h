// Settings shared by a UI subtree: fading, and whether it reacts to the pointer.
//
// - alpha multiplies the alpha of everything beneath (nested groups multiply). It is for
//   drawing only: a group at alpha 0 still catches the pointer, so a faded-out panel must
//   also be deactivated or stop blocking raycasts to let touches through.
// - interactable false makes the controls beneath (buttons) ignore clicks; their graphics
//   still catch the pointer.
// - blocksRaycasts false takes every graphic beneath out of pointer hit tests: the
//   pointer passes through to whatever lies below.
// A disabled group, or one on an inactive object, has no effect.
#pragma once

#include "engine/component.h"

namespace eng {
class SceneObject;
}

namespace eng::ui {

class CanvasGroup : public Component {
  BR_COMPONENT(CanvasGroup)

 public:
  float alpha = 1.f;           // designer: 0..1
  bool interactable = true;    // designer
  bool blocksRaycasts = true;  // designer
  static void DescribeFields(Fields<CanvasGroup>& f);

  // The product of the alphas of the groups on `object` and above.
  static float CombinedAlpha(const SceneObject& object);
  // No group on `object` or above turns interaction off.
  static bool AllowsInteraction(const SceneObject& object);
  // No group on `object` or above stops raycasts.
  static bool AllowsRaycasts(const SceneObject& object);
};

}  // namespace eng::ui
