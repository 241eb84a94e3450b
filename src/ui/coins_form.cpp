#include "ui/coins_form.h"

#include "core/save_load_system.h"
#include "engine/log.h"
#include "game/game_c.h"

namespace {
using InitHandler = eng::Delegate<void()>;
using CountHandler = eng::Delegate<void(int)>;
}  // namespace

void CoinsForm::OnCreate() {
  game_ = GameC::Instance();
  if (GameC* game = game_.get()) {
    game->OnInitComplite.Subscribe(InitHandler::Bind<&CoinsForm::Init>(this));
  } else {
    eng::log::Warning("CoinsForm: no GameC; the counter will not show the coins",
                      {&sceneObject(), this});
  }
}

void CoinsForm::OnDestroy() {
  // Both live as long as the main scene in the game; in a shorter life, leave no handler
  // behind that would call a counter that is gone.
  if (GameC* game = game_.get()) {
    game->OnInitComplite.Unsubscribe(InitHandler::Bind<&CoinsForm::Init>(this));
  }
  if (SaveLoadSystem* save = savedBy_.get(); save && save->Data()) {
    save->Data()->Game.Coins.OnValueChanged.Unsubscribe(
        CountHandler::Bind<&CoinsForm::SetConsCount>(this));
  }
}

void CoinsForm::Init() {
  savedBy_ = SaveLoadSystem::Instance();
  StoredValue<int>& coins = SLS::Data().Game.Coins;
  coins.OnValueChanged.Subscribe(CountHandler::Bind<&CoinsForm::SetConsCount>(this));
  SetConsCount(coins.Value());
}

void CoinsForm::SetConsCount(int count) {
  if (eng::ui::Text* text = coinsCount.get()) text->SetText(count);
}

void CoinsForm::Show() {
  SetConsCount(SLS::Data().Game.Coins.Value());
}
