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
#include "engine/storage_prefs.h"

// The page's localStorage.
class LocalStorage final : public eng::KeyValueStorage {
 public:
  static LocalStorage& Page();
  bool Read(std::string_view key, std::string& text) override;
  bool Write(std::string_view key, std::string_view text) override;
};

// The preferences under the localStorage item "bubbleride.prefs" (storage_prefs.h: a damaged
// item is copied to "bubbleride.prefs.corrupt", or left alone when the copy is refused).
class WebPreferenceStore final : public eng::StoragePreferenceStore {
 public:
  static constexpr const char* kItem = "bubbleride.prefs";
  WebPreferenceStore();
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
