// The root of a screen-space UI tree: an overlay drawn over the 3D view.
//
// A canvas is laid out for a reference resolution (portrait 1080 x 1920 by default) and
// scaled to the real screen by one factor: the screen-to-reference ratio of the width,
// of the height, or a blend of the two (matchWidthOrHeight 0 = width, 1 = height, blended
// in log space so that 0.5 treats halving and doubling alike). Its rectangle is the whole
// screen, whatever its own RectTransform says.
//
// A canvas with keepInSafeArea lays out in the screen minus the input's safe-area insets
// (input.h), so its anchored widgets stay clear of a notch; the pointer hit test reads the
// same rectangle. Backdrops that must cover the whole glass (a shade, the loading cover,
// the touch surface) leave it off.
//
// Canvases nested in another canvas are part of that canvas's tree. Root canvases are
// drawn by ascending sortingOrder; of equal orders, the one enabled later is drawn on top.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/rect_transform.h"

namespace eng::ui {

class Canvas : public Component {
  BR_COMPONENT(Canvas)

 public:
  Vec2 referenceResolution{1080.f, 1920.f};  // designer: canvas units
  float matchWidthOrHeight = 0.5f;           // designer: 0..1
  int sortingOrder = 0;                      // designer
  bool keepInSafeArea = false;               // designer
  static void DescribeFields(Fields<Canvas>& f);

  // Pixels per canvas unit on a screen of `screenSize` pixels.
  float ScaleFactor(Vec2 screenSize) const;
  // The canvas rectangle in canvas units (origin bottom-left; inset by the safe area when
  // keepInSafeArea) and its mapping to pixels.
  Rect RootRect(Vec2 screenSize) const;
  RectSpace RootSpace(Vec2 screenSize) const;

  // True when no enabled canvas sits above this one.
  bool isRoot() const;

  // Enabled canvases of the running world, in the order they were enabled.
  static const std::vector<Canvas*>& Enabled();
  // Root canvases in drawing order (bottom first), written into `out` (cleared first).
  static void RootsInDrawOrder(std::vector<Canvas*>& out);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace eng::ui
