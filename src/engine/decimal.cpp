// Exact decimal reading.
//
// The digits are read as an integer D and an exponent E (the value is D x 10^E). Short
// numbers with small exponents are exact in one double operation (D and 10^|E| are then both
// doubles, and IEEE rounds one operation correctly). Everything else starts from a double
// estimate, a few units in the last place off at worst, and moves one double at a time until
// the value lies between the halfway points to the two neighbours; each such test compares
// D x 10^E with a halfway point (2m + 1) x 2^q exactly, as integers.
#include "engine/decimal.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace eng {

namespace {

// A halfway point between two doubles has at most 767 significant digits, so digits past
// these matter only as "something non-zero follows", which one more digit 1 stands for.
constexpr int kMaxDigits = 780;

// An unsigned integer in 32-bit words, least significant first. The largest operand of a
// comparison is under 2700 bits: 781 digits, or a halfway point times 5^1105 (the smallest
// exponent that still reaches a subnormal with 781 digits), brought to the other's scale.
struct Big {
  static constexpr int kWords = 96;
  uint32_t w[kWords] = {};
  int n = 0;

  void Set(uint64_t v) {
    n = 0;
    for (; v; v >>= 32) w[n++] = static_cast<uint32_t>(v);
  }
  // The bounds above keep every result inside; the check only keeps memory safe.
  void Push(uint32_t word) {
    if (n < kWords) w[n++] = word;
  }
  void MulAdd(uint32_t factor, uint32_t add) {
    uint64_t carry = add;
    for (int i = 0; i < n; ++i) {
      const uint64_t t = uint64_t{w[i]} * factor + carry;
      w[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) Push(static_cast<uint32_t>(carry));
  }
  void MulPow5(int64_t e) {
    constexpr uint32_t k5pow13 = 1220703125;
    for (; e >= 13; e -= 13) MulAdd(k5pow13, 0);
    uint32_t rest = 1;
    for (; e > 0; --e) rest *= 5;
    if (rest > 1) MulAdd(rest, 0);
  }
  void ShiftLeft(int64_t bits) {
    if (n == 0 || bits <= 0) return;
    const int shift = static_cast<int>(bits % 32);
    if (shift) {
      uint32_t carry = 0;
      for (int i = 0; i < n; ++i) {
        const uint32_t v = w[i];
        w[i] = (v << shift) | carry;
        carry = v >> (32 - shift);
      }
      if (carry) Push(carry);
    }
    const int words = static_cast<int>(bits / 32);
    if (words == 0) return;
    const int kept = n + words <= kWords ? n : kWords - words;
    if (kept <= 0) return;
    std::memmove(w + words, w, sizeof(uint32_t) * static_cast<size_t>(kept));
    std::memset(w, 0, sizeof(uint32_t) * static_cast<size_t>(words));
    n = kept + words;
  }
};

int Compare(const Big& a, const Big& b) {
  if (a.n != b.n) return a.n < b.n ? -1 : 1;
  for (int i = a.n - 1; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}

// D x 10^E, exactly, for comparisons with k x 2^p: D x 5^E at the scale 2^E when E >= 0;
// for E < 0 the other side takes the factor 5^-E instead.
struct Exact {
  Big scaled;
  int64_t exp10 = 0;

  // -1, 0 or 1 as the value is below, at or above k x 2^p.
  int CompareWith(uint64_t k, int64_t p) const {
    Big a = scaled;
    Big b;
    b.Set(k);
    int64_t aExp = 0;
    if (exp10 >= 0) {
      aExp = exp10;
    } else {
      b.MulPow5(-exp10);
      p -= exp10;
    }
    if (aExp > p) {
      a.ShiftLeft(aExp - p);
    } else {
      b.ShiftLeft(p - aExp);
    }
    return Compare(a, b);
  }
};

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// (The browser's C++ library has no std::bit_cast.)
uint64_t ToBits(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}
double FromBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// `word` (lower case) at `p`, in any case.
bool Matches(const char* p, const char* word) {
  for (; *word; ++p, ++word) {
    if ((*p | 0x20) != *word) return false;
  }
  return true;
}

// The double nearest to digits[0..count) x 10^exp10 (count > 0, no leading zero).
double Nearest(const char* digits, int count, int64_t exp10) {
  // Past these the value is certainly beyond the largest double, or below half the
  // smallest subnormal (about 2.5e-324).
  if (count + exp10 > 309) return std::numeric_limits<double>::infinity();
  if (count + exp10 <= -324) return 0.0;

  const int head = count < 19 ? count : 19;
  uint64_t leading = 0;
  for (int i = 0; i < head; ++i) leading = leading * 10 + static_cast<uint64_t>(digits[i] - '0');
  if (count == head && leading <= (uint64_t{1} << 53) && exp10 >= -22 && exp10 <= 22) {
    const double d = static_cast<double>(leading);
    return exp10 < 0 ? d / kPow10[-exp10] : d * kPow10[exp10];
  }

  // The estimate: the leading digits scaled, the remainder power first so that an overflow or
  // underflow can only happen in the last steps.
  double x = static_cast<double>(leading);
  int64_t e = exp10 + (count - head);
  if (e >= 0) {
    x *= kPow10[e % 22];
    for (e -= e % 22; e > 0; e -= 22) x *= kPow10[22];
  } else {
    x /= kPow10[-e % 22];
    for (e += -e % 22; e < 0; e += 22) x /= kPow10[22];
  }
  if (x > std::numeric_limits<double>::max()) x = std::numeric_limits<double>::max();

  Exact value;
  value.exp10 = exp10;
  int i = 0;
  for (; i + 9 <= count; i += 9) {
    uint32_t chunk = 0;
    for (int j = i; j < i + 9; ++j) chunk = chunk * 10 + static_cast<uint32_t>(digits[j] - '0');
    value.scaled.MulAdd(1000000000, chunk);
  }
  if (i < count) {
    uint32_t chunk = 0, scale = 1;
    for (; i < count; ++i, scale *= 10) chunk = chunk * 10 + static_cast<uint32_t>(digits[i] - '0');
    value.scaled.MulAdd(scale, chunk);
  }
  if (exp10 > 0) value.scaled.MulPow5(exp10);

  constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1;
  constexpr uint64_t kInfinity = 0x7ff0000000000000;
  for (;;) {
    const uint64_t bits = ToBits(x);
    const int64_t biased = static_cast<int64_t>(bits >> 52);
    const uint64_t m = biased ? (bits & kFraction) | (uint64_t{1} << 52) : bits;
    const int64_t q = biased ? biased - 1075 : -1074;  // x = m x 2^q
    // At or past the halfway point to the next double up (ties go to the even one).
    int c = value.CompareWith(2 * m + 1, q - 1);
    if (c > 0 || (c == 0 && (m & 1))) {
      if (bits + 1 == kInfinity) return std::numeric_limits<double>::infinity();
      x = FromBits(bits + 1);
      continue;
    }
    if (m == 0) return x;
    // The next double down is half as far below a power of two (not at the subnormals).
    const bool powerOfTwo = (bits & kFraction) == 0 && biased > 1;
    c = powerOfTwo ? value.CompareWith(4 * m - 1, q - 2) : value.CompareWith(2 * m - 1, q - 1);
    if (c < 0 || (c == 0 && (m & 1))) {
      x = FromBits(bits - 1);
      continue;
    }
    return x;
  }
}

}  // namespace

double ReadDecimal(const char* text, char** end) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const auto done = [&](const char* at, double magnitude) {
    if (end) *end = const_cast<char*>(at);
    return negative ? -magnitude : magnitude;
  };

