#include "app/app_options.h"

#include <cstdlib>
#include <cstring>

#include "engine/assets.h"
#include "engine/prefs.h"

namespace {

constexpr const char* kUsage =
    "usage: bubbleride [--data-dir DIR] [--assets DIR] [--level N] [--autoplay]\n"
    "                  [--frames N [--screenshot FILE.png]] [--headless] [--demo [--rounds R]]\n"
    "                  [--wav FILE.wav]\n"
    "       bubbleride --check-assets [--assets DIR]\n";

bool ParseInt(const char* text, long lo, long hi, int& out) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < lo || n > hi) return false;
  out = static_cast<int>(n);
  return true;
}

}  // namespace

bool ParseAppOptions(int argc, char** argv, AppOptions& out, std::FILE* err) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--data-dir" && hasValue) {
      out.dataDir = argv[++i];
    } else if (arg == "--assets" && hasValue) {
      out.assets = argv[++i];
    } else if (arg == "--level" && hasValue) {
      if (!ParseInt(argv[++i], 0, 100000, out.level)) {
        std::fprintf(err, "--level wants a saved level index from 0\n%s", kUsage);
        return false;
      }
    } else if (arg == "--frames" && hasValue) {
      if (!ParseInt(argv[++i], 1, 100000000, out.frames)) {
        std::fprintf(err, "--frames wants a whole number from 1\n%s", kUsage);
        return false;
      }
    } else if (arg == "--rounds" && hasValue) {
      if (!ParseInt(argv[++i], 1, 100000, out.rounds)) {
        std::fprintf(err, "--rounds wants a whole number from 1\n%s", kUsage);
        return false;
      }
    } else if (arg == "--wav" && hasValue) {
      out.wav = argv[++i];
    } else if (arg == "--screenshot" && hasValue) {
      out.screenshot = argv[++i];
    } else if (arg == "--autoplay") {
      out.autoplay = true;
    } else if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--demo") {
      out.demo = true;
      out.headless = true;
      out.autoplay = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      out.help = true;
      return true;
    } else if (arg == "--check-assets") {
      out.checkAssets = true;
    } else {
      std::fprintf(err, "unknown or incomplete option '%s'\n%s", arg.c_str(), kUsage);
      return false;
    }
  }
  if (!out.screenshot.empty() && out.frames == 0) {
    std::fprintf(err, "--screenshot needs --frames N (the frame to write)\n%s", kUsage);
    return false;
  }
  if (!out.screenshot.empty() && out.headless) {
    std::fprintf(err, "--screenshot needs the window; drop --headless\n%s", kUsage);
    return false;
  }
  if (out.dataDir.empty()) out.dataDir = eng::FilePreferenceStore::DefaultDataDir();
  if (out.assets.empty()) out.assets = eng::AssetDatabase::DefaultRoot();
  return true;
}
