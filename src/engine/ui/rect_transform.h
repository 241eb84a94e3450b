// The layout rectangle of a UI object, placed relative to its parent's rectangle.
//
// Units are canvas units (canvas.h): the root canvas spans the screen divided by its scale
// factor. For a rectangle with parent rectangle P:
//   - the anchors are points of P in fractions of its size: anchorMin = anchorMax pins a
//     point, different anchors stretch the rectangle with P;
//   - sizeDelta is the size added to the span between the anchors (the plain size when
//     the anchors meet);
//   - anchoredPosition moves the pivot away from its point between the anchors;
//   - pivot, in fractions of the rectangle's own size, is the point that is placed and the
//     centre of the object's local scale (the x and y of its transform's scale, which
//     scale the rectangle and everything beneath it).
// The rest of the transform (position, rotation) takes no part in UI layout. An object
// between two rectangles without a RectTransform passes its parent's rectangle through.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace eng {
class SceneObject;
}

namespace eng::ui {

class Canvas;

// An axis-aligned rectangle; `Contains` includes the edges.
struct Rect {
  Vec2 min{0.f};
  Vec2 size{0.f};
  Vec2 max() const { return min + size; }
  Vec2 center() const { return min + size * 0.5f; }
  bool Contains(Vec2 p) const {
    return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
  }
  bool operator==(const Rect&) const = default;
};

// A per-axis scale and offset from one object's rectangle units to screen pixels, carried
// down the hierarchy while a UI tree is walked.
struct RectSpace {
  Vec2 scale{1.f};
  Vec2 offset{0.f};
  Vec2 ToScreen(Vec2 p) const { return offset + scale * p; }
  Rect ToScreen(const Rect& r) const { return Rect{ToScreen(r.min), r.size * scale}; }
};

class RectTransform : public Component {
  BR_COMPONENT(RectTransform)

 public:
  Vec2 anchorMin{0.5f, 0.5f};       // designer
  Vec2 anchorMax{0.5f, 0.5f};       // designer
  Vec2 pivot{0.5f, 0.5f};           // designer
  Vec2 anchoredPosition{0.f, 0.f};  // designer: canvas units
  Vec2 sizeDelta{100.f, 100.f};     // designer: canvas units
  static void DescribeFields(Fields<RectTransform>& f);

  // The rectangle inside a parent rectangle, both in the parent's units.
  Rect LocalRect(const Rect& parent) const;

  // The rectangle in screen pixels, for a screen of `screenSize` pixels, following the
  // parent chain up to the root canvas. Without a canvas above, the screen itself is the
  // parent at scale 1.
  Rect ScreenRect(Vec2 screenSize) const;

  // One step down a walk of a UI tree: the rectangle of `object` (its own when it has a
  // RectTransform, else the parent's) and the space its children are placed in.
  static void Step(const SceneObject& object, const Rect& parentRect, const RectSpace& parent,
                   Rect& rect, RectSpace& space);
};

}  // namespace eng::ui
