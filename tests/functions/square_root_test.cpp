// The square root against MPFR: every result must be MPFR's own rounding of
// √x to the 64-bit format, with exactly the flags that rounding and the
// operand call for, on random operands over the whole format, on exact
// squares, and on the hardest cases there are: operands nearest the squares
// of the rounding midpoints, whose roots lie a hair from a midpoint.
#include "functions/square_root.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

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
using console::Negated;
using console::UInt128;

struct Outcome {
  Ext80Bits value;
  ArithmeticFlags flags;
};

// √x for a positive finite x, rounded by MPFR to 64 bits, and the flags it
// must raise. The root of any Ext80 is normal, so no exponent range is
// needed: 2^-8222.5 ≤ √x < 2^8192.
Outcome Reference(Ext80Bits x) {
  model::MpfrNumber operand(64), root(64);
  model::SetMpfr(operand.get(), Ext80::FromBits(x));
  const int inexact = mpfr_sqrt(root.get(), operand.get(), MPFR_RNDN);
  ArithmeticFlags flags = 0;
  if (inexact != 0) flags |= console::kFlagInexact;
  if (console::ClassOf(x) == console::Ext80Class::kSubnormal) {
    flags |= console::kFlagDenormalOperand;
  }
  return {model::Ext80FromMpfr(root.get()).Bits(), flags};
}

void ExpectCorrectlyRounded(Ext80Bits x) {
  const Outcome expected = Reference(x);
  ArithmeticFlags flags = 0;
  const Ext80Bits got = console::functions::SquareRoot(x, flags);
  EXPECT_EQ(Hex(got), Hex(expected.value)) << "sqrt(" << Hex(x) << ")";
  EXPECT_EQ(int{flags}, int{expected.flags}) << "sqrt(" << Hex(x) << ") flags";
}

// The finite Ext80 values just below, at and just above v.
std::vector<Ext80Bits> Around(Ext80Bits v, int steps) {
  std::vector<Ext80Bits> values{v};
  Ext80 up = Ext80::FromBits(v), down = Ext80::FromBits(v);
  for (int i = 0; i < steps; ++i) {
    up = model::NextUp(up);
    down = model::NextDown(down);
    for (const Ext80 neighbour : {up, down}) {
      const Ext80Bits bits = neighbour.Bits();
      if (console::IsFinite(bits) && !console::IsNegative(bits) && bits.significand != 0) {
        values.push_back(bits);
      }
    }
  }
  return values;
}

Ext80Bits RandomOperand(std::mt19937_64& random, int lowestExponent, int highestExponent) {
  std::uniform_int_distribution<int> exponent(lowestExponent, highestExponent);
  const std::uint64_t significand = random() | console::kExt80IntegerBit;
  const int biased = exponent(random) + console::kExt80ExponentBias;
  if (biased <= 0) {
    const std::uint64_t denormal = significand >> (1 - biased);
    return MakeExt80Bits(false, 0, denormal == 0 ? 1 : denormal);
  }
  return MakeExt80Bits(false, biased, significand);
}

TEST(SquareRoot, RandomOperandsOverTheWholeFormatAreCorrectlyRounded) {
  std::mt19937_64 random(25);
  const long cases = oracle::Cases(200000);
  for (long i = 0; i < cases && !::testing::Test::HasFailure(); ++i) {
    ExpectCorrectlyRounded(RandomOperand(random, -16445, 16383));
    ExpectCorrectlyRounded(RandomOperand(random, -70, 70));
  }
}

// The midpoint q/2 × 2^k between two neighbouring 64-bit significands has a
// 65-bit odd q; the Ext80 values nearest q² 2^(2k) (which takes 129 or 130
// bits) have roots within a fraction of 2^-64 units of that midpoint, where
// a root estimated with too few bits rounds the wrong way.
std::vector<Ext80Bits> NearSquaresOfMidpoints(std::mt19937_64& random, int count) {
  std::vector<Ext80Bits> operands;
  model::MpfrNumber q(65), square(130), rounded(64);
  // The root q 2^(s − 65) in [2^(s−1), 2^s); its square within the format
  // (subnormal at the lowest s, 2^-16444 and up).
  std::uniform_int_distribution<int> scale(-8221, 8191);
  for (int i = 0; i < count; ++i) {
    // q in [2^64, 2^65), odd; a quarter of the draws at the ends of the range.
    std::uint64_t low = random() | 1;
    if (i % 8 == 0) low = (random() % 65536) | 1;
    if (i % 8 == 1) low = ~(random() % 65536);
    model::SetMpfr(q.get(), Ext80::FromBits(console::Ext80BitsOfInteger(false, low)));
    mpfr_set_ui_2exp(rounded.get(), 1, 64, MPFR_RNDN);
    mpfr_add(q.get(), q.get(), rounded.get(), MPFR_RNDN);  // exact at 65 bits
    mpfr_sqr(square.get(), q.get(), MPFR_RNDN);            // exact at 130 bits
    mpfr_set(rounded.get(), square.get(), MPFR_RNDN);
    mpfr_mul_2si(rounded.get(), rounded.get(), 2 * scale(random) - 130, MPFR_RNDN);
    for (const Ext80Bits x : Around(model::Ext80FromMpfr(rounded.get()).Bits(), 2)) {
      operands.push_back(x);
    }
  }
  return operands;
}

