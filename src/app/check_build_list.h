// The asset check's look at the build list itself: the main scene first, then the levels.
// A list without level scenes, or one that names the main scene again as a level, would
// load nothing playable (or a second game controller) at run time.
#pragma once

#include <string>
#include <vector>

#include "engine/scene_loader.h"

// Appends one problem per mistake of `scenes` (the build list's entries, in order).
void CheckBuildList(const std::vector<std::string>& scenes, std::vector<eng::LoadError>& errors);
