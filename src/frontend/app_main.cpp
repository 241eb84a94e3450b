// The game's entry point: reads the command line (app_options.h), then runs the asset
// check, the headless simulation or the window.
#include <cstdio>

#include "app/app_options.h"
#include "app/check_assets.h"
#include "app/game_session.h"
#include "app/headless_runner.h"
#include "app/wav_recorder.h"
#include "engine/log.h"
#include "frontend/desktop_app.h"

int main(int argc, char** argv) {
  AppOptions options;
  if (!ParseAppOptions(argc, argv, options, stderr)) return 2;
  if (options.help) return 0;
  RegisterEverything();
  if (options.checkAssets) return CheckAssets(options.assets, stdout) == 0 ? 0 : 1;

  GameSession session(options.dataDir, options.assets, options.level);
  if (session.prefs().FolderInUse()) {
    // A second run on one folder could only lose one of the two runs' progress.
    std::fprintf(stderr, "The data folder %s is in use by another run of the game; this run %s.\n",
                 options.dataDir.c_str(), options.headless ? "stops" : "plays on without saving");
    if (options.headless) return 3;
  }
  if (!session.Start()) {
    std::fprintf(stderr, "The main scene did not load; see the errors above.\n");
    return 1;
  }
  // The run's mixed sound, frame for frame, when asked for.
  WavRecorder wav;
  std::string error;
  if (!options.wav.empty() && !wav.Open(options.wav, session.world().audio(), error)) {
    eng::log::Error(error);
    return 1;
  }
  const int code = options.headless ? RunHeadless(session, options, stdout)
                                    : RunDesktop(session, options, stdout);
  if (!options.wav.empty()) {
    if (!wav.Close()) {
      eng::log::Error("The sound file " + options.wav.string() + " could not be written");
      return code ? code : 1;
    }
    std::printf("sound: %s\n", options.wav.string().c_str());
  }
  return code;
}
