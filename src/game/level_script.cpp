#include "game/level_script.h"

// Deliberately empty: the type exists so scenes can name it (its hooks do nothing).
