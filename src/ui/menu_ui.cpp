/*
 * Connects level events to the result panels, the restart button and the black cover. The
 * first-frame step only waits for the game controller's init event; Init then makes the other
 * connections, whose handlers do the visible work. Each handler checks its references before use,
 * so a scene that leaves one unset loses just that effect. Loading start and loaded work as a
 * pair: the first disables the button and covers the screen, the second undoes both.
 */
#include "ui/menu_ui.h"

#include "core/coroutine_template.h"
#include "core/extensions.h"
#include "engine/log.h"
#include "game/game_c.h"
#include "game/levels_controller.h"

namespace {
using Handler = eng::Delegate<void()>;
using EndHandler = eng::Delegate<void(bool)>;
constexpr float kUncoverTime = 0.2f;
}  // namespace

void MenuUI::OnCreate() {
  RegisterFirstInstance(this);
}

void MenuUI::OnFirstFrame() {
  game_ = GameC::Instance();
  if (GameC* game = game_.get()) {
    initComplete_ = game->OnInitComplite.Connect(Handler::Bind<&MenuUI::Init>(this));
  } else {
    eng::log::Warning("MenuUI: no GameC; the menus will not follow the levels",
                      {&sceneObject(), this});
  }
}

void MenuUI::Init() {
  // The controller raises OnInitComplite once, so these are made once.
  if (GameC* game = game_.get())
    levelEnd_ = game->OnLevelEnd.Connect(EndHandler::Bind<&MenuUI::OnLevelEnd>(this));
  if (LevelsController* levels = LevelsController::Instance()) {
    levelLoadingStart_ =
        levels->OnLevelLoadingStart.Connect(Handler::Bind<&MenuUI::OnLevelLoadingStart>(this));
    levelLoaded_ = levels->OnLevelLoaded.Connect(Handler::Bind<&MenuUI::OnLevelLoaded>(this));
  }
}

void MenuUI::OnLevelEnd(bool playerWon) {
  // WinUI* and LoseUI* are different pointer types, so both branches are cast to the shared base
  // to give the conditional one type.
  CanvasGroupUI* panel = playerWon ? static_cast<CanvasGroupUI*>(winUI.get())
                                   : static_cast<CanvasGroupUI*>(loseUI.get());
  if (panel) panel->Show();
}

void MenuUI::OnLevelLoadingStart() {
  if (eng::ui::Button* restart = restartButton.get()) restart->interactable = false;
  if (eng::ui::Image* cover = blackImage.get()) {
    // A fade still running has to stop first, or it would go on writing its falling alpha over the
    // opaque colour set next.
    cover->StopAllRoutines();
    cover->SetColor(Extensions::WithAlpha(cover->color(), 1.f));
  }
}

void MenuUI::OnLevelLoaded() {
  if (eng::ui::Button* restart = restartButton.get()) restart->interactable = true;
  if (eng::ui::Image* cover = blackImage.get()) {
    CoroutineTemplate::ChangeAlpha(cover, kUncoverTime, cover, 0.f);
  }
}
