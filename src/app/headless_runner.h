// The game without a window: the simulation only, at a fixed frame time of 1/60 s, as
// fast as it goes. With --autoplay the bot plays; with --demo it plays every level of the
// build once and prints one line per level and a summary.
#pragma once

#include <cstdio>

#include "app/app_options.h"

class GameSession;

// Runs `session` (started) as the options say and returns the process exit code.
int RunHeadless(GameSession& session, const AppOptions& options, std::FILE* out);
