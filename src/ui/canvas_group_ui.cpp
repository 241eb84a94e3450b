/*
 * Turns Show and Hide into one alpha lerp each, run as a routine on this component. Both stop the
 * running lerp, read the current alpha as the start and write each step through WriteAlpha; Hide
 * also passes Deactivate as the step after the last.
 */
#include "ui/canvas_group_ui.h"

#include "core/coroutine_template.h"
#include "core/extensions.h"
#include "engine/log.h"
#include "engine/scene_object.h"

void CanvasGroupUI::OnCreate() {
  canvasGroup = GetComponent<eng::ui::CanvasGroup>();
  if (!canvasGroup) {
    eng::log::Warning("CanvasGroupUI: no CanvasGroup on the panel; it cannot fade",
                      {&sceneObject(), this});
  }
}

void CanvasGroupUI::Show() {
  // Activation comes first: a panel that starts inactive is created only now, and CurrentAlpha
  // below needs the canvasGroup that OnCreate takes.
  Extensions::SetActive(sceneObject());
  StopAllRoutines();
  CoroutineTemplate::LerpCoroutine(this, fadeTime, CurrentAlpha(), 1.f,
                                   [this](float alpha) { WriteAlpha(alpha); });
}

void CanvasGroupUI::Hide() {
  StopAllRoutines();
  CoroutineTemplate::LerpCoroutine(
      this, fadeTime, CurrentAlpha(), 0.f, [this](float alpha) { WriteAlpha(alpha); },
      [this] { Deactivate(); });
}

void CanvasGroupUI::WriteAlpha(float alpha) {
  if (eng::ui::CanvasGroup* group = canvasGroup.get()) group->alpha = alpha;
}

void CanvasGroupUI::Deactivate() {
  Extensions::SetInactive(sceneObject());
}

float CanvasGroupUI::CurrentAlpha() const {
  const eng::ui::CanvasGroup* group = canvasGroup.get();
  return group ? group->alpha : 0.f;
}
