#include "ui/level_ui.h"

#include "engine/log.h"
#include "game/game_c.h"

namespace Morvek::UI {

namespace {
using Handler = eng::Delegate<void()>;
using LevelHandler = eng::Delegate<void(int)>;
}  // namespace

void LevelUI::OnCreate() {
  game_ = GameC::Instance();
  if (GameC* game = game_.get()) {
    game->OnInitComplite.Subscribe(Handler::Bind<&LevelUI::Init>(this));
  } else {
    eng::log::Warning("LevelUI: no GameC; the label will not follow the levels",
                      {&sceneObject(), this});
  }
  if (eng::ui::Button* b = restartButton.get()) {
    b->onClick.Subscribe(Handler::Bind<&LevelUI::Restart>(this));
  }
}

void LevelUI::OnDestroy() {
  // In the game it lives as long as the controller; in a shorter life, leave no handler
  // behind that would call a label that is gone.
  if (GameC* game = game_.get()) {
    game->OnInitComplite.Unsubscribe(Handler::Bind<&LevelUI::Init>(this));
    game->OnLevelStart.Unsubscribe(LevelHandler::Bind<&LevelUI::SetLevel>(this));
  }
  if (eng::ui::Button* b = restartButton.get()) {
    b->onClick.Unsubscribe(Handler::Bind<&LevelUI::Restart>(this));
  }
}

void LevelUI::Init() {
  if (GameC* game = game_.get()) {
    game->OnLevelStart.Subscribe(LevelHandler::Bind<&LevelUI::SetLevel>(this));
  }
}

void LevelUI::SetLevel(int levelNumber) {
  // In 64 bits: the last int still reads one more, without wrapping.
  if (eng::ui::Text* text = levelText.get()) {
    text->SetFormatted(levelFormat, {static_cast<long long>(levelNumber) + 1});
  }
}

void LevelUI::Restart() {
  if (GameC* game = GameC::Instance()) game->RestartLevel();
}

}  // namespace Morvek::UI
