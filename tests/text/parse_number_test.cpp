// Text to number; values are checked against the compiler's correctly rounded
// decimal literals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <console/math_functions.h>
#include <console/parse_number.h>
#include <console/real48.h>

#include "ext80/arithmetic.h"
#include "ext80/working_arithmetic.h"
#include "ext80/x87.h"
#include "ext80_mpfr.h"

using model::operator""_ext80;

namespace {

using console::Ext80;
using console::ParseNumber;
using console::RoundToReal48;

// For a refused text only ok is compared in the Syntax test, so value and left are mere
// placeholders in those rows.
struct ParseCase {
  const char* text;
  bool ok;
  Ext80 value;
  std::size_t left;
};

TEST(ParseNumber, Syntax) {
  const ParseCase cases[] = {
      {"2", true, 2, 0},
      {"1.", true, 1, 0},
      {".5", true, 0.5_ext80, 0},
      {"-.5", true, -0.5_ext80, 0},
      {".", true, 0, 0},
      {"+7", true, 7, 0},
      {" 7", true, 7, 0},
      {"2e-1", true, 0.2_ext80, 0},
      {"1E+3", true, 1000, 0},
      {"1E$A", true, 1e10_ext80, 0},
      {"1e$a", true, 1e10_ext80, 0},
      {"1E-$A", true, 1e-10_ext80, 0},
      {"1E-39", true, 1e-39_ext80, 0},
      {"1E39", true, 1e39_ext80, 0},
      {"0.000001E6", true, 1, 0},
      {".E5", true, 0, 0},
      {"1E4932", true, 1e4932_ext80, 0},
      {"1E-4998", true, 0, 0},
      {"12abc", true, 12, 3},
      {"1,5", true, 1, 2},
      {"1E5x", true, 1e5_ext80, 1},
      {"1E$1Fg", true, 1e31_ext80, 1},
      {"", false, 0, 0},
      {"+", false, 0, 0},
      {"-", false, 0, 0},
      {"abc", false, 0, 0},
      {"E5", false, 0, 0},
      {"1E", false, 0, 0},
      {"1E+", false, 0, 0},
      {"1E$", false, 0, 0},
      {"1E$G", false, 0, 0},
      {"1E5000", false, 0, 0},
      {"1E4999", false, 0, 0},
      {"1E-4999", false, 0, 0},
      {"1E$1387", false, 0, 0},  // 4999
      {"1E4998", false, 0, 0},   // too large for Ext80
      {"1E4933", false, 0, 0},
      {"1E99999999999999999999999999", false, 0, 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    const console::ParsedNumber parsed = ParseNumber(c.text);
    EXPECT_EQ(parsed.ok, c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parsed.charactersLeft, c.left);
    // Smaller values are compared after rounding to Real48, which hides an error in the last bits
    // of Ext80. From 1e38 on Real48 nears its largest value, about 1.7e38, so 1E39 and 1E4932 must
    // match their literals exactly.
    if (console::AbsoluteValue(c.value) < 1e38_ext80) {
      EXPECT_EQ(RoundToReal48(parsed.value).value, RoundToReal48(c.value).value);
    } else {
      EXPECT_EQ(parsed.value, c.value);
    }
  }
}

// Every byte at the start, inside the digits and where the exponent begins,
// NUL and the bytes of UTF-8 beyond ASCII included: only the ASCII digits,
// signs, point, E, e and $ take part; any other byte ends the number where it
// stands, or refuses a text that has none yet.
TEST(ParseNumber, EveryByteEndsTheNumberOrTakesItsPart) {
  // A plain range comparison also works for bytes from 128 up, which are negative where char is
  // signed; std::isdigit is undefined for those.
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (int code = 0; code < 256; ++code) {
    const char b = static_cast<char>(code);
    SCOPED_TRACE(code);
    const bool digit = isDigit(b);

    // Built from a count and a character, the string keeps a NUL as its first byte; built from a C
    // string it would end there.
    const console::ParsedNumber first = ParseNumber(std::string(1, b) + "5");
    const bool startsNumber = digit || b == '+' || b == '-' || b == ' ' || b == '.';
    EXPECT_EQ(first.ok, startsNumber);
    // A refusal gives back the whole text, here both characters, even if digits follow the bad
    // byte.
    EXPECT_EQ(first.charactersLeft, startsNumber ? 0u : 2u);
    const Ext80 firstValue = digit                  ? Ext80((code - '0') * 10 + 5)
                             : b == '-'             ? Ext80(-5)
                             : b == '.'             ? 0.5_ext80
                             : b == '+' || b == ' ' ? Ext80(5)
                                                    : Ext80(0);
    EXPECT_EQ(first.value, firstValue);

    const console::ParsedNumber inside = ParseNumber(std::string("12") + b + "5");
    EXPECT_TRUE(inside.ok);
    const bool continues = digit || b == '.' || b == 'E' || b == 'e';
    EXPECT_EQ(inside.charactersLeft, continues ? 0u : 2u);
    // The digit 3 gives "1235", which is 1205 + 30; E gives "12E5", which is 1200000. Any byte
    // that doesn't continue the number leaves 12, with itself and the 5 unread.
    const Ext80 insideValue = digit                  ? Ext80(1205 + (code - '0') * 10)
                              : b == '.'             ? 12.5_ext80
                              : b == 'E' || b == 'e' ? Ext80(1200000)
                                                     : Ext80(12);
    EXPECT_EQ(inside.value, insideValue);

    // An exponent's digits: 10^(10d + 5), checked elsewhere.
    const console::ParsedNumber exponent = ParseNumber(std::string("1E") + b + "5");
    const bool startsExponent = digit || b == '+' || b == '-' || b == '$';
    // Once the E is there, an exponent that fails refuses the whole text: "1Ex5" gives back all 4
    // characters and doesn't stop after the 1.
    EXPECT_EQ(exponent.ok, startsExponent);
    EXPECT_EQ(exponent.charactersLeft, startsExponent ? 0u : 4u);
    const Ext80 exponentValue = digit                  ? exponent.value
                                : b == '-'             ? 1e-5_ext80
                                : b == '+' || b == '$' ? Ext80(100000)
                                                       : Ext80(0);
    EXPECT_EQ(exponent.value, exponentValue);
  }
}

TEST(ParseNumber, BytesPastAsciiAndNulAreNoDigits) {
  const struct {
    // A std::string with an explicit length carries the NUL rows whole. The literals are split
    // because an escape would otherwise take in the digits after it: "\034" is one character, and
    // "\xA05" one escape too large for a char.
    std::string text;
    bool ok;
    int value;
    std::size_t left;
  } cases[] = {
      {std::string("12\0"
                   "34",
                   5),
       true, 12, 3},  // a NUL ends the number
      {std::string("\0"
                   "1",
                   2),
       false, 0, 2},
      {"1\xEF\xBC\x91", true, 1, 3},  // a fullwidth digit one
      {"\xD9\xA3", false, 0, 2},      // an Arabic-Indic digit three
      {"7\xC2\xA0"
       "5",
       true, 7, 3},  // a no-break space
      {"\xC2\xA0"
       "5",
       false, 0, 3},
      {"1\xE2\x80\xA4"
       "5",
       true, 1, 4},  // a one dot leader
      {"1e\xE2\x88\x92"
       "5",
       false, 0, 6},  // a minus sign
      {"\xFF\xFE"
       "1",
       false, 0, 3},
  };
  for (const auto& c : cases) {
    const console::ParsedNumber parsed = ParseNumber(c.text);
    EXPECT_EQ(parsed.ok, c.ok) << c.text;
    // The count is in bytes, not in characters as shown on screen: the fullwidth digit after the 1
    // leaves 3.
    EXPECT_EQ(parsed.charactersLeft, c.left) << c.text;
    EXPECT_EQ(parsed.value, c.value) << c.text;
  }
}

// A number that overflows on its way leaves no fault behind, and one raised
// before the conversion is still there after it.
TEST(ParseNumber, LeavesTheFaultFlagsAsTheyWere) {
  console::StartArithmetic();
  // The exponent is below 4999, so the syntax accepts it; the refusal comes from the value, which
  // is past the largest Ext80, about 1.19e4932.
  EXPECT_FALSE(ParseNumber("1E4940").ok);
  EXPECT_EQ(console::arithmetic::RaisedFaults(), 0);
  const Ext80 zero = model::Opaque(0);
  model::Opaque(1 / zero);
  EXPECT_FALSE(ParseNumber("1E4940").ok);
  EXPECT_TRUE(ParseNumber("5").ok);
  // The division's fault must survive both a refused and an accepted number, and the overflow of
  // 1E4940 must not join it.
  EXPECT_EQ(console::arithmetic::RaisedFaults(), console::kFlagZeroDivide);
  const Ext80 huge = model::Opaque(model::kLargestExt80);
  model::Opaque(huge * huge);
  // Now an overflow was raised beforehand. A parser that simply cleared that flag after its own
  // overflow would pass the checks above but fail here; the earlier state has to be restored.
  EXPECT_FALSE(ParseNumber("1E4940").ok);
  EXPECT_EQ(console::arithmetic::RaisedFaults(), console::kFlagZeroDivide | console::kFlagOverflow);
  // Drops the faults raised on purpose, so that they don't reach a test that runs later in the
  // same process.
  console::StartArithmetic();
}

TEST(ParseNumber, SixtyFourDigitsAccumulateInWorkingPrecision) {
  // These digits need over 200 bits, far more than the 64 of an Ext80 significand, so rounding
  // sets in while they are gathered.
  const std::string digits = "1234567890123456789012345678901234567890123456789012345678901234";
  const console::ParsedNumber parsed = ParseNumber(digits);
  ASSERT_TRUE(parsed.ok);
  // The quotient makes this a relative comparison. The literal's 19 digits differ from the full
  // number by about 1 part in 10^20, far below the tolerance.
  EXPECT_NEAR(static_cast<double>(parsed.value / 1.234567890123456789e63_ext80), 1.0, 1e-15);
  // Reading succeeds although 1.2e63 is too large for Real48; that limit shows only when the value
  // is rounded for storing.
  EXPECT_TRUE(RoundToReal48(parsed.value).overflow);
}

}  // namespace
