// The game without a window: the simulation only, at a fixed frame time of 1/60 s, as
// fast as it goes.
//
// --headless [--autoplay] --frames N: N frames (120 without --frames), the autoplay bot
// playing when asked; prints each level start and end, then the analytics events, the
// saved document and the frame count.
//
// --demo [--rounds R]: the bot plays every level of the build once (R times over), starting
// at the data folder's saved level and going on through the win panel's button as a player
// does. One line per level, stable for scripts:
//   level 3: win, coins 40, frames 2210, wall 0.41 s, objects 812
// (coins: arrivals from that level's start to the next one's; frames and wall: from the
// level's start to its end; objects: live scene objects at its end). A level lost, or not
// ended within kLevelFrameCap frames, ends the demo with a "loss" line. With R > 1 a
// memory line follows every round's last level. Then the saved document and the summary:
//   demo: won 10/10 levels, coins 830, frames 41230, wall 7.9 s
// The exit code is 0 only when every level was won and the saved document holds the level
// index reached and the coin total the demo counted.
#pragma once

#include <cstdio>

#include "app/app_options.h"

class GameSession;

// Frames a demo level may run before it counts as lost (about five and a half minutes).
inline constexpr int kLevelFrameCap = 20000;

// Runs `session` (started) as the options say and returns the process exit code.
int RunHeadless(GameSession& session, const AppOptions& options, std::FILE* out);
