// Exact decimal reading (engine/decimal.h), held against the desktop C library's strtod,
// which rounds correctly, bit for bit.
#include "engine/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/json_text.h"

namespace {

uint64_t Bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Any finite double, every bit pattern alike.
double RandomFiniteDouble(std::mt19937_64& random) {
  double d;
  do {
    const uint64_t bits = random();
    std::memcpy(&d, &bits, sizeof d);
  } while (!std::isfinite(d));
  return d;
}

// Reads `text` both ways and expects the same double (NaNs only as NaNs of the same sign)
// and the same end.
void ExpectSameAsCLibrary(const std::string& text) {
  SCOPED_TRACE(text.size() > 80 ? text.substr(0, 40) + "..." + text.substr(text.size() - 40)
                                : text);
  char* ourEnd = nullptr;
  char* theirEnd = nullptr;
  const double ours = eng::ReadDecimal(text.c_str(), &ourEnd);
  const double theirs = std::strtod(text.c_str(), &theirEnd);
  if (std::isnan(theirs)) {
    EXPECT_TRUE(std::isnan(ours));
    EXPECT_EQ(std::signbit(ours), std::signbit(theirs));
  } else {
    EXPECT_EQ(Bits(ours), Bits(theirs)) << ours << " vs " << theirs;
  }
  EXPECT_EQ(ourEnd - text.c_str(), theirEnd - text.c_str());
}

std::string Repeat(char c, int n) {
  return std::string(static_cast<size_t>(n), c);
}

TEST(ReadDecimal, HardCasesRoundAsTheCLibraryDoes) {
  // 2^-1075, halfway between zero and the smallest subnormal, written out in full.
  const std::string halfMinSubnormal =
      "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264"
      "991818081799618989828234772285886546332835517796989819938739800539093906315035659515570"
      "226392290858392449105184435931802849936536152500319370457678249219365623669863658480757"
      "001585769269903706311928279558551332927834338409351978015531246597263579574622766465272"
      "827220056374006485499977096599470454020828166226237857393450736339007967761930577506740"
      "176324673600968951340535537458516661134223766678604162159680461914467291840300530057530"
      "849048765391711386591646239524912623653881879636239373280423891018672348497668235089863"
      "388587925628302755995657524455507255189313690836254779186948667994968324049705821028513"
      "185451396213837722826145437693412532098591327667236328125e-324";
  const std::string cases[] = {
      // Plain values, signs, zeros.
      "0",
      "-0",
      "+0.0",
      "1",
      "-1",
      "0.1",
      "0.5",
      "123.456",
      "1e23",
      "5e-324",
      "1.5e-323",
      "0.30000000000000004",
      "100000000000000000000000",
      "000000000000000000012.5",
      // Both sides of the largest double and of overflow.
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "1.7976931348623159e308",
      "179769313486231580793728971405301e276",
      "1e309",
      "-1e400",
      "1e2147483648",
      "1e-99999999999999999999",
      // The largest subnormal, the smallest normal, and the old slow cases near them.
      "2.225073858507201e-308",
      "2.2250738585072011e-308",
      "2.2250738585072012e-308",
      "2.2250738585072014e-308",
      "4.9406564584124654e-324",
      "2.4703282292062327e-324",
      "2.4703282292062328e-324",
      "1e-324",
      "3e-324",
      // Halfway cases: ties to even, and a digit far out that breaks the tie.
      "9007199254740993",
      "9007199254740995",
      "9007199254740993.000000000000000000000001",
      "9007199254740992.999999999999999999999999",
      "4503599627370496.5",
      "4503599627370497.5",
      // Many digits: more than are kept, and zeros that must not count.
      "1" + Repeat('0', 900),
      "0." + Repeat('0', 400) + "1" + Repeat('7', 700),
      "8." + Repeat('9', 1000) + "e-310",
      "1." + Repeat('0', 790) + "1",
      halfMinSubnormal,
      halfMinSubnormal.substr(0, 760) + "1e-324",
      // Where the number ends, and text that holds none.
      "  \t\n12.5xyz",
      "5.",
      ".5",
      "1.e2",
      "1e",
      "1e+",
      "1e-x",
      "1.5E+3,",
      "-.e1",
      ".",
      "-",
      "",
      "e5",
      "+-1",
      "inf",
      "-Infinity",
      "INFINITE",
      "nan",
      "-NaN",
      "nan(123)x",
  };
  for (const std::string& text : cases) ExpectSameAsCLibrary(text);

  // Hexadecimal forms are not read: the number is the leading zero.
  const char* hex = "0x1p4";
  char* end = nullptr;
  EXPECT_EQ(Bits(eng::ReadDecimal(hex, &end)), Bits(0.0));
  EXPECT_EQ(end, hex + 1);
}

TEST(ReadDecimal, RandomDoublesAndDigitsMatchTheCLibrary) {
  std::mt19937_64 random(20261226);
  char text[64];
  for (int i = 0; i < 100000; ++i) {
    // Any finite double, as the game writes it (shortest form) and with 17 digits: both
    // read back to the very same double.
    const double d = RandomFiniteDouble(random);
    const auto shortest = std::to_chars(text, text + sizeof text - 1, d);
    *shortest.ptr = '\0';
    ASSERT_EQ(Bits(eng::ReadDecimal(text, nullptr)), Bits(d)) << text;
    std::snprintf(text, sizeof text, "%.17g", d);
    ASSERT_EQ(Bits(eng::ReadDecimal(text, nullptr)), Bits(d)) << text;
    // Random digits with random exponents, most of them between two doubles.
    std::string digits = std::to_string(random() % 10);
    for (int n = static_cast<int>(random() % 40); n > 0; --n) digits += char('0' + random() % 10);
    digits += "e" + std::to_string(static_cast<int>(random() % 680) - 350);
    char* ourEnd = nullptr;
    ASSERT_EQ(Bits(eng::ReadDecimal(digits.c_str(), &ourEnd)),
              Bits(std::strtod(digits.c_str(), nullptr)))
        << digits;
    ASSERT_EQ(*ourEnd, '\0');
  }
}

TEST(ReadDecimal, SavedJsonKeepsEveryDoubleExactly) {
  // The game's JSON reader goes through it: what the JSON library writes comes back exact,
  // and a number too large for a double still reads as an infinity.
  nlohmann::json doc = nlohmann::json::array();
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) doc.push_back(RandomFiniteDouble(random));
  doc.push_back(std::numeric_limits<double>::denorm_min());
  doc.push_back(std::numeric_limits<double>::max());
  doc.push_back(0.1);
  std::string error;
  const nlohmann::json read = eng::ReadJson(doc.dump(), error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(read.size(), doc.size());
  for (size_t i = 0; i < doc.size(); ++i) {
    ASSERT_EQ(Bits(read[i].get<double>()), Bits(doc[i].get<double>())) << doc[i].dump();
  }
  const nlohmann::json big = eng::ReadJson("[1e400, -2.5e-400]", error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(big[0].get<double>(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Bits(big[1].get<double>()), Bits(-0.0));
}

}  // namespace
