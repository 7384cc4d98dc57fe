// The integer part, the fraction and the conversions to int64: a table of
// cases whose answers are known by hand (signs of zeros, halves, the ends of
// the int64 range), random operands against MPFR's exact mpfr_trunc,
// mpfr_frac and mpfr_round (halves away from zero too), and π against
// MPFR's own.
#include "functions/integer_parts.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include <console/ext80.h>
#include <console/math_functions.h>

#include "ext80/arithmetic.h"
#include "ext80/encoding.h"
#include "ext80/working_arithmetic.h"
#include "ext80_mpfr.h"
#include "oracle_cases.h"

namespace {

using model::Hex;

using console::ArithmeticFlags;
using console::Ext80;
using console::Ext80Bits;
using console::MakeExt80Bits;
namespace functions = console::functions;

constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
constexpr ArithmeticFlags kInvalid = console::kFlagInvalid;
constexpr ArithmeticFlags kInexact = console::kFlagInexact;
constexpr ArithmeticFlags kDenormal = console::kFlagDenormalOperand;
constexpr Ext80Bits kRealIndefinite{0xC000000000000000, 0xFFFF};

Ext80Bits Bits(const char* text) {
  return model::Ext80FromText(text).Bits();
}

Ext80Bits NegativeZero() {
  return {0, 0x8000};
}

struct Row {
  Ext80Bits x;
  Ext80Bits integerPart, fractionalPart;
  std::int64_t truncated, rounded;
};

// 2^63 − 1/2, the largest value below 2^63 with a fraction, and its
// negative; 2^63 − 1 and −2^63, the ends of the range; −2^63 − 1.
const Ext80Bits kTwoTo63LessHalf{0xFFFFFFFFFFFFFFFF, 0x403D};
const Ext80Bits kTwoTo63{0x8000000000000000, 0x403E};
const Ext80Bits kJustBelowHalf{0xFFFFFFFFFFFFFFFF, 0x3FFD};

TEST(IntegerParts, TableOfHandPickedCases) {
  const std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  const Row rows[] = {
      {Bits("0"), Bits("0"), Bits("0"), 0, 0},
      {NegativeZero(), NegativeZero(), NegativeZero(), 0, 0},
      {Bits("2.5"), Bits("2"), Bits("0.5"), 2, 3},
      {Bits("-2.5"), Bits("-2"), Bits("-0.5"), -2, -3},
      {Bits("3.5"), Bits("3"), Bits("0.5"), 3, 4},
      {Bits("-0.5"), NegativeZero(), Bits("-0.5"), 0, -1},
      {Bits("0.5"), Bits("0"), Bits("0.5"), 0, 1},
      {kJustBelowHalf, Bits("0"), kJustBelowHalf, 0, 0},
      {Bits("-0.25"), NegativeZero(), Bits("-0.25"), 0, 0},
      {Bits("-3"), Bits("-3"), NegativeZero(), -3, -3},
      {Bits("3"), Bits("3"), Bits("0"), 3, 3},
      {Bits("2.75"), Bits("2"), Bits("0.75"), 2, 3},
      {Bits("-1.25"), Bits("-1"), Bits("-0.25"), -1, -1},
      {Bits("1e-4000"), Bits("0"), Bits("1e-4000"), 0, 0},
      {Bits("-123456789.75"), Bits("-123456789"), Bits("-0.75"), -123456789, -123456790},
      {kTwoTo63LessHalf, Bits("9223372036854775807"), Bits("0.5"), kLargest, kIndefinite},
      {console::Negated(kTwoTo63LessHalf), Bits("-9223372036854775807"), Bits("-0.5"), -kLargest,
       std::numeric_limits<std::int64_t>::min()},
      {Bits("9223372036854775807"), Bits("9223372036854775807"), Bits("0"), kLargest, kLargest},
      {kTwoTo63, kTwoTo63, Bits("0"), kIndefinite, kIndefinite},
      {console::Negated(kTwoTo63), console::Negated(kTwoTo63), NegativeZero(),
       std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
      {Bits("-9223372036854775809"), Bits("-9223372036854775809"), NegativeZero(), kIndefinite,
       kIndefinite},
      {Bits("1e30"), Bits("1e30"), Bits("0"), kIndefinite, kIndefinite},
      {model::kLargestExt80.Bits(), model::kLargestExt80.Bits(), Bits("0"), kIndefinite,
       kIndefinite},
      {model::kSmallestSubnormalBits, Bits("0"), model::kSmallestSubnormalBits, 0, 0},
      // A pseudo-denormal reads as the normal of its value, re-encoded so.
      {{0x8000000000000001, 0x8000}, NegativeZero(), {0x8000000000000001, 0x8001}, 0, 0},
      {model::kInfinityBits, model::kInfinityBits, kRealIndefinite, kIndefinite, kIndefinite},
      {console::Negated(model::kInfinityBits), console::Negated(model::kInfinityBits),
       kRealIndefinite, kIndefinite, kIndefinite},
      {model::kQuietNaNBits, model::kQuietNaNBits, model::kQuietNaNBits, kIndefinite, kIndefinite},
      {{0x8000000000000001, 0x7FFF},
       {0xC000000000000001, 0x7FFF},
       {0xC000000000000001, 0x7FFF},
       kIndefinite,
       kIndefinite},  // signalling: quieted
      {{0x4000000000000000, 0x3FFF},
       kRealIndefinite,
       kRealIndefinite,
       kIndefinite,
       kIndefinite},  // an unnormal
  };
  for (const Row& row : rows) {
    ArithmeticFlags flags = 0;
    EXPECT_EQ(Hex(functions::IntegerPart(row.x, flags)), Hex(row.integerPart)) << Hex(row.x);
    EXPECT_EQ(Hex(functions::FractionalPart(row.x, flags)), Hex(row.fractionalPart)) << Hex(row.x);
    EXPECT_EQ(functions::TruncateToInt64(row.x, flags), row.truncated) << Hex(row.x);
    EXPECT_EQ(functions::RoundHalfAwayToInt64(row.x, flags), row.rounded) << Hex(row.x);
  }
}

// The flags, as frndint (toward zero), fprem by 1 and fistp raise them:
// the stores to an integer note no denormal operand.
TEST(IntegerParts, FlagsAreTheX87Instructions) {
  struct Case {
    Ext80Bits x;
    ArithmeticFlags integerPart, fractionalPart, truncated, rounded;
  };
  const Case cases[] = {
      {Bits("2"), 0, 0, 0, 0},
      {Bits("2.5"), kInexact, 0, kInexact, kInexact},
      {Bits("-0.5"), kInexact, 0, kInexact, kInexact},
      {model::kSmallestSubnormalBits, kDenormal | kInexact, kDenormal, kInexact, kInexact},
      {kTwoTo63LessHalf, kInexact, 0, kInexact, kInvalid},
      {kTwoTo63, 0, 0, kInvalid, kInvalid},
      {model::kInfinityBits, 0, kInvalid, kInvalid, kInvalid},
      {model::kQuietNaNBits, 0, 0, kInvalid, kInvalid},
      {{0x8000000000000001, 0x7FFF}, kInvalid, kInvalid, kInvalid, kInvalid},
      {{0, 0x7FFF}, kInvalid, kInvalid, kInvalid, kInvalid},  // a pseudo-infinity
  };
  for (const Case& c : cases) {
    ArithmeticFlags flags = 0;
    functions::IntegerPart(c.x, flags);
    EXPECT_EQ(int{flags}, int{c.integerPart}) << "IntegerPart " << Hex(c.x);
    flags = 0;
    functions::FractionalPart(c.x, flags);
    EXPECT_EQ(int{flags}, int{c.fractionalPart}) << "FractionalPart " << Hex(c.x);
    flags = 0;
    functions::TruncateToInt64(c.x, flags);
    EXPECT_EQ(int{flags}, int{c.truncated}) << "Truncate " << Hex(c.x);
    flags = 0;
    functions::RoundHalfAwayToInt64(c.x, flags);
    EXPECT_EQ(int{flags}, int{c.rounded}) << "Round " << Hex(c.x);
  }
}

// An operand with at most 70 integer bits and a random amount of fraction,
// halves and subnormals among them.
Ext80Bits RandomOperand(std::mt19937_64& random) {
  const bool negative = (random() & 1) != 0;
  std::uint64_t significand = random() | console::kExt80IntegerBit;
  const int kind = static_cast<int>(random() % 8);
  int exponent = static_cast<int>(random() % 80) - 8;
  if (kind == 0) significand &= ~((std::uint64_t{1} << (random() % 64)) - 1);  // few fraction bits
  if (kind == 1 && exponent >= 0 && exponent < 63) {                           // an exact half
    significand &= ~((std::uint64_t{1} << (63 - exponent)) - 1);
    significand |= std::uint64_t{1} << (62 - exponent);
  }
  if (kind == 2) exponent = static_cast<int>(random() % 32767) - 16445;
  const int biased = exponent + console::kExt80ExponentBias;
  if (biased <= 0) return MakeExt80Bits(negative, 0, (significand >> (1 - biased)) | 1);
  return MakeExt80Bits(negative, biased, significand);
}

// Whether an MPFR integer fits an int64.
bool FitsInt64(mpfr_t integer) {
  return mpfr_cmp_si_2exp(integer, -1, 63) >= 0 && mpfr_cmp_si_2exp(integer, 1, 63) < 0;
}

// The int64 an MPFR integer holds, or the integer indefinite outside the range.
std::int64_t Int64Of(mpfr_t integer) {
  static_assert(sizeof(long) == sizeof(std::int64_t));
  return FitsInt64(integer) ? mpfr_get_si(integer, MPFR_RNDN) : kIndefinite;
}

TEST(IntegerParts, RandomOperandsAgreeWithMpfr) {
  std::mt19937_64 random(251);
  model::MpfrNumber x(64), part(64);
  for (long i = 0; i < oracle::Cases(300000) && !::testing::Test::HasFailure(); ++i) {
    const Ext80Bits bits = RandomOperand(random);
    model::SetMpfr(x.get(), Ext80::FromBits(bits));
    const bool inexact = !mpfr_integer_p(x.get());
    ArithmeticFlags flags = 0;

    mpfr_trunc(part.get(), x.get());
    EXPECT_EQ(Hex(functions::IntegerPart(bits, flags)),
              Hex(model::Ext80FromMpfr(part.get()).Bits()))
        << "IntegerPart " << Hex(bits);
    const std::int64_t truncated = Int64Of(part.get());
    bool outOfRange = !FitsInt64(part.get());
    EXPECT_EQ(functions::TruncateToInt64(bits, flags), truncated) << "Truncate " << Hex(bits);

    mpfr_frac(part.get(), x.get(), MPFR_RNDN);  // exact, with x's sign
    EXPECT_EQ(Hex(functions::FractionalPart(bits, flags)),
              Hex(model::Ext80FromMpfr(part.get()).Bits()))
        << "FractionalPart " << Hex(bits);

    mpfr_round(part.get(), x.get());  // halves away from zero
    const std::int64_t rounded = Int64Of(part.get());
    outOfRange = outOfRange || !FitsInt64(part.get());
    EXPECT_EQ(functions::RoundHalfAwayToInt64(bits, flags), rounded) << "Round " << Hex(bits);

    ArithmeticFlags expected = 0;
    // IntegerPart and FractionalPart note a subnormal operand.
    if (console::ClassOf(bits) == console::Ext80Class::kSubnormal) expected |= kDenormal;
    if (inexact) expected |= kInexact;
    if (outOfRange) expected |= kInvalid;
    // A conversion out of range raises invalid alone; the other three
    // calls raise their inexact all the same.
    EXPECT_EQ(int{flags}, int{expected}) << Hex(bits);
  }
}

TEST(Pi, IsPiRoundedToNearest) {
  model::MpfrNumber pi(64);
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  EXPECT_EQ(Hex(console::Pi().Bits()), Hex(model::Ext80FromMpfr(pi.get()).Bits()));
  constexpr Ext80 kPi = console::Pi();
  EXPECT_EQ(Hex(kPi.Bits()), "4000:C90FDAA22168C235");
}

// The layer's functions, on either back end: the same bits, their
// conditions in the working arithmetic, and the conversions' refusal as a
// run-time error at the call.
TEST(IntegerParts, TheLayersFunctionsRaiseTheirConditions) {
  console::StartArithmetic();
  EXPECT_EQ(Hex(console::IntegerPart(model::Ext80FromText("-2.5")).Bits()), Hex(Bits("-2")));
  EXPECT_EQ(Hex(console::FractionalPart(model::Ext80FromText("-2.5")).Bits()), Hex(Bits("-0.5")));
  EXPECT_EQ(console::Truncate(model::Ext80FromText("-2.5")), -2);
  EXPECT_EQ(console::Round(model::Ext80FromText("-2.5")), -3);
  EXPECT_EQ(console::Round(model::Ext80FromText("2.5")), 3);
  EXPECT_EQ(console::Round(Ext80::FromBits(console::Negated(kTwoTo63LessHalf))),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(int{console::arithmetic::RaisedFaults()}, 0);
  console::StartArithmetic();
}

TEST(IntegerParts, AConversionOutOfRangeEndsTheRunWith207) {
  EXPECT_EXIT(
      {
        console::StartArithmetic();
        console::Round(Ext80::FromBits(kTwoTo63LessHalf), console::PlaceOfLine(0x77));
      },
      ::testing::ExitedWithCode(207), "");
  EXPECT_EXIT(
      {
        console::StartArithmetic();
        console::Truncate(model::Opaque(1) / model::Opaque(0), console::PlaceOfLine(0x78));
      },
      ::testing::ExitedWithCode(200), "");
  EXPECT_EXIT(
      {
        console::StartArithmetic();
        console::FractionalPart(Ext80::FromBits(model::kInfinityBits), console::PlaceOfLine(0x79));
      },
      ::testing::ExitedWithCode(207), "");
}

}  // namespace
