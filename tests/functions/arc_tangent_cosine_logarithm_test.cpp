// Arc tangent, cosine and natural logarithm against MPFR: every result must
// be MPFR's own rounding to the 64-bit format (nearest, ties to even, with
// its subnormals), and the flags must be exactly the ones that rounding and
// the operand call for.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <console/math_functions.h>
#include <console/real48.h>

#include "ext80/arithmetic.h"
#include "ext80/encoding.h"
#include "ext80/working_arithmetic.h"
#include "ext80_mpfr.h"
#include "function_oracle.h"
#include "functions/functions.h"
#include "oracle_cases.h"
#include "precise_attempt_arguments.h"

namespace {

using model::Ext80ExponentRange;
using model::Hex;

using console::ArithmeticFlags;
using console::Ext80;
using console::Ext80Bits;
using console::MakeExt80Bits;
using console::Negated;
namespace functions = console::functions;

using function_oracle::Around;
using function_oracle::Bits;
using function_oracle::Evaluate;
using function_oracle::ExpectCorrectlyRounded;
using function_oracle::Function;
using function_oracle::NameOf;
using function_oracle::Outcome;
using function_oracle::Reference;

// The Ext80 nearest k π/2.
Ext80Bits NearMultipleOfHalfPi(const char* k) {
  mpfr_t v;
  mpfr_init2(v, 40000);
  mpfr_const_pi(v, MPFR_RNDN);
  mpfr_div_2ui(v, v, 1, MPFR_RNDN);
  mpfr_t multiple;
  mpfr_init2(multiple, 40000);
  mpfr_set_str(multiple, k, 10, MPFR_RNDN);
  mpfr_mul(v, v, multiple, MPFR_RNDN);
  const Ext80Bits bits = model::Ext80FromMpfr(v).Bits();
  mpfr_clear(multiple);
  mpfr_clear(v);
  return bits;
}

// For x = m 2^(e−63), the 64-bit m that brings x nearest a multiple of
// π/2 among the denominators of the continued fraction of 2^(e−63) 2/π
// (or a multiple of the last one below 2^64): there the reduction cancels
// some 60 bits beyond the significand's own.
Ext80Bits NearestToMultipleOfHalfPiAt(int e) {
  const long precision = (e > 0 ? e : 0) + 400;
  mpfr_t alpha;
  mpfr_init2(alpha, precision);
  mpfr_const_pi(alpha, MPFR_RNDN);
  mpfr_ui_div(alpha, 2, alpha, MPFR_RNDN);
  mpfr_mul_2si(alpha, alpha, e - 63, MPFR_RNDN);
  mpfr_frac(alpha, alpha, MPFR_RNDN);
  // α = numerator / denominator exactly, then its convergents' denominators.
  mpz_t numerator, denominator, quotient, remainder, previous, current, next, limit;
  for (mpz_ptr z : {numerator, denominator, quotient, remainder, previous, current, next, limit}) {
    mpz_init(z);
  }
  mpfr_mul_2si(alpha, alpha, precision, MPFR_RNDN);
  mpfr_get_z(numerator, alpha, MPFR_RNDN);
  mpz_ui_pow_ui(denominator, 2, static_cast<unsigned long>(precision));
  mpz_ui_pow_ui(limit, 2, 64);
  mpz_set_ui(previous, 0);
  mpz_set_ui(current, 1);
  while (mpz_sgn(numerator) != 0) {
    // denominator / numerator = quotient + remainder / numerator.
    mpz_fdiv_qr(quotient, remainder, denominator, numerator);
    mpz_mul(next, quotient, current);
    mpz_add(next, next, previous);
    if (mpz_cmp(next, limit) >= 0) break;
    mpz_set(previous, current);
    mpz_set(current, next);
    mpz_set(denominator, numerator);
    mpz_set(numerator, remainder);
  }
  // Scale the last denominator up into [2^63, 2^64).
  mpz_fdiv_q_2exp(limit, limit, 1);
  mpz_cdiv_q(quotient, limit, current);
  mpz_mul(current, current, quotient);
  std::uint64_t m = 0;
  mpz_export(&m, nullptr, 1, sizeof m, 0, 0, current);
  for (mpz_ptr z : {numerator, denominator, quotient, remainder, previous, current, next, limit}) {
    mpz_clear(z);
  }
  mpfr_clear(alpha);
  return MakeExt80Bits(false, e + console::kExt80ExponentBias, m);
}

// The finite values every function meets at the edges of its reductions and
// of the format.
std::vector<Ext80Bits> EdgesOfTheReductionsAndOfTheFormat() {
  std::vector<Ext80Bits> cases;
  const auto add = [&](const std::vector<Ext80Bits>& more) {
    cases.insert(cases.end(), more.begin(), more.end());
  };
  add(Around(model::kLargestExt80.Bits(), 2));
  add(Around(model::kSmallestNormalExt80.Bits(), 2));
  add(Around(model::kSmallestSubnormalBits, 2));
  add({{0x4000000000000000, 0}, {0xFFFFFFFFFFFFFFFF, 0}, {0x8000000000000000, 0}});
  // Powers of two over the whole range, and their neighbours.
  for (int exponent = -16445; exponent <= 16383; exponent += 97) {
    const Ext80Bits power = model::ScaleByPowerOfTwo(Ext80(1), exponent).Bits();
    add(Around(power, 1));
  }
  for (int exponent = -80; exponent <= 80; ++exponent) {
    add(Around(model::ScaleByPowerOfTwo(Ext80(1), exponent).Bits(), 1));
  }
  // Where the arc tangent and the cosine switch from their first-order
  // answers to series, and the sixty-fourths their tables are built on.
  for (int exponent : {-35, -34, -33, -32, -9, -8, -7}) {
    add(Around(model::ScaleByPowerOfTwo(Ext80(3), exponent).Bits(), 1));
  }
  for (int j = 1; j <= 64; ++j) {
    const Ext80Bits sixtyFourth = model::ScaleByPowerOfTwo(Ext80(j), -6).Bits();
    add(Around(sixtyFourth, 1));
    add(Around(model::ScaleByPowerOfTwo(Ext80(2 * j + 1), -7).Bits(), 1));
  }
  add({Bits("0.78125"), Bits("0.7853981633974483096156608458198757"), Bits("1.4142135623730950488"),
       Bits("0.70710678118654752440"), Bits("2.7182818284590452354"), Bits("10"), Bits("1e100"),
       Bits("1e-100"), Bits("1e4000"), Bits("1e-4000"), Bits("123456789.123456789")});
  return cases;
}

std::vector<Ext80Bits> WithNegatives(std::vector<Ext80Bits> cases) {
  const std::size_t count = cases.size();
  for (std::size_t i = 0; i < count; ++i) cases.push_back(Negated(cases[i]));
  return cases;
}

TEST(ArcTangent, EdgesOfItsReductionsAndOfTheFormatAreCorrectlyRounded) {
  std::vector<Ext80Bits> cases = WithNegatives(EdgesOfTheReductionsAndOfTheFormat());
  // Tiny arguments whose results are subnormal or just normal.
  for (std::uint64_t significand :
       {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{0x7FFFFFFFFFFFFFFF},
        std::uint64_t{0x123456789ABCDEF}}) {
    cases.push_back({significand, 0});
  }
  for (const Ext80Bits x : cases) ExpectCorrectlyRounded(Function::kArcTangent, x);
}

TEST(Cosine, EdgesOfItsReductionsAndOfTheFormatAreCorrectlyRounded) {
  std::vector<Ext80Bits> cases = EdgesOfTheReductionsAndOfTheFormat();
  // Near multiples of π/2, where the reduction cancels most of the argument.
  for (const char* k : {"1", "2", "3", "4", "5", "7", "100", "1001", "65536", "123456789", "1e15",
                        "3e18", "5.8e18", "1e30", "1e300", "1e3000", "1e4900"}) {
    const std::vector<Ext80Bits> near = Around(NearMultipleOfHalfPi(k), 3);
    cases.insert(cases.end(), near.begin(), near.end());
  }
  for (int e = 0; e <= 16383; e += e < 200 ? 1 : 127) {
    cases.push_back(NearestToMultipleOfHalfPiAt(e));
  }
  cases.push_back(NearestToMultipleOfHalfPiAt(16383));
  for (const Ext80Bits x : WithNegatives(cases)) ExpectCorrectlyRounded(Function::kCosine, x);
}

TEST(NaturalLogarithm, EdgesOfItsReductionsAndOfTheFormatAreCorrectlyRounded) {
  std::vector<Ext80Bits> cases = EdgesOfTheReductionsAndOfTheFormat();
  // Near 1, where the result is tiny and kept relative to x − 1, and at the
  // edges of the reduction to [√2/2, √2).
  for (const Ext80Bits near : {Ext80(1).Bits(), Bits("1.4142135623730950488"),
                               Bits("0.70710678118654752440"), Bits("2.8284271247461900976")}) {
    const std::vector<Ext80Bits> around = Around(near, 8);
    cases.insert(cases.end(), around.begin(), around.end());
  }
  for (int exponent = -64; exponent <= -10; ++exponent) {
    const Ext80 step = model::ScaleByPowerOfTwo(Ext80(1), exponent);
    mpfr_t v;
    mpfr_init2(v, 200);
    for (int sign : {-1, 1}) {
      model::SetMpfr(v, step);
      mpfr_mul_si(v, v, sign, MPFR_RNDN);
      mpfr_add_ui(v, v, 1, MPFR_RNDN);
      cases.push_back(model::Ext80FromMpfr(v).Bits());
    }
    mpfr_clear(v);
  }
  for (const Ext80Bits x : cases) {
    // Zero and the negatives are the special cases below.
    if (console::IsNegative(x) || x.significand == 0) continue;
    ExpectCorrectlyRounded(Function::kNaturalLogarithm, x);
  }
}

// Arguments whose results lie nearer a rounding boundary than the first
// attempt can tell, from precise_attempt_arguments.h: the usual order must
// take the precise attempt for every one, and both orders give MPFR's
// rounding. Odd and even functions are checked at -x too.
TEST(Functions, ArgumentsNearARoundingBoundaryTakeThePreciseAttempt) {
  struct Family {
    Function f;
    std::span<const Ext80Bits> arguments;
    bool negativesToo;
  };
  const Family families[] = {
      {Function::kArcTangent, precise_attempt::kArcTangentNearZero, true},
      {Function::kArcTangent, precise_attempt::kArcTangentNearInfinity, true},
      {Function::kCosine, precise_attempt::kCosineNearZero, true},
      {Function::kNaturalLogarithm, precise_attempt::kNaturalLogarithmNearOne, false},
  };
  for (const Family& family : families) {
    ASSERT_FALSE(family.arguments.empty()) << NameOf(family.f);
    for (const Ext80Bits x : family.arguments) {
      for (const Ext80Bits argument : {x, Negated(x)}) {
        if (argument != x && !family.negativesToo) continue;
        EXPECT_TRUE(ExpectCorrectlyRounded(family.f, argument))
            << NameOf(family.f) << "(" << Hex(argument) << ") was decided by the first attempt";
      }
    }
  }
}

// Operands drawn over the whole format, over the exponents where the
// reductions do their work, and (for the logarithm) just around 1; counts
// how many needed the precise attempt.
Ext80Bits RandomOperand(std::mt19937_64& random, int lowestExponent, int highestExponent,
                        bool negativeToo) {
  std::uniform_int_distribution<int> exponent(lowestExponent, highestExponent);
  const std::uint64_t significand = random() | console::kExt80IntegerBit;
  const int biased = exponent(random) + console::kExt80ExponentBias;
  const bool negative = negativeToo && (random() & 1) != 0;
  if (biased <= 0) return MakeExt80Bits(negative, 0, significand >> (1 - biased));
  return MakeExt80Bits(negative, biased, significand);
}

struct Sweep {
  int lowestExponent;
  int highestExponent;
};

void SweepRandomOperands(Function f, std::uint64_t seed, bool negativeToo,
                         std::initializer_list<Sweep> sweeps) {
  std::mt19937_64 random(seed);
  const long cases = oracle::Cases(4000);
  for (const Sweep sweep : sweeps) {
    long precise = 0;
    for (long i = 0; i < cases; ++i) {
      const Ext80Bits x =
          RandomOperand(random, sweep.lowestExponent, sweep.highestExponent, negativeToo);
      if (ExpectCorrectlyRounded(f, x)) ++precise;
      if (::testing::Test::HasFailure()) return;
    }
    std::printf("%s, exponents %d..%d: %ld of %ld took the precise attempt\n", NameOf(f),
                sweep.lowestExponent, sweep.highestExponent, precise, cases);
  }
}

TEST(ArcTangent, RandomOperandsAreCorrectlyRounded) {
  SweepRandomOperands(Function::kArcTangent, 1, true, {{-16445, 16383}, {-40, 40}});
}

TEST(Cosine, RandomOperandsAreCorrectlyRounded) {
  SweepRandomOperands(Function::kCosine, 2, true, {{-16445, 16383}, {-40, 70}});
}

TEST(NaturalLogarithm, RandomOperandsAreCorrectlyRounded) {
  SweepRandomOperands(Function::kNaturalLogarithm, 3, false, {{-16445, 16383}, {-3, 3}});
}

TEST(NaturalLogarithm, RandomOperandsNearOneAreCorrectlyRounded) {
  std::mt19937_64 random(4);
  const long cases = oracle::Cases(4000);
  mpfr_t v;
  mpfr_init2(v, 200);
  for (long i = 0; i < cases && !::testing::Test::HasFailure(); ++i) {
    // 1 ± m 2^-k, rounded to the format.
    const int k = static_cast<int>(random() % 70) + 1;
    mpfr_set_ui(v, random(), MPFR_RNDN);
    mpfr_div_2ui(v, v, static_cast<unsigned long>(64 + k), MPFR_RNDN);
    if (random() & 1) mpfr_neg(v, v, MPFR_RNDN);
    mpfr_add_ui(v, v, 1, MPFR_RNDN);
    ExpectCorrectlyRounded(Function::kNaturalLogarithm, model::Ext80FromMpfr(v).Bits());
  }
  mpfr_clear(v);
}

// ---- Operands outside the numbers, and the exact results ----

constexpr Ext80Bits kRealIndefinite{0xC000000000000000, 0xFFFF};
constexpr Ext80Bits kSignallingNaN{0x8000000000000001, 0x7FFF};
constexpr Ext80Bits kQuietNaN{0xC000000000001234, 0xFFFF};
constexpr Ext80Bits kInfinity = model::kInfinityBits;
constexpr Ext80Bits kUnnormal{0x4000000000000000, 0x3FFF};
constexpr Ext80Bits kPseudoInfinity{0, 0x7FFF};
constexpr ArithmeticFlags kInvalid = console::kFlagInvalid;

struct SpecialCase {
  Function f;
  Ext80Bits operand;
  Ext80Bits result;
  ArithmeticFlags flags;
};

Ext80Bits RoundedHalfPi(bool negative) {
  const Ext80Bits half = NearMultipleOfHalfPi("1");
  return negative ? Negated(half) : half;
}

TEST(Functions, SpecialOperandsGiveTheX87sResultsAndFlags) {
  constexpr ArithmeticFlags kInexact = console::kFlagInexact;
  const Ext80Bits one = Ext80(1).Bits();
  const Ext80Bits zero{0, 0}, negativeZero{0, 0x8000};
  const SpecialCase cases[] = {
      {Function::kArcTangent, zero, zero, 0},
      {Function::kArcTangent, negativeZero, negativeZero, 0},
      {Function::kArcTangent, kInfinity, RoundedHalfPi(false), kInexact},
      {Function::kArcTangent, Negated(kInfinity), RoundedHalfPi(true), kInexact},
      {Function::kCosine, zero, one, 0},
      {Function::kCosine, negativeZero, one, 0},
      {Function::kCosine, kInfinity, kRealIndefinite, kInvalid},
      {Function::kCosine, Negated(kInfinity), kRealIndefinite, kInvalid},
      {Function::kNaturalLogarithm, one, zero, 0},
      {Function::kNaturalLogarithm, kInfinity, kInfinity, 0},
      {Function::kNaturalLogarithm, zero, kRealIndefinite, kInvalid},
      {Function::kNaturalLogarithm, negativeZero, kRealIndefinite, kInvalid},
      {Function::kNaturalLogarithm, Negated(one), kRealIndefinite, kInvalid},
      {Function::kNaturalLogarithm, Negated(model::kSmallestSubnormalBits), kRealIndefinite,
       kInvalid | console::kFlagDenormalOperand},
      {Function::kNaturalLogarithm, Negated(kInfinity), kRealIndefinite, kInvalid},
  };
  for (const SpecialCase& c : cases) {
    ArithmeticFlags flags = 0;
    const Ext80Bits got =
        Evaluate(c.f, c.operand, flags, functions::Attempts::kFastThenPrecise).result;
    EXPECT_EQ(Hex(got), Hex(c.result)) << NameOf(c.f) << "(" << Hex(c.operand) << ")";
    EXPECT_EQ(int{flags}, int{c.flags}) << NameOf(c.f) << "(" << Hex(c.operand) << ") flags";
  }
}

TEST(Functions, NaNsPassThroughQuietedAndOtherEncodingsAreInvalid) {
  struct Case {
    Ext80Bits operand;
    Ext80Bits result;
    ArithmeticFlags flags;
  };
  const Case cases[] = {
      {kQuietNaN, kQuietNaN, 0},
      {kSignallingNaN, {0xC000000000000001, 0x7FFF}, kInvalid},
      {Negated(kSignallingNaN), {0xC000000000000001, 0xFFFF}, kInvalid},
      {kUnnormal, kRealIndefinite, kInvalid},
      {kPseudoInfinity, kRealIndefinite, kInvalid},
      {{0x4000000000000001, 0x7FFF}, kRealIndefinite, kInvalid},  // a pseudo-NaN
  };
  for (const Function f : {Function::kArcTangent, Function::kCosine, Function::kNaturalLogarithm}) {
    for (const Case& c : cases) {
      ArithmeticFlags flags = 0;
      const Ext80Bits got =
          Evaluate(f, c.operand, flags, functions::Attempts::kFastThenPrecise).result;
      EXPECT_EQ(Hex(got), Hex(c.result)) << NameOf(f) << "(" << Hex(c.operand) << ")";
      EXPECT_EQ(int{flags}, int{c.flags}) << NameOf(f) << "(" << Hex(c.operand) << ") flags";
    }
  }
}

// A pseudo-denormal (exponent field 0, integer bit set) weighs as exponent 1.
TEST(Functions, PseudoDenormalsAreReadAsTheNormalOfTheSameValue) {
  const Ext80Bits pseudo{0x8000000000000001, 0};
  const Ext80Bits normal{0x8000000000000001, 1};
  for (const Function f : {Function::kArcTangent, Function::kCosine, Function::kNaturalLogarithm}) {
    ArithmeticFlags pseudoFlags = 0, normalFlags = 0;
    const auto attempts = functions::Attempts::kFastThenPrecise;
    EXPECT_EQ(Hex(Evaluate(f, pseudo, pseudoFlags, attempts).result),
              Hex(Evaluate(f, normal, normalFlags, attempts).result))
        << NameOf(f);
    EXPECT_EQ(int{pseudoFlags}, normalFlags | console::kFlagDenormalOperand) << NameOf(f);
  }
}

// The public entry points add to the caller's flags and never clear them.
TEST(Functions, FlagsAccumulate) {
  ArithmeticFlags flags = console::kFlagOverflow;
  const Ext80Bits result = functions::Cosine(Ext80(0).Bits(), flags);
  EXPECT_EQ(Hex(result), Hex(Ext80(1).Bits()));
  EXPECT_EQ(int{flags}, int{console::kFlagOverflow});
  EXPECT_EQ(Hex(functions::ArcTangent(Ext80(1).Bits(), flags)),
            Hex(Bits("0.78539816339744830962")));
  EXPECT_EQ(int{flags}, console::kFlagOverflow | console::kFlagInexact);
}

// The layer's functions on Ext80 give the same bits on either back end and
// raise no fault for these; the faults they meet end the run at the call
// (arithmetic_faults_test.cpp).
TEST(Functions, TheLayerRaisesTheirConditionsInTheArithmetic) {
  console::StartArithmetic();
  const Ext80 third = model::Ext80FromText("0.333");
  ArithmeticFlags flags = 0;
  EXPECT_EQ(Hex(console::ArcTangent(third).Bits()),
            Hex(functions::ArcTangent(third.Bits(), flags)));
  EXPECT_EQ(Hex(console::Cosine(third).Bits()), Hex(functions::Cosine(third.Bits(), flags)));
  EXPECT_EQ(Hex(console::NaturalLogarithm(third).Bits()),
            Hex(functions::NaturalLogarithm(third.Bits(), flags)));
  EXPECT_EQ(int{console::arithmetic::RaisedFaults()}, 0);
}

}  // namespace
