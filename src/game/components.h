// The game's list of component types, registered by name for the scene loader. Every
// component type that a scene or template file may name is added here.
#pragma once

void RegisterGameComponents();
