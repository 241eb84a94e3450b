// The rig's coin manager: every coin that reaches the counter (CoinAddedEvent) raises the
// saved coin total, which the heads-up counter shows, and the count of coins won on the
// current level, which the win panel shows (through Player::CoinsManager()).
//
// The level count starts again at 0 at every level start (GameC::OnLevelStart, a restart
// included), so the win panel shows the coins of the level just won; the saved total is
// never reset. A coin counts once, when it arrives; coins removed on the way never count.
//
// When created it joins the game controller's OnLevelStart (so the first level start is not
// missed); before its first frame it joins CoinAddedEvent on the hub. It leaves both when
// destroyed.
#pragma once

#include "core/game_events.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/event.h"
#include "engine/tracked.h"

class PlayerCoinsManager : public eng::Component {
  BR_COMPONENT(PlayerCoinsManager)

 public:
  // Coins arrived since the current level started.
  int CoinsOnCurrentLevel() const { return _coinsOnCurrentLevel; }

  // Adds CoinsAdded to the saved total (a save request and the counter's notification), then
  // to the level count.
  void CoinsAddedEvenHandler(eng::Component* sender, const GameEvents::CoinAddedEvent& eventData);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void LevelStartHandler(int level);

  int _coinsOnCurrentLevel = 0;
  eng::Connection levelStart_;
  eng::Connection coinAdded_;
};
