/*
 * Shows a panel, writes the saved level to its label and hides the panel after a delay.
 * ShowInternal does not activate the panel itself; that is left to InitInternal.
 */
#include "ui/start_form.h"

#include "core/coroutine_template.h"
#include "core/save_load_system.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

void StartForm::InitInternal() {
  if (eng::Transform* panel = levelPanel.get()) panel->sceneObject().SetActive(true);
}

void StartForm::ShowInternal() {
  if (eng::ui::Text* text = levelText.get()) text->SetText(SLS::Data().Game.Level.Value());
  CoroutineTemplate::WaitAndDoCoroutine(this, textShowTime, [this] { HidePanel(); });
}

void StartForm::HidePanel() {
  if (eng::Transform* panel = levelPanel.get()) panel->sceneObject().SetActive(false);
}
