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

// Builds the main scene into `world` and activates it (wave 1 of the start-up runs here).
MainScene BuildMainScene(eng::World& world);
