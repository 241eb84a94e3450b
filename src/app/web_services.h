// The platform services of the browser build: the preference store in the page's
// localStorage, haptics through the vibration motor, analytics lines and the engine log on
// the browser's console, and the packed assets handed to the asset database.
//
// Compiled only for the browser (the JavaScript they call lives in the page's own engine
// module); main thread only, like everything the world reaches.
#pragma once

#include <string>
#include <string_view>

#include "engine/analytics.h"
#include "engine/assets.h"
#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/prefs.h"

// Every key in one JSON object under the localStorage item "bubbleride.prefs" (ints as
// numbers, strings as strings), so a write is one item and can never be half done. An item
// that is not such an object is copied to "bubbleride.prefs.corrupt" with an error logged,
// and whatever members could be read are kept. Storage that refuses a write (private mode,
// quota) logs one error for a run of failures and the schedule retries; the game goes on.
class WebPreferenceStore final : public eng::BufferedPreferenceStore {
 public:
  static constexpr const char* kItem = "bubbleride.prefs";
  // Reads the item once; later reads come from memory.
  WebPreferenceStore();

 protected:
  bool Persist(const eng::PreferenceMap& values) override;

 private:
  bool writeFailing_ = false;  // the last write failed and was logged
};

// navigator.vibrate: 12 ms for a light tap, 30 ms for a medium one; silent where the
// browser has no motor (the switch itself lives in eng::Haptics).
class WebHaptics final : public eng::Haptics {
 protected:
  void Play(eng::HapticTap kind) override;
};

// Each event as one JSON line on console.info, prefixed "Analytics: " (the same lines the
// desktop writes to its file):
//   Analytics: {"event":"init"}
//   Analytics: {"event":"progression","status":"start","progression":["Game","Level_1"]}
class ConsoleAnalytics final : public eng::AnalyticsService {
 public:
  void Initialize() override;
  void ProgressionEvent(eng::ProgressionStatus status, std::string_view p1,
                        std::string_view p2 = {}, std::string_view p3 = {}) override;
};

// Engine log lines on console.log / console.warn / console.error by level, with the name of
// the object they refer to.
class ConsoleLogSink final : public eng::LogSink {
 public:
  void Write(eng::LogLevel level, std::string_view message,
             const eng::LogContext& context) override;
};

// Hands every file of a packed blob (web/pack_assets.py) to `assets`. The blob is the text
// "BRPACK1\n", then per file its path, a newline, its size in decimal, a newline and its
// bytes. False with `error` set when the blob is cut short or malformed; files before the
// fault are kept.
bool MountPackedAssets(std::string_view blob, eng::AssetDatabase& assets, std::string& error);
