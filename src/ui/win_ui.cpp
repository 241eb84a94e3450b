/*
 * Joins the win panel to the rest of the game: creation connects the button's click to Hide, Show
 * reads the coin count through the player and starts the effects, and Hide hands control to GameC.
 */
#include "ui/win_ui.h"

#include "battle/player_coins_manager.h"
#include "engine/log.h"
#include "engine/ui/text.h"
#include "game/game_c.h"
#include "runner/player.h"

namespace {
using Handler = eng::Delegate<void()>;

int CoinsOnCurrentLevel() {
  const Player* player = Player::Instance();
  const PlayerCoinsManager* coins = player ? player->CoinsManager() : nullptr;
  return coins ? coins->CoinsOnCurrentLevel() : 0;
}
}  // namespace

void WinUI::OnCreate() {
  CanvasGroupUI::OnCreate();
  if (eng::ui::Button* b = button.get())
    click_ = b->onClick.Connect(Handler::Bind<&WinUI::Hide>(this));
}

void WinUI::Show() {
  CanvasGroupUI::Show();
  if (eng::ui::Button* b = button.get()) b->interactable = true;
  const int coins = CoinsOnCurrentLevel();
  if (eng::ui::Text* text = _coinsAdded.get()) text->SetText(coins);
  // The six letters are followed by room for the longest number. No terminator is written because
  // the view carries its own length: 25 coins give n = 8 and the line "WIN UI25".
  char line[6 + eng::ui::kMaxNumberChars] = {'W', 'I', 'N', ' ', 'U', 'I'};
  const size_t n = 6 + eng::ui::WriteNumber(line + 6, static_cast<long long>(coins));
  eng::log::Info(std::string_view(line, n), {&sceneObject(), this});
  for (const eng::Ref<eng::ParticleSystem>& effect : effects) {
    if (eng::ParticleSystem* ps = effect.get()) ps->Play();
  }
}

void WinUI::Hide() {
  CanvasGroupUI::Hide();
  if (eng::ui::Button* b = button.get()) b->interactable = false;
  if (GameC* game = GameC::Instance()) game->NextLevel();
}
