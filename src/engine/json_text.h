// JSON text as the saved files need it: a damaged value spoils only itself.
//
// `ReadJson` accepts exactly the JSON grammar, but keeps what the strict reader rejects as a
// whole: a number too large for a double reads as an infinite float, and text that is not
// valid UTF-8 keeps its bytes. The caller decides what such a member means (saved files drop
// it and keep the rest). Nesting is limited, so a damaged file cannot exhaust the stack.
//
// The game writes only valid UTF-8 (`ValidUtf8`), so text read back compares equal to what
// was written. Nothing here throws.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace eng {

// Arrays and objects may nest this deep; deeper text is not read.
inline constexpr int kMaxJsonDepth = 256;

// The value of `text`, or a discarded value (`is_discarded()`) with `error` saying where the
// grammar was broken, e.g. "a ',' or '}' was expected at byte 17".
nlohmann::json ReadJson(std::string_view text, std::string& error);

// The JSON library's own strict reading: the value of `text`, or a discarded value when it is
// not JSON (nothing is thrown). The one way the asset files are read, so the browser build
// carries a single copy of the library's parser (one per kind of input it is handed).
nlohmann::json ParseJson(std::string_view text);

bool IsValidUtf8(std::string_view text);
// `text` with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD;
// valid text comes back unchanged.
std::string ValidUtf8(std::string_view text);
// The longest start of valid UTF-8 `text` that has at most `maxBytes` bytes and does not end
// inside a character.
std::string_view Utf8Prefix(std::string_view text, size_t maxBytes);

}  // namespace eng
