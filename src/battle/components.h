// The battle's component types: stages, their triggers, the pop-it enemies, their pimples, touch
// picks and coins, registered by name for the scene loader. Every type of this folder that a scene
// or template file may name is added here; the app calls each folder's registration once at
// start-up (app/game_session.cpp).
#pragma once

void RegisterBattleComponents();
