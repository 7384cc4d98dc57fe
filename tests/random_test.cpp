// The generator's sequence and its seeding, against exact integer arithmetic.
#include "random.h"

#include <gtest/gtest.h>

namespace {

using console::Ext80;

// (seed XOR 2^31) / 2^32, from the seed's bits: exact in any binary format
// with 32 significant bits to spare.
Ext80 FractionOfSeed(std::uint32_t seed) {
  return static_cast<Ext80>(seed ^ 0x80000000u) / 4294967296.0L;
}

TEST(Random, FirstDrawsFromSeedZero) {
  console::SetSeed(0);
  EXPECT_EQ(console::RandomFraction(), (2147483648.0L + 1) / 4294967296.0L);
  EXPECT_EQ(console::Seed(), 1u);
  EXPECT_EQ(console::RandomFraction(), 2282259462.0L / 4294967296.0L);
}

TEST(Random, StepIsTheLinearCongruence) {
  for (const std::uint32_t seed : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 123456789u}) {
    console::SetSeed(seed);
    console::NextSeed();
    const std::uint64_t expected = (std::uint64_t{seed} * 134775813u + 1) % 4294967296u;
    EXPECT_EQ(console::Seed(), expected);
  }
}

TEST(Random, FractionSpansZeroToJustBelowOne) {
  // The seeds that precede 0x80000000 and 0x7FFFFFFF after one step.
  const struct {
    std::uint32_t after;
    Ext80 fraction;
  } cases[] = {{0x80000000u, 0.0L}, {0x7FFFFFFFu, 4294967295.0L / 4294967296.0L}};
  for (const auto& c : cases) {
    // Invert the step: seed = (after - 1) × multiplier^-1 mod 2^32.
    std::uint32_t inverse = 1;
    std::uint32_t power = 134775813u;
    for (std::uint32_t e = 0x7FFFFFFFu; e != 0; e >>= 1) {  // a^(2^31 - 1) = a^-1 mod 2^32
      if (e & 1) inverse *= power;
      power *= power;
    }
    console::SetSeed((c.after - 1) * inverse);
    EXPECT_EQ(console::RandomFraction(), c.fraction);
    EXPECT_EQ(console::Seed(), c.after);
  }
}

TEST(Random, DrawsAreExactMultiplesOfTwoToTheMinus32) {
  console::SetSeed(20261222);
  for (int i = 0; i < 1000; ++i) {
    const Ext80 fraction = console::RandomFraction();
    EXPECT_EQ(fraction, FractionOfSeed(console::Seed()));
    EXPECT_GE(fraction, 0);
    EXPECT_LT(fraction, 1);
  }
}

TEST(Random, TimeOfDayPacking) {
  EXPECT_EQ(console::SeedOfTime(0, 0, 0, 0), 0u);
  EXPECT_EQ(console::SeedOfTime(13, 37, 42, 57), 0x2A390D25u);
  EXPECT_EQ(console::SeedOfTime(23, 59, 59, 99), 0x3B63173Bu);
}

}  // namespace
