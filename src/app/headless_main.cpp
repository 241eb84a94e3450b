// The headless game: the real start-up and frame loop without a window. It plays the
// spine of one run, a scripted win and the move to the next level, and prints what
// happened.
//
//   bubbleride [--data-dir DIR] [--assets DIR] [--frames N]
//   bubbleride --check-assets [--assets DIR]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/check_assets.h"
#include "app/main_scene.h"
#include "core/save_document.h"
#include "core/save_load_system.h"
#include "engine/analytics.h"
#include "engine/animation.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/prefs.h"
#include "engine/world.h"
#include "game/analytics_helper.h"
#include "game/components.h"
#include "game/game_c.h"

namespace {

// A path left empty here means the option was not given, and ParseOptions replaces it with the
// default.
struct Options {
  std::filesystem::path dataDir;
  std::filesystem::path assets;
  int frames = 120;
  bool checkAssets = false;
};

// An option that takes a value matches only when another argument follows it, so a trailing
// "--frames" falls through to the usage text like an unknown word. False means a message has
// already been printed, and main then exits with 2.
bool ParseOptions(int argc, char** argv, Options& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data-dir" && i + 1 < argc) {
      out.dataDir = argv[++i];
    } else if (arg == "--assets" && i + 1 < argc) {
      out.assets = argv[++i];
    } else if (arg == "--check-assets") {
      out.checkAssets = true;
    } else if (arg == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      // strtol stops at the first character it cannot use, so "60x" leaves end at the x and is
      // refused. The upper bound also keeps the later cast to int lossless.
      if (!end || *end != '\0' || n < 2 || n > 1000000) {
        std::fprintf(stderr, "--frames wants a whole number from 2 to 1000000\n");
        return false;
      }
      out.frames = static_cast<int>(n);
    } else {
      std::fprintf(stderr,
                   "usage: bubbleride [--data-dir DIR] [--assets DIR] [--frames N]\n"
                   "       bubbleride --check-assets [--assets DIR]\n");
      return false;
    }
  }
  if (out.dataDir.empty()) out.dataDir = eng::FilePreferenceStore::DefaultDataDir();
  if (out.assets.empty()) out.assets = eng::AssetDatabase::DefaultRoot();
  return true;
}

const char* StatusName(eng::ProgressionStatus s) {
  return eng::ToString(s);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  RegisterGameComponents();
  eng::RegisterAnimationAssets();
  eng::RegisterMeshAssets();
  // The check leaves before the preference store and analytics are constructed, so it needs no
  // data folder.
  if (options.checkAssets) return CheckAssets(options.assets, stdout) == 0 ? 0 : 1;

  // The world receives plain pointers to these locals. Being declared after them, it is destroyed
  // first, so they outlive it.
  eng::FilePreferenceStore prefs(options.dataDir);
  eng::JsonLinesAnalytics analytics(options.dataDir / "analytics.jsonl");
  eng::LocalSocial social;
  eng::LogWindow logWindow;
  eng::AssetDatabase assets(options.assets);
  eng::World world({&prefs, &analytics, &social, &logWindow, &assets});

  std::printf("bubbleride (headless), data in %s\n", options.dataDir.string().c_str());
  MainScene main = LoadMainScene(world);
  // LoadMainScene leaves members null when loading fails, and the code below dereferences
  // main.game without another test.
  if (!main.game || !main.saveSystem) {
    std::fprintf(stderr, "The main scene did not load; see the errors above.\n");
    return 1;
  }

  int started = 0;
  main.game->OnLevelStart.Subscribe([](int level) {
    std::printf("  level start: saved index %d, shown as level %d\n", level, level + 1);
  });
  main.game->OnLevelEnd.Subscribe(
      [](bool win) { std::printf("  level end: %s\n", win ? "win" : "loss"); });

  const float dt = 1.f / 60.f;
  for (int frame = 0; frame < options.frames; ++frame) {
    world.Frame(dt);
    // With the default 120 frames this holds at index 60, after the 61st Frame call, which leaves
    // 59 frames for the next level to run.
    if (frame == options.frames / 2 && started == 0) {
      // The scripted level end: the rig reached the finish.
      ++started;
      main.game->LevelEnd(true);
      main.game->NextLevel();
    }
  }
  // The report below reads the event list, the preferences and the save data, so quitting first
  // lets it show what the quit handlers changed.
  world.Quit();

  std::printf("analytics events:\n");
  for (const eng::ProgressionRecord& e : analytics.Events()) {
    std::printf("  %s", StatusName(e.status));
    for (const std::string& p : e.progression) std::printf(" %s", p.c_str());
    std::printf("\n");
  }
  std::printf("analytics level counter (AH_GA_Level): %d\n",
              prefs.GetInt(AnalyticsHelper::LevelKey, 1));
  std::printf("saved document: %s\n", SaveDocument::Write(SLS::Data()).c_str());
  std::printf("frames: %llu, target frame rate: %d\n",
              static_cast<unsigned long long>(world.frameCount()), world.targetFrameRate());
  return 0;
}
