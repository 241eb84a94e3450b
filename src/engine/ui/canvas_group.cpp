/*
 * Combines the groups on an object and its ancestors: alphas multiply, and a flag holds only while
 * no group in effect clears it. The three queries share one upward walk, ForEachGroup, and differ
 * only in the visitor they pass.
 */
#include "engine/ui/canvas_group.h"

#include "engine/component_type.h"
#include "engine/scene_object.h"

namespace eng::ui {

void CanvasGroup::DescribeFields(Fields<CanvasGroup>& f) {
  f.Add<&CanvasGroup::alpha>("alpha")
      .Add<&CanvasGroup::interactable>("interactable")
      .Add<&CanvasGroup::blocksRaycasts>("blocksRaycasts");
}

namespace {
// Calls `visit` with every group in effect on `object` and above; stops when it says so.
template <class F>
void ForEachGroup(const SceneObject& object, F&& visit) {
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    for (const auto& c : t->sceneObject().components()) {
      const auto* g = dynamic_cast<const CanvasGroup*>(c.get());
      if (g && g->isActiveAndEnabled() && !visit(*g)) return;
    }
  }
}
}  // namespace

float CanvasGroup::CombinedAlpha(const SceneObject& object) {
  float alpha = 1.f;
  ForEachGroup(object, [&](const CanvasGroup& g) {
    // A group at 0.5 inside another at 0.5 gives 0.25; the visitor returns true so that the walk
    // reaches the top.
    alpha *= g.alpha;
    return true;
  });
  return alpha;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
  bool allowed = true;
  // The assignment is also the visitor's answer: the first false is recorded and ends the walk.
  ForEachGroup(object, [&](const CanvasGroup& g) { return allowed = g.interactable; });
  return allowed;
}

bool CanvasGroup::AllowsRaycasts(const SceneObject& object) {
  bool allowed = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { return allowed = g.blocksRaycasts; });
  return allowed;
}

}  // namespace eng::ui
