// The fixed-point text against exact decimal arithmetic in MPFR and GMP.
#include "format_fixed.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <random>
#include <string>

#include "decimal.h"
#include "oracle_cases.h"
#include "x87.h"

namespace {

using console::Ext80;
using console::FormatFixed;

std::string Fixed(Ext80 value, int decimals) {
  return std::string(FormatFixed(value, static_cast<std::int16_t>(decimals)).View());
}

// Exact rounding half away from zero to `decimals` places, sign from the sign
// bit: the text a correct formatter must print for values below 10^36 whose
// digits beyond the 18th cannot change the rounding.
std::string ExactFixed(Ext80 value, int decimals) {
  mpfr_t v;
  mpfr_init2(v, 256);
  mpfr_set_ld(v, value, MPFR_RNDN);
  const bool negative = mpfr_signbit(v) != 0;
  mpfr_abs(v, v, MPFR_RNDN);
  mpfr_t scale;
  mpfr_init2(scale, 256);
  mpfr_ui_pow_ui(scale, 10, static_cast<unsigned long>(decimals), MPFR_RNDN);  // exact
  mpfr_mul(v, v, scale, MPFR_RNDN);                                            // exact in 256 bits
  mpfr_round(v, v);  // nearest, ties away from zero
  mpz_t n;
  mpz_init(n);
  mpfr_get_z(n, v, MPFR_RNDN);
  char* digits = mpz_get_str(nullptr, 10, n);
  std::string text(digits);
  free(digits);
  mpz_clear(n);
  mpfr_clears(v, scale, nullptr);
  if (text.size() <= static_cast<size_t>(decimals)) {
    text.insert(0, static_cast<size_t>(decimals) + 1 - text.size(), '0');
  }
  if (decimals > 0) text.insert(text.size() - static_cast<size_t>(decimals), ".");
  return (negative ? "-" : "") + text;
}

// Whether the exact value lies within 10^(E - 17) of a rounding midpoint at
// `decimals` places, where the 18-digit intermediate may decide otherwise.
bool NearMidpoint(Ext80 value, int decimals) {
  mpfr_t v, scaled, midpointDistance;
  mpfr_inits2(256, v, scaled, midpointDistance, nullptr);
  mpfr_set_ld(v, std::fabs(value), MPFR_RNDN);
  mpfr_mul_ui(scaled, v, 1, MPFR_RNDN);
  for (int i = 0; i < decimals; ++i) mpfr_mul_ui(scaled, scaled, 10, MPFR_RNDN);
  mpfr_frac(midpointDistance, scaled, MPFR_RNDN);
  mpfr_sub_d(midpointDistance, midpointDistance, 0.5, MPFR_RNDN);
  mpfr_abs(midpointDistance, midpointDistance, MPFR_RNDN);
  // Relative to the value: 18 significant digits leave 1e-17 of it.
  mpfr_div(midpointDistance, midpointDistance, scaled, MPFR_RNDN);
  const bool near = mpfr_cmp_d(midpointDistance, 1e-16) < 0;
  mpfr_clears(v, scaled, midpointDistance, nullptr);
  return near;
}

// The exact model speaks for texts of at most 18 significant digits, and for
// 18 of them only away from midpoints, which the 18-digit step rounds to even.
bool ExactModelApplies(Ext80 value, int decimals) {
  const Ext80 scaled = std::fabs(value) * std::pow(10.0L, decimals);
  if (scaled >= 1e18L) return false;
  return scaled < 1e17L || !NearMidpoint(value, decimals);
}

TEST(FormatFixed, ListedValuesWithThreeDecimals) {
  const struct {
    Ext80 value;
    const char* text;
  } cases[] = {
      {0.4736842105L, "0.474"}, {12, "12.000"},      {-12, "-12.000"},
      {9.9996L, "10.000"},      {0, "0.000"},        {-1, "-1.000"},
      {-0.0001L, "-0.000"},     {0.3125L, "0.313"},  {-0.3125L, "-0.313"},
      {0.0006L, "0.001"},       {0.0004L, "0.000"},  {0.9996L, "1.000"},
      {0.0005L, "0.001"},       {0.00049L, "0.000"}, {0.00005L, "0.000"},
      {999.9995L, "1000.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fixed(c.value, 3), c.text) << static_cast<double>(c.value);
  }
}

TEST(FormatFixed, DecimalCountsAtTheLimits) {
  EXPECT_EQ(Fixed(2.5L, 0), "3");
  EXPECT_EQ(Fixed(-2.5L, 0), "-3");
  EXPECT_EQ(Fixed(0.4L, 0), "0");
  EXPECT_EQ(Fixed(0.5L, 0), "1");
  EXPECT_EQ(Fixed(0.25L, 30), "0.250000000000000000");  // at most 18 decimals
  EXPECT_EQ(Fixed(1.0L / 3, 18), "0.333333333333333333");
  EXPECT_EQ(Fixed(123456789012345678.0L, 2), "123456789012345678.00");
  EXPECT_EQ(Fixed(1234567890123456789.0L, 1), "1234567890123456790.0");  // 18 digits, then zeros
}

// The Ext80 values on either side of 10^36, which is not one of them.
Ext80 TenToThe36(mpfr_rnd_t direction) {
  mpfr_t power;
  mpfr_init2(power, 200);
  mpfr_set_str(power, "1e36", 10, MPFR_RNDN);  // exact in 200 bits
  const Ext80 value = mpfr_get_ld(power, direction);
  mpfr_clear(power);
  return value;
}

TEST(FormatFixed, ScientificFormFromTenToTheThirtySix) {
  EXPECT_EQ(Fixed(TenToThe36(MPFR_RNDU), 3), " 1.00000000000000000E+0036");
  EXPECT_EQ(Fixed(-TenToThe36(MPFR_RNDU), 0), "-1.00000000000000000E+0036");
  // Just below, the 18 digits round up to 10^18 but the form stays fixed.
  EXPECT_EQ(Fixed(TenToThe36(MPFR_RNDD), 3), "1000000000000000000000000000000000000.000");
  EXPECT_EQ(Fixed(-std::ldexp(1.0L, 127), 3), "-1.70141183460469232E+0038");
  // The largest value: 1.18973149535723176502e4932 is a near-midpoint at 18
  // digits, so only the first 17 are sure.
  const std::string largest = Fixed(std::numeric_limits<Ext80>::max(), 3);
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
      {1234.5L, -2, "1200"}, {1250, -2, "1300"},  {-1250, -2, "-1300"}, {95, -1, "100"},
      {0.6L, -1, "0"},       {0.00125L, -1, "0"}, {0, -1, "0"},         {-0.0L, -3, "-0"},
      {4, -1, "0"},          {5, -1, "10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fixed(c.value, c.decimals), c.text)
        << static_cast<double>(c.value) << " " << c.decimals;
  }
  EXPECT_EQ(Fixed(1e40L, -1), "1" + std::string(40, '0'));
  const std::string largest = Fixed(std::numeric_limits<Ext80>::max(), -1);
  EXPECT_EQ(largest.size(), 4933u);
  EXPECT_EQ(largest.substr(0, 17), "11897314953572317");
}

TEST(FormatFixed, ValuesTooLargeOrTooStrangeForAProgramStillGetAText) {
  EXPECT_EQ(Fixed(std::numeric_limits<Ext80>::infinity(), 3), "INF");
  EXPECT_EQ(Fixed(-std::numeric_limits<Ext80>::infinity(), 3), "-INF");
  EXPECT_EQ(Fixed(std::numeric_limits<Ext80>::quiet_NaN(), 3), "NAN");
  EXPECT_EQ(Fixed(std::numeric_limits<Ext80>::denorm_min(), 3), "0.000");
  EXPECT_EQ(Fixed(-std::numeric_limits<Ext80>::denorm_min(), 3), "-0.000");
}

// E must satisfy 10^E <= |x| < 10^(E+1) exactly, right next to every power of
// ten of the whole Ext80 range.
TEST(DecimalExponent, IsExactNextToEveryPowerOfTen) {
  mpfr_t power, x;
  mpfr_inits2(20000, power, x, nullptr);
  for (int k = -4950; k <= 4931; ++k) {
    mpfr_set_ui(power, 10, MPFR_RNDN);
    mpfr_pow_si(power, power, k, MPFR_RNDN);  // near-exact in 20000 bits
    const Ext80 nearest = mpfr_get_ld(power, MPFR_RNDN);
    for (const Ext80 candidate :
         {nearest, std::nextafter(nearest, 0.0L),
          std::nextafter(nearest, std::numeric_limits<Ext80>::infinity())}) {
      if (candidate == 0 || !std::isfinite(candidate)) continue;
      mpfr_set_ld(x, candidate, MPFR_RNDN);
      // For k < 0 the power is not a binary fraction, so x never equals it.
      const int expected = mpfr_cmp(x, power) >= 0 ? k : k - 1;
      ASSERT_EQ(console::DecimalExponent(console::x87::BitsOf(candidate)), expected) << "10^" << k;
    }
  }
  mpfr_clears(power, x, nullptr);
}

TEST(FormatFixed, NextToPowersOfTenMatchesExactRounding) {
  for (int k = -20; k <= 20; ++k) {
    const Ext80 power = console::ScaleByPowerOfTen(1.0L, k);
    for (const Ext80 value : {std::nextafter(power, 0.0L), power, std::nextafter(power, 10.0L)}) {
      for (const int decimals : {0, 3, 10}) {
        if (!ExactModelApplies(value, decimals)) continue;
        EXPECT_EQ(Fixed(value, decimals), ExactFixed(value, decimals))
            << "10^" << k << " decimals " << decimals;
      }
    }
  }
}

// 40-bit values, as the programs print them, over the programs' range and wider.
TEST(FormatFixedOracle, MatchesExactRoundingOnRandomStoredValues) {
  std::mt19937_64 random(1222);
  const long cases = oracle::Cases(200000);
  long skipped = 0;
  for (long i = 0; i < cases; ++i) {
    const int decimals = std::array{0, 1, 3, 3, 3, 6}[random() % 6];
    const std::uint64_t significand = (1ull << 39) | (random() & ((1ull << 39) - 1));
    const int exponent = static_cast<int>(random() % 70) - 30;
    Ext80 value = std::ldexp(static_cast<Ext80>(significand), exponent - 39);
    if (random() % 4 == 0) {
      // An exact midpoint at this many decimals: an odd multiple of 2^-(d+1).
      value = std::ldexp(static_cast<Ext80>(random() % (1ull << 36) | 1), -(decimals + 1));
    }
    if (random() & 1) value = -value;
    if (!ExactModelApplies(value, decimals)) {
      ++skipped;
      continue;
    }
    ASSERT_EQ(Fixed(value, decimals), ExactFixed(value, decimals))
        << std::hexfloat << static_cast<double>(value) << " decimals " << decimals;
  }
  EXPECT_LT(skipped, cases / 10);
}

}  // namespace
