// The generator's sequence and its seeding, against exact integer arithmetic.
#include <console/random.h>
#include "seed_of_time.h"

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include "ext80_mpfr.h"

using model::operator""_ext80;

namespace {

using console::Ext80;

// (seed XOR 2^31) / 2^32, from the seed's bits: exact in any binary format
// with 32 significant bits to spare.
Ext80 FractionOfSeed(std::uint32_t seed) {
  return static_cast<Ext80>(seed ^ 0x80000000u) / 4294967296.0_ext80;
}

// The exact value of a draw, as a rational.
mpq_class ExactValue(Ext80 value) {
  mpfr_t exact;
  mpfr_init2(exact, 64);
  model::SetMpfr(exact, value);
  mpq_class rational;
  mpfr_get_q(rational.get_mpq_t(), exact);
  mpfr_clear(exact);
  return rational;
}

mpq_class OverTwoTo32(unsigned long numerator) {
  mpq_class rational(mpz_class(numerator), mpz_class(1) << 32);
  rational.canonicalize();
  return rational;
}

// From seed 0 the seeds run 1, 134775814, and the draws are those seeds with
// the top bit flipped, over 2^32: 2147483649/2^32 and 2282259462/2^32.
TEST(Random, FirstDrawsFromSeedZero) {
  console::SetSeed(0);
  const Ext80 first = console::RandomFraction();
  EXPECT_EQ(console::Seed(), 1u);
  const Ext80 second = console::RandomFraction();
  EXPECT_EQ(console::Seed(), 134775814u);
  EXPECT_EQ(ExactValue(first), OverTwoTo32(2147483649u));
  EXPECT_EQ(ExactValue(second), OverTwoTo32(2282259462u));
  EXPECT_NEAR(static_cast<double>(second), 0.5313799395, 1e-10);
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
  } cases[] = {{0x80000000u, 0.0_ext80}, {0x7FFFFFFFu, 4294967295.0_ext80 / 4294967296.0_ext80}};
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
