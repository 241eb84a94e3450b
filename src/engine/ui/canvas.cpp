/*
 * Computes a canvas's scale, rectangle and pixel mapping for a screen size, and keeps the shared
 * list of enabled canvases. OnEnable appends and OnDisable removes, so the list stays in enable
 * order; RootsInDrawOrder filters and sorts a copy of it. RootRect and RootSpace both rest on
 * ScaleFactor and must be given the same screen size to agree.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/component_type.h"
#include "engine/input.h"
#include "engine/scene_object.h"

namespace eng::ui {

namespace {
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> canvases;
  return canvases;
}
}  // namespace

void Canvas::DescribeFields(Fields<Canvas>& f) {
  f.Add<&Canvas::referenceResolution>("referenceResolution")
      .Add<&Canvas::matchWidthOrHeight>("matchWidthOrHeight")
      .Add<&Canvas::sortingOrder>("sortingOrder", IntRange{-32768, 32767})
      .Add<&Canvas::keepInSafeArea>("keepInSafeArea");
}

float Canvas::ScaleFactor(Vec2 screenSize) const {
  if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f || screenSize.x <= 0.f ||
      screenSize.y <= 0.f) {
    // A zero or negative size would feed log2 an infinity or NaN, so such input scales by 1.
    return 1.f;
  }
  const float byWidth = std::log2(screenSize.x / referenceResolution.x);
  const float byHeight = std::log2(screenSize.y / referenceResolution.y);
  // A 2160 x 1920 screen at the default reference gives logs 1 and 0, blended at 0.5 to 2^0.5,
  // about 1.41.
  return std::exp2(Lerp(byWidth, byHeight, matchWidthOrHeight));
}

Rect Canvas::RootRect(Vec2 screenSize) const {
  const float scale = ScaleFactor(screenSize);
  const Rect full{Vec2{0.f}, screenSize / scale};
  const SceneObject* o = &sceneObject();
  const Input* input = keepInSafeArea && o->world() ? WorldInput(*o->world()) : nullptr;
  if (!input) return full;
  const Input::Insets& s = input->safeArea();
  const Vec2 lo = Vec2{s.left, s.bottom} / scale;
  const Vec2 cut = Vec2{s.left + s.right, s.top + s.bottom} / scale;
  // Insets larger than the screen leave an empty rectangle, not a negative size.
  return Rect{full.min + lo, glm::max(full.size - cut, Vec2{0.f})};
}

RectSpace Canvas::RootSpace(Vec2 screenSize) const {
  // The offset stays zero even with a safe area: RootRect's min already carries the inset, and
  // adding it here would shift the tree twice.
  return RectSpace{Vec2{ScaleFactor(screenSize)}, Vec2{0.f}};
}

bool Canvas::isRoot() const {
  for (const Transform* t = transform().parent(); t; t = t->parent()) {
    if (const Canvas* c = t->sceneObject().GetComponent<Canvas>(); c && c->enabled()) {
      return false;
    }
  }
  return true;
}

const std::vector<Canvas*>& Canvas::Enabled() {
  return Registry();
}

void Canvas::RootsInDrawOrder(std::vector<Canvas*>& out) {
  out.clear();
  for (Canvas* c : Registry()) {
    if (c->isActiveAndEnabled() && c->isRoot()) out.push_back(c);
  }
  // Insertion sort: stable (equal orders keep their enable order) and, unlike the
  // library's stable sort, free of a temporary buffer.
  for (size_t i = 1; i < out.size(); ++i) {
    Canvas* c = out[i];
    size_t j = i;
    // The strict comparison is what keeps equal orders in place.
    for (; j > 0 && out[j - 1]->sortingOrder > c->sortingOrder; --j) out[j] = out[j - 1];
    out[j] = c;
  }
}

void Canvas::OnEnable() {
  Registry().push_back(this);
}

void Canvas::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

}  // namespace eng::ui