  if (Matches(p, "inf")) {
    return done(p + (Matches(p, "infinity") ? 8 : 3), std::numeric_limits<double>::infinity());
  }
  if (Matches(p, "nan")) {
    p += 3;
    if (*p == '(') {
      const char* q = p + 1;
      while (IsDigit(*q) || *q == '_' || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z')) ++q;
      if (*q == ')') p = q + 1;
    }
    return done(p, std::numeric_limits<double>::quiet_NaN());
  }

  char digits[kMaxDigits + 1];
  int count = 0;
  int64_t exp10 = 0;
  bool any = false;      // a digit was seen
  bool dropped = false;  // a non-zero digit past the kept ones
  for (; IsDigit(*p); ++p) {
    any = true;
    if (count == 0 && *p == '0') continue;
    if (count < kMaxDigits) {
      digits[count++] = *p;
    } else {
      ++exp10;
      dropped |= *p != '0';
    }
  }
  if (*p == '.' && (any || IsDigit(p[1]))) {
    for (++p; IsDigit(*p); ++p) {
      any = true;
      if (count == 0 && *p == '0') {
        --exp10;
      } else if (count < kMaxDigits) {
        digits[count++] = *p;
        --exp10;
      } else {
        dropped |= *p != '0';
      }
    }
  }
  if (!any) {
    if (end) *end = const_cast<char*>(text);
    return 0.0;
  }
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    const bool down = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    if (IsDigit(*q)) {
      int64_t e = 0;
      for (; IsDigit(*q); ++q) {
        if (e < 1000000000) e = e * 10 + (*q - '0');  // far past any double either way
      }
      exp10 += down ? -e : e;
      p = q;
    }
  }

  if (dropped) {
    digits[count++] = '1';
    --exp10;
  } else {
    for (; count > 0 && digits[count - 1] == '0'; --count) ++exp10;
  }
  return done(p, count ? Nearest(digits, count, exp10) : 0.0);
}

}  // namespace eng

#ifdef __EMSCRIPTEN__
// The C library's own strtod would bring its long-double arithmetic into the page: the
// browser build links every call of strtod to this one (CMakeLists.txt, --wrap). Errors are
// not reported through errno: no caller in the game reads it.
extern "C" double __wrap_strtod(const char* text, char** end) {
  return eng::ReadDecimal(text, end);
}
#endif
