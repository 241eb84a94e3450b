// The saved tree: everything the player keeps between runs. Made once at start-up and
// changed in place for the whole run (reached through SLS::Data()).
//
// Member order is the order of the stored document (save_document.h).
#pragma once

#include <vector>

#include "core/stored_value.h"

struct GameData {
  StoredValue<int> Level;           // 0-based level index; shown to the player as index + 1
  StoredValue<int> Coins;           // the coin total
  StoredValue<bool> TutorialShown;  // kept in the document; nothing reads or writes it
};

struct SettingsData {
  StoredValue<bool> SoundEnabled{true};
  StoredValue<bool> VibrationEnabled{true};
};

struct TutorialData {
  StoredValue<std::vector<int>> Passed;  // numbers of the tutorials passed
};

struct SaveLoadData {
  GameData Game;
  SettingsData Settings;
  ::TutorialData TutorialData;
};