TEST(SquareRoot, OperandsNearTheSquaresOfMidpointsAreCorrectlyRounded) {
  std::mt19937_64 random(26);
  for (const Ext80Bits x : NearSquaresOfMidpoints(random, static_cast<int>(oracle::Cases(40000)))) {
    ExpectCorrectlyRounded(x);
    if (::testing::Test::HasFailure()) return;
  }
}

// Squares of numbers of up to 32 bits are exact, and so are their roots: no
// inexact flag. One bit less or more is not.
TEST(SquareRoot, ExactSquaresHaveExactRoots) {
  std::mt19937_64 random(27);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t root = (random() >> (32 + random() % 32)) | 1;
    const Ext80Bits square = console::Ext80BitsOfInteger(false, root * root);
    for (const int power : {0, -8222, -8200, -100, 1, 31, 8159}) {
      for (const Ext80Bits x :
           Around(model::ScaleByPowerOfTwo(Ext80::FromBits(square), 2 * power).Bits(), 1)) {
        ExpectCorrectlyRounded(x);
      }
    }
  }
  ArithmeticFlags flags = 0;
  EXPECT_EQ(Hex(console::functions::SquareRoot(Ext80(4).Bits(), flags)), Hex(Ext80(2).Bits()));
  EXPECT_EQ(Hex(console::functions::SquareRoot(model::Ext80FromText("0.25").Bits(), flags)),
            Hex(model::Ext80FromText("0.5").Bits()));
  EXPECT_EQ(int{flags}, 0);
}

TEST(SquareRoot, EdgesOfTheFormatAreCorrectlyRounded) {
  std::vector<Ext80Bits> cases;
  for (const Ext80Bits edge : {model::kLargestExt80.Bits(), model::kSmallestNormalExt80.Bits(),
                               model::kSmallestSubnormalBits, Ext80Bits{0x7FFFFFFFFFFFFFFF, 0},
                               Ext80(1).Bits(), Ext80(2).Bits(), Ext80(3).Bits()}) {
    for (const Ext80Bits x : Around(edge, 3)) cases.push_back(x);
  }
  for (int exponent = -16445; exponent <= 16383; exponent += 61) {
    for (const Ext80Bits x : Around(model::ScaleByPowerOfTwo(Ext80(1), exponent).Bits(), 2)) {
      cases.push_back(x);
    }
  }
  // Significands all ones and just above one at both exponent parities, and
  // pseudo-denormals, read with exponent 1.
  for (const std::uint16_t exponent : {0x3FFE, 0x3FFF, 0x4000, 0x0001, 0x0002, 0x7FFE, 0x7FFD}) {
    for (const std::uint64_t significand :
         {~std::uint64_t{0}, ~std::uint64_t{0} - 1, console::kExt80IntegerBit + 1,
          console::kExt80IntegerBit | (console::kExt80IntegerBit >> 1)}) {
      cases.push_back(MakeExt80Bits(false, exponent, significand));
    }
  }
  cases.push_back({0x8000000000000001, 0});
  cases.push_back({0xFFFFFFFFFFFFFFFF, 0});
  for (const Ext80Bits x : cases) ExpectCorrectlyRounded(x);
}

