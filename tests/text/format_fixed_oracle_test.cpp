// The fixed-point text against its exact model on GMP rationals, on random
// values of every 64-bit significand and next to the powers of ten.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include <console/format_fixed.h>
#include <console/math_functions.h>
#include <console/real48.h>

#include "ext80_mpfr.h"
#include "fixed_text_model.h"
#include "oracle_cases.h"
#include "text/decimal.h"

using model::operator""_ext80;

namespace {

using console::Ext80;

std::string Fixed(Ext80 value, int decimals) {
  return std::string(console::FormatFixed(value, static_cast<std::int16_t>(decimals)).View());
}

// How far the formatter's Ext80 scaling towards 18 digits may stray from the
// exact product: one operation with a correctly rounded power of ten for
// |17 - E| < 32, a chain of up to a dozen rounded factors beyond.
double ScalingError(Ext80 value) {
  const double exponent = std::log10(std::fabs(static_cast<double>(value)));
  const bool tabled =
      console::AbsoluteValue(value) < 1e300_ext80 && exponent > -13 && exponent < 47;
  return tabled ? std::ldexp(1.0, -62) : std::ldexp(1.0, -58);
}

// The model speaks for the formatter wherever the scaling error cannot
// change the text.
bool ModelApplies(Ext80 value, int decimals) {
  return model::FixedTextIsSettled(value, decimals, ScalingError(value));
}

TEST(FormatFixedOracle, NextToPowersOfTenMatchesTheExactModel) {
  for (int k = -30; k <= 40; ++k) {
    const Ext80 power = console::ScaleByPowerOfTen(1.0_ext80, k);
    for (const Ext80 value : {model::NextDown(power), power, model::NextUp(power)}) {
      for (const int decimals : {-2, 0, 3, 10, 18}) {
        if (!ModelApplies(value, decimals)) continue;
        EXPECT_EQ(Fixed(value, decimals), model::FixedText(value, decimals))
            << "10^" << k << " decimals " << decimals;
      }
    }
  }
}

// Random values of the kinds whose text is hardest to get right.
class ValueGenerator {
 public:
  explicit ValueGenerator(std::uint64_t seed) : random_(seed) {}

  Ext80 Next(int decimals) {
    Ext80 value;
    switch (random_() % 8) {
      case 0:  // an exact midpoint at this many decimals: an odd multiple of 2^-(d+1)
        value = model::ScaleByPowerOfTwo(static_cast<Ext80>(random_() % (1ull << 36) | 1),
                                         -(decimals + 1));
        break;
      case 1: {  // a few units of Ext80 beside such a midpoint
        const Ext80 midpoint = model::ScaleByPowerOfTwo(
            static_cast<Ext80>(random_() % (1ull << 20) | 1), -(decimals + 1));
        value = midpoint;
        for (int steps = 1 + static_cast<int>(random_() % 2); steps > 0; --steps) {
          value = random_() % 2 ? model::NextDown(value) : model::NextUp(value);
        }
        break;
      }
      case 2: {  // a stored 40-bit value, as the programs print them, from 2^-30 to 2^40
        const std::uint64_t significand = (1ull << 39) | (random_() & ((1ull << 39) - 1));
        value = model::ScaleByPowerOfTwo(static_cast<Ext80>(significand),
                                         static_cast<int>(random_() % 70) - 69);
        break;
      }
      default:  // any 64-bit significand, from far below 1 to past 10^36
        value = model::ScaleByPowerOfTwo(static_cast<Ext80>(random_() | (1ull << 63)),
                                         static_cast<int>(random_() % 200) - 70 - 63);
    }
    return random_() % 2 ? -value : value;
  }

  int Decimals() { return std::array{-2, 0, 1, 3, 3, 3, 6, 10, 18}[random_() % 9]; }

 private:
  std::mt19937_64 random_;
};

TEST(FormatFixedOracle, MatchesTheExactModelOnRandomValues) {
  ValueGenerator values(1222);
  const long cases = oracle::Cases(200000);
  long skipped = 0;
  for (long i = 0; i < cases; ++i) {
    const int decimals = values.Decimals();
    const Ext80 value = values.Next(decimals);
    if (!ModelApplies(value, decimals)) {
      ++skipped;
      continue;
    }
    ASSERT_EQ(Fixed(value, decimals), model::FixedText(value, decimals))
        << testing::PrintToString(value) << " decimals " << decimals;
  }
  RecordProperty("skipped", std::to_string(skipped));
  EXPECT_LT(skipped, cases / 10);
}

}  // namespace
