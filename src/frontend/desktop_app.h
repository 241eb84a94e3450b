// The game in a desktop window: a portrait GLFW window (540 x 960, resizable, the canvas
// scaling with it) with an OpenGL ES 3.0 context, the frame loop at the world's target
// frame rate, and the mouse as one finger on the screen.
//
// Input: the left button is one touch (down, moves while held, up), fed to the world's
// input as finger 0; the pointer position and the secondary button go to the mouse side,
// which the touch ray casting reads too. Esc closes the window; the game persists its
// saved data when it quits.
//
// Sound: the world's mixer streamed to the default OpenAL device (desktop_audio.h), pumped
// right after every frame; silent (one log line) where there is none, paused while the
// window is iconified.
#pragma once

#include <cstdio>

#include "app/app_options.h"

class GameSession;

// The exit code for "there is no display to open a window on".
constexpr int kNoDisplayExitCode = 3;

// Runs `session` (started) in a window and returns the process exit code. With
// options.frames > 0 it stops after that many frames, writing the last one to
// options.screenshot when set.
int RunDesktop(GameSession& session, const AppOptions& options, std::FILE* out);
