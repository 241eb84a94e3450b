// The game root's component types: the game state, the level providers and the level tools,
// registered by name for the scene loader. Every type of this folder that a scene or template file
// may name is added here; the app calls each folder's registration once at start-up
// (app/game_session.cpp).
#pragma once

void RegisterGameComponents();
