// A UI text: a string drawn in one font size and alignment, tinted by its colour. The
// renderer draws it; the game only sets what it says.
//
// Counters change their text often (coins, frame rate, progress), so every setter writes
// into the text's own string, whose storage is kept between calls: once the string has
// grown to its longest text, setting numbers and formats no longer touches the heap.
//
// Formats use numbered placeholders: "{0}" is replaced by the first argument, "{1}" by the
// second, and "{{" / "}}" write a single brace. A placeholder whose number has no argument
// and any other braces are written as they are.
//
// Numbers are written the same way on every machine, whatever its locale:
//   - integers as plain decimals ("-12", "1000");
//   - floats in the general format with a float's seven significant digits, trailing zeros
//     dropped: 50 -> "50", 12.5 -> "12.5", 30.000002 -> "30", 1e-7 -> "1E-07"; -0 reads "0",
//     and the non-numbers "NaN", "Infinity", "-Infinity". Seven digits are what a float
//     really holds, so the noise of arithmetic (0.3 × 100 is 30.000002 as a float) never
//     reaches the player.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/graphic.h"

namespace eng::ui {

// Where the text sits in its rectangle.
enum class TextAlignment {
  TopLeft = 0,
  Top = 1,
  TopRight = 2,
  Left = 3,
  Center = 4,
  Right = 5,
  BottomLeft = 6,
  Bottom = 7,
  BottomRight = 8,
};

// One argument of a format: an integer or a float.
struct TextArg {
  enum class Kind { Integer, Float };
  TextArg(int v) : kind(Kind::Integer), integer(v) {}
  TextArg(long long v) : kind(Kind::Integer), integer(v) {}
  TextArg(float v) : kind(Kind::Float), real(v) {}

  Kind kind;
  long long integer = 0;
  float real = 0.f;
};

// Longest number the writers below produce ("-9223372036854775808", "-1.234567E-38").
inline constexpr size_t kMaxNumberChars = 24;

// Writes `value` into `out` (at least kMaxNumberChars long); returns the length.
size_t WriteNumber(char* out, long long value);
size_t WriteNumber(char* out, float value);

// Appends `format` with its placeholders replaced (see above) to `out`.
void AppendFormatted(std::string& out, std::string_view format, std::span<const TextArg> args);

class Text : public Graphic {
  BR_COMPONENT(Text)

 public:
  Text();

  std::string text;                                 // designer: what it says
  float fontSize = 36.f;                            // designer: canvas units
  TextAlignment alignment = TextAlignment::Center;  // designer: 0..8, see TextAlignment
  static void DescribeFields(Fields<Text>& f);

  // Sets the text; these reuse the string's storage.
  void SetText(std::string_view value);
  void SetText(int value);
  void SetText(long long value);
  void SetText(float value);
  // `format` with its placeholders replaced by `args`.
  void SetFormatted(std::string_view format, std::initializer_list<TextArg> args);
  void SetFormatted(std::string_view format, std::span<const TextArg> args);
};

}  // namespace eng::ui
