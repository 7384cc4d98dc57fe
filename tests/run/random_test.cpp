// The generator's sequence and its seeding, against exact integer arithmetic.
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include <console/random.h>

#include "ext80_mpfr.h"
#include "run/seed_of_time.h"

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

// The generator's next state and floor(range × fraction), from the
// definitions alone in integers without bounds: seed := seed × 134775813 + 1
// mod 2^32, the fraction the seed read as a signed 32-bit integer plus 2^31,
// over 2^32.
struct ExactDraw {
  mpz_class seed;
  mpz_class value;
};

ExactDraw ExactRandomInteger(const mpz_class& seed, std::uint32_t range) {
  const mpz_class modulus = mpz_class(1) << 32;
  ExactDraw draw;
  draw.seed = (seed * 134775813 + 1) % modulus;
  const mpz_class asSigned = draw.seed >= (modulus >> 1) ? draw.seed - modulus : draw.seed;
  const mpq_class fraction(asSigned + (modulus >> 1), modulus);
  const mpq_class product = fraction * mpz_class(range);
  mpz_fdiv_q(draw.value.get_mpz_t(), product.get_num_mpz_t(), product.get_den_mpz_t());
  return draw;
}

// Draws `count` integers below `range` from `seed`, beside the exact ones.
void ExpectDrawsAsDefined(std::uint32_t seed, std::uint32_t range, int count) {
  console::SetSeed(seed);
  mpz_class exactSeed(static_cast<unsigned long>(seed));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", range " << range << ", draw " << i);
    const std::uint32_t value = console::RandomInteger(range);
    const ExactDraw exact = ExactRandomInteger(exactSeed, range);
    EXPECT_EQ(console::Seed(), exact.seed.get_ui()) << "advanced once";
    EXPECT_EQ(value, exact.value.get_ui());
    if (range != 0) {
      EXPECT_LT(value, range);
    }
    exactSeed = exact.seed;
  }
}

// From seed 0 the seeds run 1, 134775814, 3698175007, 870078620, 1172187917,
// 2884733762: a hundredth of each one's fraction, floored.
TEST(Random, HundredFromSeedZero) {
  ExpectDrawsAsDefined(0, 100, 6);
  console::SetSeed(0);
  std::uint32_t draws[6];
  for (std::uint32_t& draw : draws) draw = console::RandomInteger(100);
  EXPECT_EQ(std::vector<std::uint32_t>(std::begin(draws), std::end(draws)),
            (std::vector<std::uint32_t>{50, 53, 36, 70, 77, 17}));
}

TEST(Random, IntegersOverTheWholeRangeOfRanges) {
  for (const std::uint32_t range : {0u, 1u, 2u, 3u, 6u, 7u, 1000u, 65536u, 0x7FFFFFFFu, 0x80000000u,
                                    0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    ExpectDrawsAsDefined(20261222, range, 200);
  }
}

// The fraction's extremes: 0 gives 0 whatever the range; just below 1
// gives range - 1, the largest value below the range.
TEST(Random, IntegerAtTheFractionsExtremes) {
  // The seeds that step to 0x80000000 (fraction 0) and 0x7FFFFFFF (just below
  // 1): (after - 1) × 134775813^-1 mod 2^32.
  const std::uint32_t beforeZero = 0xA6B05733u;
  const std::uint32_t beforeTop = 0xCD60AE66u;
  for (const std::uint32_t range : {1u, 100u, 0xFFFFFFFFu}) {
    console::SetSeed(beforeZero);
    EXPECT_EQ(console::RandomInteger(range), 0u);
    ASSERT_EQ(console::Seed(), 0x80000000u);
    console::SetSeed(beforeTop);
    EXPECT_EQ(console::RandomInteger(range), range - 1);
    ASSERT_EQ(console::Seed(), 0x7FFFFFFFu);
  }
}

// An exercise may mix the two draws: each advances the generator once, so
// the sequence of seeds is the same whichever it calls.
TEST(Random, IntegerAndFractionKeepOneSequence) {
  console::SetSeed(7);
  console::RandomFraction();
  console::RandomInteger(0);
  console::RandomInteger(10);
  const std::uint32_t mixed = console::Seed();
  console::SetSeed(7);
  for (int i = 0; i < 3; ++i) console::NextSeed();
  EXPECT_EQ(mixed, console::Seed());
}

TEST(Random, TimeOfDayPacking) {
  EXPECT_EQ(console::SeedOfTime(0, 0, 0, 0), 0u);
  EXPECT_EQ(console::SeedOfTime(13, 37, 42, 57), 0x2A390D25u);
  EXPECT_EQ(console::SeedOfTime(23, 59, 59, 99), 0x3B63173Bu);
}

}  // namespace
