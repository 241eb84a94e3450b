/*
 * Carries engine calls to browser objects and unpacks the asset blob. Text goes to EM_JS functions
 * as a C string, copied from its view first where a view need not end in a zero. The storage
 * functions turn a JavaScript exception into null or 0, so C++ sees a failed return. Mounting
 * assets uses no JavaScript: one offset moves through the blob, file by file.
 */
#include "app/web_services.h"

#include <emscripten.h>

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/component.h"
#include "engine/scene_object.h"

// ---- localStorage ---------------------------------------------------------------------

// The item's text, or null when there is none or storage is out of reach; free() it.
EM_JS(char*, br_storage_read, (const char* key), {
  var text = null;
  try {
    // Even reaching localStorage can throw when the browser blocks storage for the page, so the
    // lookup sits inside the try.
    text = window['localStorage']['getItem'](UTF8ToString(key));
  } catch (e) {
  }
  if (text == null) return 0;  // loose on purpose: the formatter splits the strict form
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

// 1 when the item was written.
EM_JS(int, br_storage_write, (const char* key, const char* value), {
  try {
    // setItem throws when the storage quota is full, which the catch reports as 0.
    window['localStorage']['setItem'](UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

// On false, text keeps its old value. An item stored as an empty string still returns true: the
// script allocates one byte for the ending zero, so the pointer is not null.
bool LocalStorage::Read(std::string_view key, std::string& text) {
  char* raw = br_storage_read(std::string(key).c_str());
  if (!raw) return false;
  text = raw;
  std::free(raw);
  return true;
}

bool LocalStorage::Write(std::string_view key, std::string_view text) {
  return br_storage_write(std::string(key).c_str(), std::string(text).c_str()) != 0;
}

LocalStorage& LocalStorage::Page() {
  static LocalStorage storage;
  return storage;
}

WebPreferenceStore::WebPreferenceStore()
    : eng::StoragePreferenceStore(LocalStorage::Page(), kItem) {}

// ---- Vibration ------------------------------------------------------------------------

EM_JS(void, br_vibrate, (int ms), {
  var n = navigator;
  if (n['vibrate']) {
    try {
      n['vibrate'](ms);
    } catch (e) {
    }
  }
});

void WebHaptics::Play(eng::HapticTap kind) {
  br_vibrate(kind == eng::HapticTap::Light ? 12 : 30);
}

// ---- Console --------------------------------------------------------------------------

// level: 0 info, 1 warning, 2 error.
EM_JS(void, br_console, (int level, const char* text), {
  var c = console;
  var line = UTF8ToString(text);
  if (level == 2) {
    c['error'](line);
  } else if (level == 1) {
    c['warn'](line);
  } else {
    c['log'](line);
  }
});

EM_JS(void, br_console_info, (const char* text), { console['info'](UTF8ToString(text)); });

void ConsoleAnalytics::Initialize() {
  br_console_info("Analytics: {\"event\":\"init\"}");
}

void ConsoleAnalytics::ProgressionEvent(eng::ProgressionStatus status, std::string_view p1,
                                        std::string_view p2, std::string_view p3) {
  eng::ProgressionRecord record{status, {}};
  for (std::string_view p : {p1, p2, p3}) {
    // Empty parts are left out: "Game", "Level_1" and an empty p3 give two entries.
    if (!p.empty()) record.progression.emplace_back(p);
  }
  br_console_info(("Analytics: " + eng::ProgressionLine(record)).c_str());
}

void ConsoleLogSink::Write(eng::LogLevel level, std::string_view message,
                           const eng::LogContext& context) {
  std::string line(message);
  const eng::SceneObject* object = context.object;
  if (!object && context.component) object = &context.component->sceneObject();
  if (object) line.append(" (").append(object->name()).append(")");
  br_console(level == eng::LogLevel::Error     ? 2
             : level == eng::LogLevel::Warning ? 1
                                               : 0,
             line.c_str());
}

// ---- Packed assets --------------------------------------------------------------------

bool MountPackedAssets(std::string_view blob, eng::AssetDatabase& assets, std::string& error) {
  constexpr std::string_view kMagic = "BRPACK1\n";
  if (blob.substr(0, kMagic.size()) != kMagic) {
    error = "the packed assets do not start with " + std::string("BRPACK1");
    return false;
  }
  size_t at = kMagic.size();
  // Each pass starts with at on the first byte of a path. With "a.txt\n3\nabc" after the 8-byte
  // header, the path starts at 8, the newlines are at 13 and 15, the contents start at 16 and at
  // becomes 19.
  while (at < blob.size()) {
    const size_t pathEnd = blob.find('\n', at);
    if (pathEnd == std::string_view::npos) break;
    const std::string_view path = blob.substr(at, pathEnd - at);
    const size_t sizeEnd = blob.find('\n', pathEnd + 1);
    if (sizeEnd == std::string_view::npos) break;
    size_t size = 0;
    const char* first = blob.data() + pathEnd + 1;
    const char* last = blob.data() + sizeEnd;
    const auto parsed = std::from_chars(first, last, size);
    // The whole field must parse: "3x" stops before last and is refused. Comparing with the bytes
    // left cannot wrap, because sizeEnd lies inside the blob.
    if (parsed.ec != std::errc() || parsed.ptr != last || size > blob.size() - sizeEnd - 1) {
      error = "the packed file '" + std::string(path) + "' is cut short";
      return false;
    }
    assets.AddMemoryFile(std::string(path), std::string(blob.substr(sizeEnd + 1, size)));
    at = sizeEnd + 1 + size;
  }
  // A missing newline leaves the loop with at short of the end; a blob of the header alone passes
  // with no files.
  if (at != blob.size()) {
    error = "the packed assets end inside a file's header";
    return false;
  }
  return true;
}
