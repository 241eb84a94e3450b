// Builds the main scene in code: the controllers of the game that live for the whole run.
// Shared by the headless game, the tests and the benchmarks, so they all start the same
// game.
#pragma once

#include "engine/world.h"

class GameC;
class SaveLoadSystem;

struct MainScene {
  eng::Scene* scene = nullptr;
  GameC* game = nullptr;
  SaveLoadSystem* saveSystem = nullptr;
};

// Builds a minimal main scene in code (the save system and the game controller) and
// activates it: wave 1 of the start-up runs here. For tests of the spine.
MainScene BuildMainScene(eng::World& world);

// Loads the main scene from its file, build index 0 of the build list, and activates it.
// Null members (and logged errors) when the file cannot be loaded.
MainScene LoadMainScene(eng::World& world);
