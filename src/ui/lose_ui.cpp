/*
 * Adds a button and a level restart to the base panel's fades.
 */
#include "ui/lose_ui.h"

#include "game/game_c.h"

namespace {
using Handler = eng::Delegate<void()>;
}

void LoseUI::OnCreate() {
  CanvasGroupUI::OnCreate();
  if (eng::ui::Button* b = button.get())
    click_ = b->onClick.Connect(Handler::Bind<&LoseUI::Hide>(this));
}

void LoseUI::Show() {
  CanvasGroupUI::Show();
  if (eng::ui::Button* b = button.get()) b->interactable = true;
}

void LoseUI::Hide() {
  CanvasGroupUI::Hide();
  if (eng::ui::Button* b = button.get()) b->interactable = false;
  // The base Hide only starts the fade, so with a positive fadeTime the restart is requested while
  // the panel is still visible.
  if (GameC* game = GameC::Instance()) game->RestartLevel();
}
