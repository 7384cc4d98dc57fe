// The fixed-point text on values whose text is known, and the exactness of
// the decimal exponent it starts from, against MPFR.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <limits>
#include <string>

#include <console/format_fixed.h>
#include <console/real48.h>

#include "ext80/arithmetic.h"
#include "ext80/working_arithmetic.h"
#include "ext80/x87.h"
#include "ext80_mpfr.h"
#include "text/decimal.h"

using model::operator""_ext80;
using model::ScaleByPowerOfTwo;

namespace {

using console::Ext80;
using console::FormatFixed;

std::string Fixed(Ext80 value, int decimals) {
  return std::string(FormatFixed(value, static_cast<std::int16_t>(decimals)).View());
}

// Half away from zero on the decimal digits, the sign that of the value.
TEST(FormatFixed, ThreeDecimalsRoundHalfAwayFromZeroWithTheSignOfTheValue) {
  const struct {
    Ext80 value;
    const char* text;
  } cases[] = {
      {0.4736842105_ext80, "0.474"},
      {12, "12.000"},
      {-12, "-12.000"},
      {9.9996_ext80, "10.000"},
      {0, "0.000"},
      {-1, "-1.000"},
      {-0.0001_ext80, "-0.000"},
      {0.3125_ext80, "0.313"},
      {-0.3125_ext80, "-0.313"},
      {0.0006_ext80, "0.001"},
      {0.0004_ext80, "0.000"},
      {0.9996_ext80, "1.000"},
      {0.0005_ext80, "0.001"},
      {0.00049_ext80, "0.000"},
      {0.00005_ext80, "0.000"},
      {999.9995_ext80, "1000.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fixed(c.value, 3), c.text) << static_cast<double>(c.value);
  }
}

TEST(FormatFixed, DecimalCountsAtTheLimits) {
  EXPECT_EQ(Fixed(2.5_ext80, 0), "3");
  EXPECT_EQ(Fixed(-2.5_ext80, 0), "-3");
  EXPECT_EQ(Fixed(0.4_ext80, 0), "0");
  EXPECT_EQ(Fixed(0.5_ext80, 0), "1");
  EXPECT_EQ(Fixed(0.25_ext80, 30), "0.250000000000000000");  // at most 18 decimals
  EXPECT_EQ(Fixed(1.0_ext80 / 3, 18), "0.333333333333333333");
  EXPECT_EQ(Fixed(123456789012345678.0_ext80, 2), "123456789012345678.00");
  EXPECT_EQ(Fixed(1234567890123456789.0_ext80, 1),
            "1234567890123456790.0");  // 18 digits, then zeros
}

// The 18 significant digits are rounded ties to even first, and only then
// to the decimals, half away from zero: where the value lies just beside a
// tie of either rounding, the text differs from rounding it once.
TEST(FormatFixed, RoundsTwiceFirstTo18DigitsThenToTheDecimals) {
  const struct {
    Ext80 value;
    int decimals;
    const char* text;
  } cases[] = {
      // 123456789012345678.5 × 10 ties to even at 18 digits: 8, not 9.
      {1234567890123456785.0_ext80, 0, "1234567890123456780"},
      {1234567890123456775.0_ext80, 0, "1234567890123456780"},
      // Just below 0.3125, 18 digits give 0.312500000000000000: then away from zero.
      {0.3125_ext80 - ScaleByPowerOfTwo(1, -65), 3, "0.313"},
      {-(0.3125_ext80 - ScaleByPowerOfTwo(1, -65)), 3, "-0.313"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fixed(c.value, c.decimals), c.text) << static_cast<double>(c.value);
  }
}

// The conversion raises no fault of its own, even at both ends of the range,
// and one raised before it is still there after it.
TEST(FormatFixed, LeavesTheFaultFlagsAsTheyWere) {
  console::StartArithmetic();
  console::FormatFixed(Ext80::FromBits(model::kSmallestSubnormalBits), 18);
  console::FormatFixed(model::kLargestExt80, 3);
  console::FormatFixed(model::kLargestExt80, -1);
  EXPECT_EQ(console::arithmetic::RaisedFaults(), 0);
  const Ext80 zero = model::Opaque(0);
  model::Opaque(1 / zero);
  console::FormatFixed(model::kLargestExt80, 3);
  EXPECT_EQ(console::arithmetic::RaisedFaults(), console::kFlagZeroDivide);
  console::StartArithmetic();
}

// The Ext80 values on either side of 10^36, which is not one of them.
Ext80 TenToThe36(mpfr_rnd_t direction) {
  mpfr_t power;
  mpfr_init2(power, 200);
  mpfr_set_str(power, "1e36", 10, MPFR_RNDN);  // exact in 200 bits
  const Ext80 value = model::Ext80FromMpfr(power, direction);
  mpfr_clear(power);
  return value;
}

TEST(FormatFixed, ScientificFormFromTenToTheThirtySix) {
  EXPECT_EQ(Fixed(TenToThe36(MPFR_RNDU), 3), " 1.00000000000000000E+0036");
  EXPECT_EQ(Fixed(-TenToThe36(MPFR_RNDU), 0), "-1.00000000000000000E+0036");
  // Just below, the 18 digits round up to 10^18 but the form stays fixed.
  EXPECT_EQ(Fixed(TenToThe36(MPFR_RNDD), 3), "1000000000000000000000000000000000000.000");
  EXPECT_EQ(Fixed(-ScaleByPowerOfTwo(1, 127), 3), "-1.70141183460469232E+0038");
  // The largest value: 1.18973149535723176502e4932 is a near-midpoint at 18
  // digits, so only the first 17 are sure.
  const std::string largest = Fixed(model::kLargestExt80, 3);
  EXPECT_EQ(largest.substr(0, 19), " 1.1897314953572317");
  EXPECT_EQ(largest.substr(20), "E+4932");
}

// A negative count rounds to tens, hundreds…, half away from zero, and never
// switches to the scientific form.
TEST(FormatFixed, NegativeDecimalsRoundToTensAndHundreds) {
  const struct {
    Ext80 value;
    int decimals;
    const char* text;
  } cases[] = {
      {1234.5_ext80, -2, "1200"},
      {1250, -2, "1300"},
      {-1250, -2, "-1300"},
      {95, -1, "100"},
      {0.6_ext80, -1, "0"},
      {0.00125_ext80, -1, "0"},
      {0, -1, "0"},
      {-0.0_ext80, -3, "-0"},
      {4, -1, "0"},
      {5, -1, "10"},
      // All digits rounded away, the integer part still has its places.
      {43.6_ext80, -2, "00"},
      {-43.6_ext80, -3, "-00"},
      {499.9_ext80, -3, "000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fixed(c.value, c.decimals), c.text)
        << static_cast<double>(c.value) << " " << c.decimals;
  }
  EXPECT_EQ(Fixed(1e40_ext80, -1), "1" + std::string(40, '0'));
  const std::string largest = Fixed(model::kLargestExt80, -1);
  EXPECT_EQ(largest.size(), 4933u);
  EXPECT_EQ(largest.substr(0, 17), "11897314953572317");
}

TEST(FormatFixed, ValuesTooLargeOrTooStrangeForAProgramStillGetAText) {
  EXPECT_EQ(Fixed(Ext80::FromBits(model::kInfinityBits), 3), "INF");
  EXPECT_EQ(Fixed(-Ext80::FromBits(model::kInfinityBits), 3), "-INF");
  EXPECT_EQ(Fixed(Ext80::FromBits(model::kQuietNaNBits), 3), "NAN");
  EXPECT_EQ(Fixed(Ext80::FromBits(model::kSmallestSubnormalBits), 3), "0.000");
  EXPECT_EQ(Fixed(-Ext80::FromBits(model::kSmallestSubnormalBits), 3), "-0.000");
}

// E must satisfy 10^E <= |x| < 10^(E+1) exactly, right next to every power of
// ten of the whole Ext80 range.
TEST(DecimalExponent, IsExactNextToEveryPowerOfTen) {
  mpfr_t power, x;
  mpfr_inits2(20000, power, x, nullptr);
  for (int k = -4950; k <= 4931; ++k) {
    mpfr_set_ui(power, 10, MPFR_RNDN);
    mpfr_pow_si(power, power, k, MPFR_RNDN);  // near-exact in 20000 bits
    const Ext80 nearest = model::Ext80FromMpfr(power);
    for (const Ext80 candidate : {nearest, model::NextDown(nearest), model::NextUp(nearest)}) {
      if (candidate == 0 || !console::IsFinite(candidate.Bits())) continue;
      model::SetMpfr(x, candidate);
      // For k < 0 the power is not a binary fraction, so x never equals it.
      const int expected = mpfr_cmp(x, power) >= 0 ? k : k - 1;
      ASSERT_EQ(console::DecimalExponent(candidate.Bits()), expected) << "10^" << k;
    }
  }
  mpfr_clears(power, x, nullptr);
}

}  // namespace
