#include "battle/player_coins_manager.h"

#include "core/event_aggregator.h"
#include "core/save_load_system.h"
#include "engine/math.h"
#include "game/game_c.h"

namespace {
using CoinCallback = EventAggregator::Callback<GameEvents::CoinAddedEvent>;
using LevelStartHandler = eng::Delegate<void(int)>;
}  // namespace

void PlayerCoinsManager::OnCreate() {
  // Joined at creation: the controller's first level start comes one frame after the first
  // frame, and a manager created late in a batch must not miss it.
  if (GameC* game = GameC::Instance()) {
    levelStart_ = game->OnLevelStart.Connect(
        LevelStartHandler::Bind<&PlayerCoinsManager::LevelStartHandler>(this));
  }
}

void PlayerCoinsManager::OnFirstFrame() {
  coinAdded_ = EventAggregator::Connect<GameEvents::CoinAddedEvent>(
      CoinCallback::Bind<&PlayerCoinsManager::CoinsAddedEvenHandler>(this));
}

void PlayerCoinsManager::LevelStartHandler(int) {
  _coinsOnCurrentLevel = 0;
}

void PlayerCoinsManager::CoinsAddedEvenHandler(eng::Component*,
                                               const GameEvents::CoinAddedEvent& eventData) {
  if (SaveLoadSystem* save = SaveLoadSystem::Instance(); save && save->Data()) {
    StoredValue<int>& coins = save->Data()->Game.Coins;
    coins.SetValue(eng::SaturatingAdd(coins.Value(), eventData.CoinsAdded));
  }
  _coinsOnCurrentLevel = eng::SaturatingAdd(_coinsOnCurrentLevel, eventData.CoinsAdded);
}
