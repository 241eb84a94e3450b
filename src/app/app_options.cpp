/*
 * Turns the command line into an AppOptions in one pass from left to right, stopping at the first
 * bad argument. Values are checked as they are read, while rules that join two options wait until
 * the pass is over, so the order of the flags does not matter to them. Folders still empty at the
 * end get their defaults. A failed parse can leave the options partly filled, so the caller should
 * use them only after a true result.
 */
#include "app/app_options.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/assets.h"
#include "engine/prefs.h"

namespace {

constexpr const char* kUsage =
    "usage: bubbleride [--data-dir DIR] [--assets DIR] [--level N] [--autoplay]\n"
    "                  [--frames N [--screenshot FILE.png]] [--headless] [--demo [--rounds R]]\n"
    "                  [--wav FILE.wav]\n"
    "       bubbleride --check-assets [--assets DIR]\n";

constexpr long kMaxLevel = 100000;
constexpr long kMaxFrames = 100000000;
constexpr long kMaxRounds = 100000;

// Accepts a whole decimal number only: an empty text stops at its start, and "12x" leaves a
// character unread. A number too large for strtol comes back as the limit of long, which lies
// outside the ranges used here, so it is refused as well. On failure `out` keeps its old value.
bool ParseInt(const char* text, long lo, long hi, int& out) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < lo || n > hi) return false;
  out = static_cast<int>(n);
  return true;
}

// A path value: neither empty nor the next flag (`--data-dir --headless` forgot the folder).
bool PathValue(const std::string& flag, const char* text, std::filesystem::path& out,
               std::FILE* err) {
  if (*text == '\0') {
    std::fprintf(err, "%s wants a path, not an empty text\n%s", flag.c_str(), kUsage);
    return false;
  }
  if (text[0] == '-' && text[1] == '-') {
    std::fprintf(err, "%s wants a path, not the option '%s'\n%s", flag.c_str(), text, kUsage);
    return false;
  }
  out = text;
  return true;
}

// The data folder, or the folder it will be made in, must be a folder: a session on a file
// could save nothing.
bool DataDirUsable(const std::filesystem::path& dir, std::FILE* err) {
  std::error_code ec;
  // Climbs from the folder towards the root until something exists, and that entry decides. For
  // /a/b/c with only /a present, c and b are passed over and /a must be a folder.
  for (std::filesystem::path p = dir; !p.empty(); p = p.parent_path()) {
    const auto status = std::filesystem::status(p, ec);
    if (!std::filesystem::exists(status)) {
      // The root is its own parent, so without this break the climb would never end.
      if (p == p.parent_path()) break;
      continue;
    }
    if (std::filesystem::is_directory(status)) return true;
    if (p == dir) {
      std::fprintf(err, "--data-dir %s is a file, not a folder\n", dir.c_str());
    } else {
      std::fprintf(err, "--data-dir %s cannot be made: %s is a file\n", dir.c_str(), p.c_str());
    }
    return false;
  }
  return true;  // a relative path is made in the working folder
}

}  // namespace

bool ParseAppOptions(int argc, char** argv, AppOptions& out, std::FILE* err) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A flag that wants a value but comes last matches none of the value branches and ends in the
    // final else, which is why that message says "incomplete".
    const bool hasValue = i + 1 < argc;
    if (arg == "--data-dir" && hasValue) {
      if (!PathValue(arg, argv[++i], out.dataDir, err)) return false;
      if (!DataDirUsable(out.dataDir, err)) return false;
    } else if (arg == "--assets" && hasValue) {
      if (!PathValue(arg, argv[++i], out.assets, err)) return false;
      std::error_code ec;
      if (!std::filesystem::is_directory(out.assets, ec)) {
        std::fprintf(err, "--assets %s: there is no such folder\n", out.assets.c_str());
        return false;
      }
    } else if (arg == "--level" && hasValue) {
      if (!ParseInt(argv[++i], 0, kMaxLevel, out.level)) {
        std::fprintf(err, "--level wants a saved level index from 0 to %ld\n%s", kMaxLevel, kUsage);
        return false;
      }
    } else if (arg == "--frames" && hasValue) {
      if (!ParseInt(argv[++i], 1, kMaxFrames, out.frames)) {
        std::fprintf(err, "--frames wants a whole number from 1 to %ld\n%s", kMaxFrames, kUsage);
        return false;
      }
    } else if (arg == "--rounds" && hasValue) {
      if (!ParseInt(argv[++i], 1, kMaxRounds, out.rounds)) {
        std::fprintf(err, "--rounds wants a whole number from 1 to %ld\n%s", kMaxRounds, kUsage);
        return false;
      }
    } else if (arg == "--wav" && hasValue) {
      out.wav = argv[++i];
    } else if (arg == "--screenshot" && hasValue) {
      if (!PathValue(arg, argv[++i], out.screenshot, err)) return false;
    } else if (arg == "--autoplay") {
      out.autoplay = true;
    } else if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--demo") {
      out.demo = true;
      // Demo implies headless, so the check after the loop refuses --demo together with
      // --screenshot, whichever comes first.
      out.headless = true;
      out.autoplay = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      out.help = true;
      // Returns at once: later arguments are not read and the default folders are not filled in.
      return true;
    } else if (arg == "--check-assets") {
      out.checkAssets = true;
    } else {
      std::fprintf(err, "unknown or incomplete option '%s'\n%s", arg.c_str(), kUsage);
      return false;
    }
  }
  // Zero can only mean that --frames was not given, since its range starts at 1.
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
