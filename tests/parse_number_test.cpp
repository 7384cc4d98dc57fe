// Text to number; values are checked against the compiler's correctly rounded
// decimal literals.
#include <console/parse_number.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ext80/arithmetic.h"
#include "ext80/x87.h"
#include "ext80_mpfr.h"
#include <console/math_functions.h>
#include <console/real48.h>
#include "ext80/working_arithmetic.h"

using model::operator""_ext80;

namespace {

using console::Ext80;
using console::ParseNumber;
using console::RoundToReal48;

// One text and what reading it should give. left counts the characters after the number, 3 for
// "12abc"; value and left are not looked at when ok is false.
struct ParseCase {
  const char* text;
  bool ok;
  Ext80 value;
  std::size_t left;
};

TEST(ParseNumber, Syntax) {
  // A $ makes the exponent hexadecimal, so $1F is 31 and $1387 is 4999. The rows around 4998 tell
  // two failures apart: 4999 is refused in either sign, while 1E4998 fails by its size and 1E-4998
  // is a valid zero.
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
    // The literals are rounded once and the parser in several steps, so smaller values are
    // compared after rounding to Real48, which hides differences in the last Ext80 bits. Real48
    // ends near 1.7e38; above the limit the Ext80 values must match exactly.
    if (console::AbsoluteValue(c.value) < 1e38_ext80) {
      EXPECT_EQ(RoundToReal48(parsed.value).value, RoundToReal48(c.value).value);
    } else {
      EXPECT_EQ(parsed.value, c.value);
    }
  }
}

// A number that overflows on its way leaves no fault behind, and one raised
// before the conversion is still there after it.
TEST(ParseNumber, LeavesTheFaultFlagsAsTheyWere) {
  console::StartArithmetic();
  EXPECT_FALSE(ParseNumber("1E4940").ok);
  EXPECT_EQ(console::arithmetic::RaisedFaults(), 0);
  const Ext80 zero = model::Opaque(0);
  // The division raises a fault that must outlive both a failing and a successful conversion.
  model::Opaque(1 / zero);
  EXPECT_FALSE(ParseNumber("1E4940").ok);
  EXPECT_TRUE(ParseNumber("5").ok);
  EXPECT_EQ(console::arithmetic::RaisedFaults(), console::kFlagZeroDivide);
  const Ext80 huge = model::Opaque(model::kLargestExt80);
  // Adds a second fault to the first; both must still be there after another failed conversion.
  model::Opaque(huge * huge);
  EXPECT_FALSE(ParseNumber("1E4940").ok);
  EXPECT_EQ(console::arithmetic::RaisedFaults(), console::kFlagZeroDivide | console::kFlagOverflow);
  // Starts afresh so that the faults raised on purpose do not reach later tests.
  console::StartArithmetic();
}

// The digits pass 2^64 at about the twentieth, so later steps round. The tolerance of 1e-15 is a
// few units of a double, in which the quotient is compared.
TEST(ParseNumber, SixtyFourDigitsAccumulateInWorkingPrecision) {
  const std::string digits = "1234567890123456789012345678901234567890123456789012345678901234";
  const console::ParsedNumber parsed = ParseNumber(digits);
  ASSERT_TRUE(parsed.ok);
  EXPECT_NEAR(static_cast<double>(parsed.value / 1.234567890123456789e63_ext80), 1.0, 1e-15);
  // About 1.2e63 is an ordinary Ext80 value but far beyond Real48, so the parser accepts it and
  // only the narrower format overflows.
  EXPECT_TRUE(RoundToReal48(parsed.value).overflow);
}

}  // namespace
