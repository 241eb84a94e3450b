/*
 * Reads JSON text into nlohmann values by recursive descent, and checks, repairs and cuts UTF-8
 * text. `ReadJson` runs a `Reader`, where `Value` picks a method by the next byte and `Object` and
 * `Array` call back into `Value` for their contents. These methods share one cursor, `i_`, and one
 * error string; a false result passes straight up, so the message stays that of the first failure.
 * `SequenceLength` decides what is valid for both `IsValidUtf8` and `ValidUtf8`, while
 * `AppendUtf8` encodes code points for string escapes and for replacements.
 */
#include "engine/json_text.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "engine/decimal.h"

namespace eng {
namespace {

// Length of the valid UTF-8 sequence at `s[i]`, or 0 when the byte starts none.
size_t SequenceLength(std::string_view s, size_t i) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
  // tests below.
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    // A second byte below 0x90 would encode a value under U+10000, which fits in three bytes.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Must come before the reads of the following bytes: a sequence cut off by the end of the text
  // counts as invalid.
  if (i + n > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return n;
}

// Writes the bits of `cp` in groups of six behind a lead byte that tells the length: U+20AC
// becomes E2 82 AC. Surrogates are not checked here, so callers replace them first.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

// Recursive descent over the grammar of RFC 8259, building nlohmann values.
class Reader {
 public:
  // Keeps a view and a reference, so the text and the error string must outlive the reader.
  Reader(std::string_view text, std::string& error) : s_(text), error_(error) {}

