// FormatFixed's integer path against the plain Ext80 sequence it reproduces,
// on values aimed at the places where the two could part: either side of
// every rounding boundary (the 64-bit product, the integer, the kept
// decimals), powers of ten, ties, the switches between scalings, and the
// ends of the range. The exact power-of-ten comparisons under it are held
// to exact naturals.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <console/format_fixed.h>

#include "ext80_mpfr.h"
#include "oracle_cases.h"
#include "text/decimal.h"
#include "text/format_fixed_by_ext80.h"

namespace {

using console::Ext80;
using console::Ext80Bits;

// The counts of decimals the texts are compared at: the programs' 3, the
// ends of the range, negative counts and the limit of 18 passed.
constexpr std::int16_t kDecimalCounts[] = {-3, -1, 0, 1, 2, 3, 4, 6, 9, 12, 17, 18, 20};

std::string Describe(Ext80 value) {
  const Ext80Bits bits = value.Bits();
  char text[48];
  std::snprintf(text, sizeof text, "%04X:%016llX (%.17g)", bits.signAndExponent,
                static_cast<unsigned long long>(bits.significand), static_cast<double>(value));
  return text;
}

// Both signs at every count of decimals; stops at the first difference.
void ExpectSameTexts(Ext80 value) {
  for (const Ext80 signed_ : {value, -value}) {
    for (const std::int16_t d : kDecimalCounts) {
      const auto fast = console::FormatFixed(signed_, d);
      const auto general = console::FormatFixedByExt80(signed_, d);
      ASSERT_EQ(fast.View(), general.View()) << Describe(signed_) << " with " << d << " decimals";
    }
  }
}

// The value and its neighbours a few units of the last place away.
void ExpectSameTextsAround(Ext80 value, int steps = 3) {
  ExpectSameTexts(value);
  Ext80 up = value, down = value;
  for (int i = 0; i < steps && !testing::Test::HasFatalFailure(); ++i) {
    up = model::NextUp(up);
    down = model::NextDown(down);
    if (console::IsFinite(up.Bits())) ExpectSameTexts(up);
    if (console::IsFinite(down.Bits())) ExpectSameTexts(down);
  }
}

Ext80 Nearest(const std::string& decimal) {
  return model::Ext80FromText(decimal);
}

// Texts known by hand, at the counts of decimals whose text the fast path
// writes itself.
TEST(FormatFixedFastPath, KnownTexts) {
  struct Case {
    const char* value;
    std::int16_t decimals;
    const char* text;
  };
  const Case cases[] = {
      {"0.4736842105", 3, "0.474"},
      {"12", 3, "12.000"},
      {"-12", 3, "-12.000"},
      {"9.9996", 3, "10.000"},
      {"0", 3, "0.000"},
      {"-0.0001", 3, "-0.000"},
      {"0.3125", 3, "0.313"},
      {"-0.3125", 3, "-0.313"},
      {"0.0006", 3, "0.001"},
      {"0.0004", 3, "0.000"},
      {"2.5", 0, "3"},
      {"0.4", 0, "0"},
      {"0", 0, "0"},
      {"123.456", 1, "123.5"},
      {"1e17", 2, "100000000000000000.00"},
      {"0.1", 18, "0.100000000000000000"},
      {"1.5", 20, "1.500000000000000000"},
      {"999999.9995", 3, "1000000.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console::FormatFixed(Nearest(c.value), c.decimals).View(), c.text)
        << c.value << " with " << c.decimals << " decimals";
  }
  EXPECT_EQ(console::FormatFixed(-Ext80(0), 3).View(), "-0.000");
}

TEST(FormatFixedFastPath, PowersOfTenAcrossTheWholeRange) {
  for (int k = -4950; k <= 4932 && !HasFatalFailure(); ++k) {
    ExpectSameTextsAround(Nearest("1e" + std::to_string(k)), 2);
  }
}

// Half a unit of the last kept digit, for every place from 10^-18 to 10^40:
// the exact half, and the values just below it where a second rounding
// could lift the scaled value onto the boundary.
TEST(FormatFixedFastPath, EitherSideOfHalfwayAtEveryDigitPlace) {
  std::mt19937_64 random(11);
  for (int place = -19; place <= 40 && !HasFatalFailure(); ++place) {
    for (int i = 0; i < 40 && !HasFatalFailure(); ++i) {
      // 1 to 18 kept digits, then the 5 of the half.
      const int length = 1 + static_cast<int>(random() % 18);
      std::string digits = std::to_string(1 + random() % 9);
      for (int j = 1; j < length; ++j) digits += static_cast<char>('0' + random() % 10);
      // 9s before the 5 carry the rounding across digits.
      if (i % 4 == 0)
        digits.replace(digits.size() / 2, std::string::npos, length - length / 2, '9');
      const std::string text = digits + "5e" + std::to_string(place - length);
      ExpectSameTextsAround(Nearest(text), i % 8 == 0 ? 40 : 4);
    }
  }
}

// The integer rounding of the 18-digit scaled value: halfway between two
// 18-digit integers, and one Ext80 step either side.
TEST(FormatFixedFastPath, HalfwayBetweenEighteenDigitIntegers) {
  std::mt19937_64 random(12);
  for (int exponent = -20; exponent <= 50 && !HasFatalFailure(); ++exponent) {
    for (int i = 0; i < 30 && !HasFatalFailure(); ++i) {
      const std::uint64_t integer = 100000000000000000ull + random() % 900000000000000000ull;
      const std::string text =
          std::to_string(integer) + (i % 2 == 0 ? "5" : "49") + "e" + std::to_string(exponent - 18);
      ExpectSameTextsAround(Nearest(text));
    }
  }
}

// The edges of the window below each half where FormatFixed leaves the one
// rounding of |x| × 10^d for the exact path: the product m + 1/2 - 10^-j for
// every count of decimals d and every place j of the last of the 18 digits
// (the window's own width lies between those places), and m + 1/2 - 10^-j / 2
// where the rounding to 18 digits starts to reach the half; then a spread of
// Ext80 steps either side of each.
TEST(FormatFixedFastPath, EdgesOfTheWindowBelowEachHalf) {
  std::mt19937_64 random(16);
  for (int d = 0; d <= 18 && !HasFatalFailure(); ++d) {
    for (int j = 1; j <= 19 && !HasFatalFailure(); ++j) {
      for (int i = 0; i < 6 && !HasFatalFailure(); ++i) {
        // m with 1..17 digits (every kept digit among the 18), or 0.
        const int length = static_cast<int>(random() % 18);
        std::string units;
        for (int k = 0; k < length; ++k) units += static_cast<char>('0' + random() % 10);
        if (units.empty() || units[0] == '0') units.insert(0, 1, '1' + static_cast<char>(i % 9));
        // The fraction .4999…9 with j digits (1/2 - 10^-j) or .4999…95
        // (1/2 - 10^-j / 2); the product's point then moves d places left.
        const std::string fraction = "4" + std::string(static_cast<std::size_t>(j - 1), '9');
        for (const std::string& digits : {fraction, fraction + "5"}) {
          const std::string text = units + digits + "e-" + std::to_string(d + digits.size());
          ExpectSameTextsAround(Nearest(text), 6);
          // Further out: about a part in 2^10 of the window's width.
          Ext80 up = Nearest(text), down = up;
          for (int step = 0; step < 64; ++step) {
            up = model::NextUp(up);
            down = model::NextDown(down);
          }
          ExpectSameTexts(up);
          ExpectSameTexts(down);
        }
      }
    }
  }
}

// Values stored as 48-bit reals (40-bit significands): exact ties at three
// decimals like 0.3125, and the programs' range.
TEST(FormatFixedFastPath, ShortSignificandsAndExactTies) {
  std::mt19937_64 random(13);
  const long cases = oracle::Cases(20000);
  for (long i = 0; i < cases && !HasFatalFailure(); ++i) {
    const auto significand = static_cast<std::int64_t>(random() % (std::uint64_t{1} << 40));
    const int power = -static_cast<int>(random() % 60);
    ExpectSameTexts(model::ScaleByPowerOfTwo(Ext80(significand), power));
    // Odd multiples of 1/16, 1/32, …: ties at 3, 4, … decimals.
    const auto sixteenths = static_cast<std::int64_t>(2 * (random() % 320000) + 1);
    ExpectSameTexts(model::ScaleByPowerOfTwo(Ext80(sixteenths), -4 - static_cast<int>(i % 8)));
  }
}

// Where the scaling changes its way: one tabled power, a rounded one, the
// products of factors, the factor 10^4096 first; 10^18 where it turns into a
// division and 10^36 where the scientific form begins.
TEST(FormatFixedFastPath, WhereTheScalingChangesItsWay) {
  for (const int k : {-4933, -4932, -4097, -4096, -4080, -14, -13, -11, -10,  17,  18,
                      19,    35,    36,    37,    44,    45,  48,  49,  4096, 4097}) {
    for (const char* lead : {"1", "9.99999999999999999", "5", "1.00000000000000001"}) {
      ExpectSameTextsAround(Nearest(std::string(lead) + "e" + std::to_string(k)), 8);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(FormatFixedFastPath, EndsOfTheRange) {
  ExpectSameTextsAround(model::kLargestExt80, 16);
  ExpectSameTextsAround(model::kSmallestNormalExt80, 16);
  ExpectSameTextsAround(Ext80::FromBits(model::kSmallestSubnormalBits), 16);
  ExpectSameTexts(Ext80(0));
  // Pseudo-denormals read as numbers with exponent 1.
  ExpectSameTexts(Ext80::FromBits({0x8000000000000001, 0}));
}

// Any finite encoding: a random significand at a random exponent.
TEST(FormatFixedFastPath, RandomEncodings) {
  std::mt19937_64 random(14);
  const long cases = oracle::Cases(20000);
  for (long i = 0; i < cases && !HasFatalFailure(); ++i) {
    const auto exponent = static_cast<std::uint16_t>(random() % 0x7FFF);
    std::uint64_t significand = random();
    if (exponent != 0) significand |= console::kExt80IntegerBit;
    ExpectSameTexts(Ext80::FromBits({significand, exponent}));
    // The programs' magnitudes far more often than the format's spread.
    const auto near = static_cast<std::uint16_t>(0x3FFF - 40 + random() % 80);
    ExpectSameTexts(Ext80::FromBits({random() | console::kExt80IntegerBit, near}));
  }
}

// The 128-bit bounds of the power-of-ten comparison decide as exact
// naturals do, next to every power of ten beyond the 64-bit ones.
TEST(PowerOfTenComparison, BoundsAgreeWithNaturalsNextToEveryPower) {
  for (int k = -4950; k <= 4933; ++k) {
    if (k >= -console::decimal::kLargestFitPowerOfFive &&
        k <= console::decimal::kLargestFitPowerOfFive) {
      continue;
    }
    const Ext80 nearest = Nearest("1e" + std::to_string(k));
    for (const Ext80 x : {model::NextDown(nearest), nearest, model::NextUp(nearest)}) {
      const Ext80Bits bits = x.Bits();
      if (!console::IsFinite(bits) || bits.significand == 0) continue;
      const int scale = console::SignificandScaleOf(bits);
      ASSERT_EQ(console::decimal::AtLeastLargePowerOfTen(bits.significand, scale, k),
                console::decimal::AtLeastPowerOfTenByNaturals(bits.significand, scale, k))
          << Describe(x) << " against 10^" << k;
    }
  }
}

// The exact comparisons hold every power of five they meet: 5^4951 has no
// more bits than their storage is sized for, and the powers of ten compared
// reach past both ends of the format.
TEST(PowerOfTenComparison, ItsNaturalsHoldTheLargestPowerOfFive) {
  mpz_t power;
  mpz_init(power);
  mpz_ui_pow_ui(power, 5, console::decimal::kLargestFiveExponent);
  EXPECT_LE(mpz_sizeinbase(power, 2),
            static_cast<std::size_t>(console::decimal::kBitsOfLargestPowerOfFive));
  mpz_clear(power);
  mpfr_t bound, end;
  mpfr_inits2(20000, bound, end, nullptr);
  mpfr_set_ui(bound, 10, MPFR_RNDN);
  mpfr_pow_si(bound, bound, -console::decimal::kLargestFiveExponent, MPFR_RNDD);
  model::SetMpfr(end, Ext80::FromBits(model::kSmallestSubnormalBits));
  EXPECT_LT(mpfr_cmp(bound, end), 0) << "10^-" << console::decimal::kLargestFiveExponent;
  mpfr_set_ui(bound, 10, MPFR_RNDN);
  mpfr_pow_si(bound, bound, 4933, MPFR_RNDD);
  model::SetMpfr(end, model::kLargestExt80);
  EXPECT_GT(mpfr_cmp(bound, end), 0) << "10^4933";
  mpfr_clears(bound, end, nullptr);
}

// The exponent of the magnitude, against MPFR: 1 <= |x| × 10^-E < 10, with
// every number exact at this precision (10^4951 needs 11500 bits).
class DecimalExponentAgainstMpfr : public testing::Test {
 protected:
  DecimalExponentAgainstMpfr() {
    mpfr_init2(v, 64);
    mpfr_init2(scaled, 20000);
  }
  ~DecimalExponentAgainstMpfr() override { mpfr_clears(v, scaled, nullptr); }

  void Check(Ext80 x) {
    const int e = console::DecimalExponent(x.Bits());
    model::SetMpfr(v, x);
    mpfr_ui_pow_ui(scaled, 10, static_cast<unsigned long>(e < 0 ? -e : e), MPFR_RNDN);
    if (e < 0) {
      mpfr_mul(scaled, scaled, v, MPFR_RNDN);
      ASSERT_GE(mpfr_cmp_ui(scaled, 1), 0) << Describe(x);
      ASSERT_LT(mpfr_cmp_ui(scaled, 10), 0) << Describe(x);
    } else {
      ASSERT_GE(mpfr_cmp(v, scaled), 0) << Describe(x);
      mpfr_mul_ui(scaled, scaled, 10, MPFR_RNDN);
      ASSERT_LT(mpfr_cmp(v, scaled), 0) << Describe(x);
    }
  }

  mpfr_t v, scaled;
};

TEST_F(DecimalExponentAgainstMpfr, NextToEveryPowerOfTen) {
  for (int k = -4950; k <= 4932 && !HasFatalFailure(); ++k) {
    const Ext80 nearest = Nearest("1e" + std::to_string(k));
    for (const Ext80 x : {model::NextDown(model::NextDown(nearest)), model::NextDown(nearest),
                          nearest, model::NextUp(nearest), model::NextUp(model::NextUp(nearest))}) {
      Check(x);
    }
  }
}

TEST_F(DecimalExponentAgainstMpfr, RandomEncodings) {
  std::mt19937_64 random(15);
  const long cases = oracle::Cases(3000);
  for (long i = 0; i < cases && !HasFatalFailure(); ++i) {
    const auto exponent = static_cast<std::uint16_t>(random() % 0x7FFF);
    std::uint64_t significand = random() >> (exponent == 0 ? random() % 64 : 0);
    if (exponent != 0) significand |= console::kExt80IntegerBit;
    if (significand != 0) Check(Ext80::FromBits({significand, exponent}));
  }
}

}  // namespace