// The integer root alone, from the very ends of its range: floor(√n) and the
// remainder, checked by the identity r² + remainder = n with remainder ≤ 2r.
TEST(SquareRoot, IntegerRootIsTheFloorWithItsRemainder) {
  std::mt19937_64 random(28);
  const auto check = [](UInt128 n) {
    const console::functions::IntegerRoot root = console::functions::IntegerSquareRoot(n);
    const UInt128 square = console::MultiplyWide(root.root, root.root);
    EXPECT_EQ(console::Add(square, root.remainder), n) << std::hex << n.high << " " << n.low;
    EXPECT_FALSE(console::IsLess({root.root >> 63, root.root << 1}, root.remainder))
        << std::hex << n.high << " " << n.low;
  };
  const std::uint64_t kTop = ~std::uint64_t{0};
  for (const UInt128 n : {UInt128{std::uint64_t{1} << 62, 0}, UInt128{kTop, kTop}, UInt128{kTop, 0},
                          UInt128{kTop - 1, 1}, UInt128{std::uint64_t{1} << 62, 1}}) {
    check(n);
  }
  for (long i = 0; i < oracle::Cases(1000000) && !::testing::Test::HasFailure(); ++i) {
    const std::uint64_t high = random() | (std::uint64_t{1} << 62);
    check({i % 2 == 0 ? high : high | console::kExt80IntegerBit, random()});
    // Perfect squares and their neighbours.
    const std::uint64_t r = random() | console::kExt80IntegerBit;
    const UInt128 square = console::MultiplyWide(r, r);
    check(square);
    check(console::Subtract(square, {0, 1}));
    check(console::Add(square, {0, 2 * (r & 0xFFFF)}));
  }
}

constexpr Ext80Bits kRealIndefinite{0xC000000000000000, 0xFFFF};
constexpr Ext80Bits kInfinity = model::kInfinityBits;
constexpr ArithmeticFlags kInvalid = console::kFlagInvalid;

// As fsqrt treats them: a negative operand is refused before its being
// subnormal is noted.
TEST(SquareRoot, SpecialOperandsGiveTheX87sResultsAndFlags) {
  struct Case {
    Ext80Bits operand, result;
    ArithmeticFlags flags;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0}, 0},
      {{0, 0x8000}, {0, 0x8000}, 0},
      {kInfinity, kInfinity, 0},
      {Negated(kInfinity), kRealIndefinite, kInvalid},
      {Negated(Ext80(1).Bits()), kRealIndefinite, kInvalid},
      {Negated(model::kSmallestSubnormalBits), kRealIndefinite, kInvalid},
      {{0x8000000000000001, 0x8000}, kRealIndefinite, kInvalid},  // a negative pseudo-denormal
      {Negated(model::kLargestExt80.Bits()), kRealIndefinite, kInvalid},
      {{0xC000000000001234, 0xFFFF}, {0xC000000000001234, 0xFFFF}, 0},
      {{0x8000000000000001, 0x7FFF}, {0xC000000000000001, 0x7FFF}, kInvalid},
      {{0x8000000000000001, 0xFFFF}, {0xC000000000000001, 0xFFFF}, kInvalid},
      {{0x4000000000000000, 0x3FFF}, kRealIndefinite, kInvalid},  // an unnormal
      {{0, 0x7FFF}, kRealIndefinite, kInvalid},                   // a pseudo-infinity
      {{0x4000000000000001, 0x7FFF}, kRealIndefinite, kInvalid},  // a pseudo-NaN
      {model::kSmallestSubnormalBits,
       {0xB504F333F9DE6484, 0x1FE0},
       console::kFlagDenormalOperand | console::kFlagInexact},
      {{0x8000000000000001, 0},
       {0x8000000000000000, 0x2000},
       console::kFlagDenormalOperand | console::kFlagInexact},
  };
  for (const Case& c : cases) {
    ArithmeticFlags flags = 0;
    EXPECT_EQ(Hex(console::functions::SquareRoot(c.operand, flags)), Hex(c.result))
        << "sqrt(" << Hex(c.operand) << ")";
    EXPECT_EQ(int{flags}, int{c.flags}) << "sqrt(" << Hex(c.operand) << ") flags";
  }
}

// The layer's square root, fsqrt on the x87 or the portable code, gives the
// portable code's bits, and joins its inexact flag to the working arithmetic.
TEST(SquareRoot, TheLayersFunctionGivesThePortableBits) {
  console::StartArithmetic();
  std::mt19937_64 random(29);
  for (int i = 0; i < 10000; ++i) {
    const Ext80Bits x = RandomOperand(random, -16445, 16383);
    ArithmeticFlags flags = 0;
    EXPECT_EQ(Hex(console::SquareRoot(Ext80::FromBits(x)).Bits()),
              Hex(console::functions::SquareRoot(x, flags)));
  }
  EXPECT_EQ(Hex(console::SquareRoot(Ext80(-0.0f)).Bits()), Hex({0, 0x8000}));
  EXPECT_EQ(int{console::arithmetic::RaisedFaults()}, 0);
  console::StartArithmetic();
}

TEST(SquareRoot, OfANegativeNumberEndsTheRunWith207AtItsPlace) {
  EXPECT_EXIT(
      {
        console::StartArithmetic();
        console::SquareRoot(model::Opaque(-2), console::PlaceOfLine(0x1234));
      },
      ::testing::ExitedWithCode(207), "");
}

}  // namespace
