// The marker of a level's root: every level scene and level template carries one. It has
// no behaviour of its own; level designers hang level-wide settings on it as the game grows.
#pragma once

#include "engine/component.h"

class LevelScript : public eng::Component {
  BR_COMPONENT(LevelScript)
};