  nlohmann::json Document() {
    nlohmann::json value;
    SkipSpace();
    // A failure deep inside drops everything built so far; the caller gets a discarded value, not
    // a partial one.
    if (!Value(value, 0)) return nlohmann::json(nlohmann::json::value_t::discarded);
    SkipSpace();
    if (i_ != s_.size()) {
      Fail("the text goes on after the value");
      return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return value;
  }

 private:
  bool Fail(const char* what) {
    error_ = std::string(what) + " at byte " + std::to_string(i_);
    return false;
  }
  bool AtEnd() const { return i_ >= s_.size(); }
  // The '\0' at the end matches no expected character, so callers need no end test of their own.
  // Empty text thus falls through `Value` to `Number` and fails with "a value was expected at byte
  // 0".
  char Peek() const { return AtEnd() ? '\0' : s_[i_]; }
  void SkipSpace() {
    while (!AtEnd() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) {
      ++i_;
    }
  }
  bool Word(std::string_view word) {
    // `substr` clips at the end of the text, so a cut-off word such as "tru" compares unequal
    // without reading past it.
    if (s_.substr(i_, word.size()) != word) return Fail("an unknown word");
    i_ += word.size();
    return true;
  }

  bool Value(nlohmann::json& out, int depth) {
    switch (Peek()) {
      case '{':
        return Object(out, depth + 1);
      case '[':
        return Array(out, depth + 1);
      case '"': {
        std::string text;
        if (!String(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        out = true;
        return Word("true");
      case 'f':
        out = false;
        return Word("false");
      case 'n':
        out = nullptr;
        return Word("null");
      default:
        return Number(out);
    }
  }

  bool Object(nlohmann::json& out, int depth) {
    // The outermost container has depth 1, so 256 levels are read and the 257th fails before
    // anything recurses further.
    if (depth > kMaxJsonDepth) return Fail("the text nests too deep");
    out = nlohmann::json::object();
    ++i_;  // '{'
    SkipSpace();
    if (Peek() == '}') {
      ++i_;
      return true;
    }
    for (;;) {
      SkipSpace();
      // Also reached after a comma, which is why a trailing one, as in {"a":1,}, is an error.
      if (Peek() != '"') return Fail("a member name was expected");
      std::string key;
      if (!String(key)) return false;
      SkipSpace();
      if (Peek() != ':') return Fail("a ':' was expected");
      ++i_;
      SkipSpace();
      nlohmann::json value;
      if (!Value(value, depth)) return false;
      out[key] = std::move(value);  // a repeated name: the last one counts
      SkipSpace();
      if (Peek() == ',') {
        ++i_;
        continue;
      }
      if (Peek() == '}') {
        ++i_;
        return true;
      }
      return Fail("a ',' or '}' was expected");
    }
  }

  bool Array(nlohmann::json& out, int depth) {
    if (depth > kMaxJsonDepth) return Fail("the text nests too deep");
    out = nlohmann::json::array();
    ++i_;  // '['
    SkipSpace();
    if (Peek() == ']') {
      ++i_;
      return true;
    }
    for (;;) {
      SkipSpace();
      nlohmann::json value;
      // After a trailing comma, as in [1,], this meets the ']' and fails, since no value starts
      // with it.
      if (!Value(value, depth)) return false;
      out.push_back(std::move(value));
      SkipSpace();
      if (Peek() == ',') {
        ++i_;
        continue;
      }
      if (Peek() == ']') {
        ++i_;
        return true;
      }
      return Fail("a ',' or ']' was expected");
    }
  }

  bool Hex4(uint32_t& out) {
    // Checked once for all four digits, so the loop can read without testing for the end.
    if (i_ + 4 > s_.size()) return Fail("a \\u escape is cut short");
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      // Each digit shifts the earlier ones up by four bits: 00e9 gives 0xE9.
      out <<= 4;
      if (c >= '0' && c <= '9') {
        out |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        out |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        out |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return Fail("a \\u escape has a bad digit");
      }
    }
    return true;
  }

  // Bytes that are not valid UTF-8 are kept as they are; an unpaired surrogate escape reads
  // as U+FFFD.
  bool String(std::string& out) {
    ++i_;  // '"'
    for (;;) {
      if (AtEnd()) return Fail("a string is not closed");
      const char c = s_[i_];
      if (c == '"') {
        ++i_;
        return true;
      }
      // Without the cast, UTF-8 bytes from 0x80 up could be negative and be refused as control
      // characters.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character in a string");
      if (c != '\\') {
        out += c;
        ++i_;
        continue;
      }
      ++i_;
      if (AtEnd()) return Fail("a string is not closed");
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
            const size_t mark = i_;
            i_ += 2;
            uint32_t low = 0;
            if (!Hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
              // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) +
              // 0x200 = 0x1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              i_ = mark;  // not a pair: the second escape stands on its own
              cp = kReplacement;
            }
          } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return Fail("an unknown escape in a string");
      }
    }
  }

  bool Digits() {
    const size_t from = i_;
    while (!AtEnd() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > from;
  }

  bool Number(nlohmann::json& out) {
    const size_t from = i_;
    const bool negative = Peek() == '-';
    if (negative) ++i_;
    // A leading zero stands alone: in "01" the number ends after the 0, and the caller then
    // rejects the 1 as unexpected.
    if (Peek() == '0') {
      ++i_;
    } else if (!Digits()) {
      return Fail("a value was expected");
    }
    bool integer = true;
    if (Peek() == '.') {
      ++i_;
      if (!Digits()) return Fail("a digit was expected after '.'");
      // A fraction or exponent makes the value a double even when it is whole, so 1.0 and 1e2 do
      // not become integers.
      integer = false;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++i_;
      if (Peek() == '+' || Peek() == '-') ++i_;
      if (!Digits()) return Fail("a digit was expected in the exponent");
      integer = false;
    }
    // The conversion functions need a terminating null, which a view into the text does not have.
    const std::string token(s_.substr(from, i_ - from));
    if (integer) {
      // The conversions set `errno` on overflow but do not clear it on success, so an old value
      // would look like an overflow.
      errno = 0;
      char* end = nullptr;
      if (negative) {
        const long long v = std::strtoll(token.c_str(), &end, 10);
        if (errno == 0) {
          out = static_cast<std::int64_t>(v);
          return true;
        }
      } else {
        // Values without a minus sign use the full unsigned range: 18446744073709551615 stays an
        // integer, while one more falls through to the double below.
        const unsigned long long v = std::strtoull(token.c_str(), &end, 10);
        if (errno == 0) {
          out = static_cast<std::uint64_t>(v);
          return true;
        }
      }
    }
    // Too long for 64 bits, or with a fraction or exponent: a double, infinite when it does
    // not fit one (1e400), which the caller sees as out of range.
    out = ReadDecimal(token.c_str(), nullptr);
    return true;
  }

  std::string_view s_;
  std::string& error_;
  size_t i_ = 0;
};

}  // namespace

nlohmann::json ReadJson(std::string_view text, std::string& error) {
  // Cleared first so that a reused string holds a message only if this read fails.
  error.clear();
  return Reader(text, error).Document();
}

nlohmann::json ParseJson(std::string_view text) {
  // The null argument is the unused parser callback.
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = SequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ValidUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  // A replacement takes three bytes where one stood, so the extra 16 bytes leave room for eight of
  // them before the string must grow.
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size();) {
    const size_t n = SequenceLength(text, i);
    if (n == 0) {
      AppendUtf8(out, kReplacement);
      // Moves on by one byte only, so a valid character right after a bad byte is kept. A cut-off
      // E2 82 gives two replacements.
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string_view Utf8Prefix(std::string_view text, size_t maxBytes) {
  // Besides saving work, this ensures that `text[maxBytes]` exists for the loop below.
  if (text.size() <= maxBytes) return text;
  // `end` is the first byte left out. With "aé" (61 C3 A9) and a limit of 2 it starts on A9, backs
  // up to C3, and the result is "a".
  size_t end = maxBytes;
  // Back up over continuation bytes to the start of the character the cut falls into.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace eng
