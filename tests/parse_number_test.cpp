// Text to number; values are checked against the compiler's correctly rounded
// decimal literals.
#include "parse_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "real48.h"
#include "x87.h"

namespace {

using console::Ext80;
using console::ParseNumber;
using console::RoundToReal48;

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
      {".5", true, 0.5L, 0},
      {"-.5", true, -0.5L, 0},
      {".", true, 0, 0},
      {"+7", true, 7, 0},
      {" 7", true, 7, 0},
      {"2e-1", true, 0.2L, 0},
      {"1E+3", true, 1000, 0},
      {"1E$A", true, 1e10L, 0},
      {"1e$a", true, 1e10L, 0},
      {"1E-$A", true, 1e-10L, 0},
      {"1E-39", true, 1e-39L, 0},
      {"1E39", true, 1e39L, 0},
      {"0.000001E6", true, 1, 0},
      {".E5", true, 0, 0},
      {"1E4932", true, 1e4932L, 0},
      {"1E-4998", true, 0, 0},
      {"12abc", true, 12, 3},
      {"1,5", true, 1, 2},
      {"1E5x", true, 1e5L, 1},
      {"1E$1Fg", true, 1e31L, 1},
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
    if (std::fabs(c.value) < 1e38L) {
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
  EXPECT_EQ(console::x87::RaisedFaults(), 0);
  volatile Ext80 zero = 0;
  volatile Ext80 divided = 1 / zero;
  (void)divided;
  EXPECT_FALSE(ParseNumber("1E4940").ok);
  EXPECT_TRUE(ParseNumber("5").ok);
  EXPECT_EQ(console::x87::RaisedFaults(), console::x87::kZeroDivide);
  volatile Ext80 huge = std::numeric_limits<Ext80>::max();
  volatile Ext80 overflowed = huge * huge;
  (void)overflowed;
  EXPECT_FALSE(ParseNumber("1E4940").ok);
  EXPECT_EQ(console::x87::RaisedFaults(), console::x87::kZeroDivide | console::x87::kOverflow);
  console::StartArithmetic();
}

TEST(ParseNumber, SixtyFourDigitsAccumulateInWorkingPrecision) {
  const std::string digits = "1234567890123456789012345678901234567890123456789012345678901234";
  const console::ParsedNumber parsed = ParseNumber(digits);
  ASSERT_TRUE(parsed.ok);
  EXPECT_NEAR(static_cast<double>(parsed.value / 1.234567890123456789e63L), 1.0, 1e-15);
  EXPECT_TRUE(RoundToReal48(parsed.value).overflow);
}

}  // namespace
