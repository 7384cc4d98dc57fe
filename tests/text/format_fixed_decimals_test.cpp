// FormatFixed at the counts of decimals no program asks for: far negative,
// above 18, the ends of the int16 range, on values over the whole Ext80
// range, against the exact model and the plain Ext80 sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include <console/format_fixed.h>

#include "ext80_mpfr.h"
#include "fixed_text_model.h"
#include "oracle_cases.h"
#include "text/format_fixed_by_ext80.h"

namespace {

using console::Ext80;

// Finite values of either sign over every binade, subnormals included.
Ext80 RandomFinite(std::mt19937_64& random) {
  const bool negative = random() % 2 == 0;
  const int exponent = static_cast<int>(random() % console::kExt80SpecialExponent);
  std::uint64_t significand = random();
  if (exponent == 0) {
    significand >>= random() % 64;
    significand &= ~console::kExt80IntegerBit;
  } else {
    significand |= console::kExt80IntegerBit;
  }
  return Ext80::FromBits(console::MakeExt80Bits(negative, exponent, significand));
}

constexpr std::int16_t kDecimals[] = {-32768, -4934, -4933, -4932, -100, -37,  -36,  -19,
                                      -18,    19,    36,    37,    100,  4933, 32767};

TEST(FormatFixedDecimals, EveryCountAsTheModelAndTheSequenceHaveIt) {
  std::mt19937_64 random(26);
  const long cases = oracle::Cases(1500);
  long modelled = 0;
  for (long i = 0; i < cases; ++i) {
    const Ext80 value = RandomFinite(random);
    for (const std::int16_t decimals : kDecimals) {
      const console::FixedText text = console::FormatFixed(value, decimals);
      ASSERT_LE(text.length, console::kFixedTextCapacity);
      ASSERT_EQ(text.View(), console::FormatFixedByExt80(value, decimals).View())
          << testing::PrintToString(value) << " with " << decimals;
      // The formatter's scaling strays at most a dozen roundings from exact.
      if (!model::FixedTextIsSettled(value, decimals, 0x1p-58)) continue;
      ++modelled;
      ASSERT_EQ(text.View(), model::FixedText(value, decimals))
          << testing::PrintToString(value) << " with " << decimals;
    }
  }
  EXPECT_GT(modelled, cases * 8);  // the rest lie too near an 18-digit rounding
}

// Known texts at the ends: zeros keep the integer part's places, and the
// largest value's 4933 digits fill the text to its capacity.
TEST(FormatFixedDecimals, KnownTextsAtTheEnds) {
  using model::operator""_ext80;
  EXPECT_EQ(console::FormatFixed(1256, -32768).View(), "0000");
  EXPECT_EQ(console::FormatFixed(-0.5_ext80, -32768).View(), "-0");
  EXPECT_EQ(console::FormatFixed(5256, -4).View(), "10000");
  EXPECT_EQ(console::FormatFixed(2.5_ext80, 32767).View(), "2.500000000000000000");
  EXPECT_EQ(console::FormatFixed(1e40_ext80, 32767).View(), " 1.00000000000000000E+0040");
  const console::FixedText largest = console::FormatFixed(-model::kLargestExt80, -32768);
  EXPECT_EQ(largest.View(), "-" + std::string(4933, '0'));
  EXPECT_EQ(console::FormatFixed(-model::kLargestExt80, -1).length, console::kFixedTextCapacity);
}

}  // namespace
