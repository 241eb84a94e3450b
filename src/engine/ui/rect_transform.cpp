/*
 * Resolves anchors, pivot and scale into rectangles, one parent at a time. LocalRect places a
 * rectangle in its parent's units and Step adds the scale for everything beneath. ScreenRect
 * collects the chain upward, then applies Step from the top down, as the pointer hit test does.
 */
#include "engine/ui/rect_transform.h"

#include <array>

#include "engine/component_type.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"

namespace eng::ui {

void RectTransform::DescribeFields(Fields<RectTransform>& f) {
  f.Add<&RectTransform::anchorMin>("anchorMin")
      .Add<&RectTransform::anchorMax>("anchorMax")
      .Add<&RectTransform::pivot>("pivot")
      .Add<&RectTransform::anchoredPosition>("anchoredPosition")
      .Add<&RectTransform::sizeDelta>("sizeDelta");
}

Rect RectTransform::LocalRect(const Rect& parent) const {
  const Vec2 lo = parent.min + anchorMin * parent.size;
  const Vec2 hi = parent.min + anchorMax * parent.size;
  const Vec2 size = hi - lo + sizeDelta;
  // On one axis, parent 0 to 1000, anchors 0.25 and 0.75, sizeDelta -20, pivot 0.5 and position 10
  // give a size of 480, the pivot at 510 and min at 270.
  const Vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
  return Rect{pivotAt - size * pivot, size};
}

void RectTransform::Step(const SceneObject& object, const Rect& parentRect, const RectSpace& parent,
                         Rect& rect, RectSpace& space) {
  const RectTransform* rt = object.GetComponent<RectTransform>();
  if (!rt) {
    rect = parentRect;
    space = parent;
    return;
  }
  rect = rt->LocalRect(parentRect);
  // The object's scale acts about its pivot: p -> c + s * (p - c), then the parent's.
  const Vec2 s{object.transform().localScale()};
  const Vec2 c = rect.min + rect.size * rt->pivot;
  space.scale = parent.scale * s;
  // With scale 2, the pivot at 50 and an identity parent, the offset is -50: 50 maps to 50, and 40
  // to 30.
  space.offset = parent.offset + parent.scale * (c - s * c);
}

Rect RectTransform::ScreenRect(Vec2 screenSize) const {
  // The chain from the root canvas down to this object, bounded so nothing allocates.
  constexpr size_t kMaxDepth = 64;
  std::array<const SceneObject*, kMaxDepth> chain{};
  size_t depth = 0;
  const Canvas* canvas = nullptr;
  for (const Transform* t = &transform(); t && depth < kMaxDepth; t = t->parent()) {
    const SceneObject& o = t->sceneObject();
    // The root canvas is not put in the chain, so its own RectTransform is left out.
    if (const Canvas* c = o.GetComponent<Canvas>(); c && c->enabled() && c->isRoot()) {
      canvas = c;
      break;
    }
    chain[depth++] = &o;
  }
  Rect rect = canvas ? canvas->RootRect(screenSize) : Rect{Vec2{0.f}, screenSize};
  RectSpace space = canvas ? canvas->RootSpace(screenSize) : RectSpace{};
  while (depth > 0) {
    Rect childRect;
    RectSpace childSpace;
    // Separate outputs are needed: Step writes space.scale before it reads parent.scale for the
    // offset, so passing one object as both would spoil the offset.
    Step(*chain[--depth], rect, space, childRect, childSpace);
    rect = childRect;
    space = childSpace;
  }
  return space.ToScreen(rect);
}

}  // namespace eng::ui
