// The runner's component types: the rig, its road, the triggers along it, the camera, the hands and
// the touch dispatcher, registered by name for the scene loader. Every type of this folder that a
// scene or template file may name is added here; the app calls each folder's registration once at
// start-up (app/game_session.cpp).
#pragma once

void RegisterRunnerComponents();
