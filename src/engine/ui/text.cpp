/*
 * Writes numbers and numbered formats into a label's string. The setters go through WriteNumber,
 * which fills a stack buffer, and AppendFormatted, which copies a format and swaps placeholders
 * for arguments. Both write onto existing storage, so a string that has grown large enough is
 * reused.
 */
#include "engine/ui/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/component_type.h"

namespace eng::ui {

// No terminating zero is written; callers must use the returned length.
size_t WriteNumber(char* out, long long value) {
  const auto result = std::to_chars(out, out + kMaxNumberChars, value);
  return static_cast<size_t>(result.ptr - out);
}

size_t WriteNumber(char* out, float value) {
  // NaN and infinities are spelled out here because the library would write them as "nan" and
  // "inf".
  if (std::isnan(value)) {
    std::memcpy(out, "NaN", 3);
    return 3;
  }
  if (std::isinf(value)) {
    if (value < 0.f) {
      std::memcpy(out, "-Infinity", 9);
      return 9;
    }
    std::memcpy(out, "Infinity", 8);
    return 8;
  }
  // -0 compares equal to 0, so this assignment drops its sign.
  if (value == 0.f) value = 0.f;  // -0 reads as 0
#if defined(__cpp_lib_to_chars)
  const auto result =
      std::to_chars(out, out + kMaxNumberChars, value, std::chars_format::general, 7);
  const size_t n = static_cast<size_t>(result.ptr - out);
#else
  // The browser build's standard library has no floating-point to_chars; "%.7g" is the same
  // format, and the game never changes the C locale.
  const int written = std::snprintf(out, kMaxNumberChars, "%.7g", static_cast<double>(value));
  const size_t n = written > 0 ? static_cast<size_t>(written) : 0;
#endif
  for (size_t i = 0; i < n; ++i) {
    if (out[i] == 'e') out[i] = 'E';
  }
  return n;
}

namespace {
void AppendArg(std::string& out, const TextArg& arg) {
  char buffer[kMaxNumberChars];
  const size_t n = arg.kind == TextArg::Kind::Integer ? WriteNumber(buffer, arg.integer)
                                                      : WriteNumber(buffer, arg.real);
  out.append(buffer, n);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

void AppendFormatted(std::string& out, std::string_view format, std::span<const TextArg> args) {
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    // Doubled braces are taken before placeholders, so "{{0}}" comes out as "{0}" and not as an
    // argument.
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out.push_back(c);
      i += 2;
      continue;
    }
    if (c == '{') {
      size_t j = i + 1;
      size_t index = 0;
      // The bound stops the index from overflowing on a long run of digits: "{12345}" stops at
      // 1234, finds no closing brace there and is copied as text.
      while (j < format.size() && IsDigit(format[j]) && index < 1000) {
        index = index * 10 + static_cast<size_t>(format[j] - '0');
        ++j;
      }
      if (j > i + 1 && j < format.size() && format[j] == '}' && index < args.size()) {
        AppendArg(out, args[index]);
        i = j + 1;
        continue;
      }
    }
    // A failed placeholder lands here too. Only its brace is copied and scanning resumes right
    // after it, so "{5}" with one argument stays "{5}".
    out.push_back(c);
    ++i;
  }
}

Text::Text() {
  // Labels are read, not touched: they must not swallow touches meant for what lies beneath.
  raycastTarget = false;
}

void Text::DescribeFields(Fields<Text>& f) {
  f.Add<&Text::text>("text")
      .Add<&Text::fontSize>("fontSize")
      .Add<&Text::alignment>("alignment")
      .Add<&Text::color_>("color")
      .Add<&Text::raycastTarget>("raycastTarget");
}

void Text::SetText(std::string_view value) {
  text.assign(value.data(), value.size());
}

void Text::SetText(int value) {
  // The cast picks the long long overload; without it this would call itself.
  SetText(static_cast<long long>(value));
}

void Text::SetText(long long value) {
  char buffer[kMaxNumberChars];
  text.assign(buffer, WriteNumber(buffer, value));
}

void Text::SetText(float value) {
  char buffer[kMaxNumberChars];
  text.assign(buffer, WriteNumber(buffer, value));
}

void Text::SetFormatted(std::string_view format, std::initializer_list<TextArg> args) {
  SetFormatted(format, std::span<const TextArg>(args.begin(), args.size()));
}

void Text::SetFormatted(std::string_view format, std::span<const TextArg> args) {
  // Compared as integers, because ordering pointers into unrelated buffers has no specified
  // result.
  const auto at = reinterpret_cast<std::uintptr_t>(format.data());
  const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
  // Any start inside the text counts, such as a view of its tail. Clearing the text first would
  // destroy the format before it is read.
  const bool aliases = at >= begin && at < begin + text.size();
  if (aliases) {
    // The format is this very text: build the result apart before replacing it.
    std::string result;
    AppendFormatted(result, format, args);
    text = std::move(result);
    return;
  }
  text.clear();
  AppendFormatted(text, format, args);
}

}  // namespace eng::ui
