// The command line of the game, shared by every way it runs (window, headless, demo).
//
//   bubbleride [--data-dir DIR] [--assets DIR] [--level N] [--autoplay]
//              [--frames N [--screenshot FILE.png]] [--headless] [--demo [--rounds R]]
//              [--wav FILE.wav]
//   bubbleride --check-assets [--assets DIR]
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

struct AppOptions {
  std::filesystem::path dataDir;  // default: the user's data folder
  std::filesystem::path assets;   // default: the shipped assets
  int level = -1;                 // saved level index to start at on a fresh data folder
  int frames = 0;                 // 0: run until the window closes (or the demo ends)
  std::filesystem::path screenshot;
  bool autoplay = false;      // the bot plays
  bool headless = false;      // no window: the simulation only, at a fixed frame time
  bool demo = false;          // headless autoplay of every level with a report
  int rounds = 1;             // --demo: how many times over the build's levels
  std::filesystem::path wav;  // records the run's mixed sound (app/wav_recorder.h)
  bool checkAssets = false;
  bool help = false;  // --help: the usage was printed, nothing else to do
};

// Fills `out` from the arguments. False, with one line on `err` saying what is wrong (and
// the usage where the line alone may not say enough), for an unknown flag or a bad value: a
// number outside its range (the line names the range), an empty path or one that is the
// next flag, a `--data-dir` that is (or lies inside) a file, an `--assets` folder that does
// not exist.
bool ParseAppOptions(int argc, char** argv, AppOptions& out, std::FILE* err);
