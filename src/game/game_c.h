// The game controller: where the game's own logic starts, and the owner of the level
// lifecycle.
//
// Start-up: when created, the first controller registers as `Instance` (kCreationOrder
// puts it before every component but the save system, so the others can subscribe to it
// from their own created hooks). Before its first frame it sets the target frame rate to
// 60, subscribes AnalyticsHelper::Init to OnInitComplite and waits one frame; then, in one
// go, it raises OnInitComplite and starts the saved level.
//
// Events (multicast, subscription order, delivered to the list as it stood at the raise):
//   OnInitComplite()       initialisation is complete
//   OnLevelStart(int)      a level starts; the saved 0-based level index
//   OnLevelEnd(bool win)   the level ended
#pragma once

#include "core/singleton.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/tracked.h"

class GameC : public eng::Component {
  BR_COMPONENT(GameC)

 public:
  static constexpr int kCreationOrder = -100;

  static GameC* Instance() { return RegisteredInstance<GameC>(); }

  eng::Event<> OnInitComplite;
  eng::Event<int> OnLevelStart;
  eng::Event<bool> OnLevelEnd;

  // Reports a start and raises OnLevelStart with the saved level index.
  void LoadLevel();
  // With `nextLvl`, raises the saved level index by 1 (a save request and a notification).
  // Unloads nothing: the level provider replaces the level at the next load.
  void UnloadLevel(bool nextLvl);
  // Reports completion (win) or failure, then raises OnLevelEnd.
  void LevelEnd(bool playerWin);
  void NextLevel();
  void RestartLevel();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void InitComplete();
};
