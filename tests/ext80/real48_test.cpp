// The 48-bit storage format against an exact model built on MPFR, and the
// way a failing store ends a run.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include <console/math_functions.h>
#include <console/real48.h>

#include "ext80/working_arithmetic.h"
#include "ext80_mpfr.h"
#include "real48_model.h"
#include "standard_output_alone.h"

using model::operator""_ext80;
using model::ScaleByPowerOfTwo;

namespace {

using console::Ext80;
using console::Real48;

// The steps above 1 are 2^-39 wide, so 1 + 2^-40 is a tie and goes up, where ties-to-even would
// give 1. 1 + 2^-41 is a quarter step and drops back to 1.
TEST(StoreReal48, RoundsTiesAwayFromZeroWithinTheFormatsRange) {
  EXPECT_EQ(console::RoundToReal48(1 + ScaleByPowerOfTwo(1, -40)).value,
            console::RoundToReal48(1 + ScaleByPowerOfTwo(1, -39)).value);
  EXPECT_EQ(console::RoundToReal48(1 + ScaleByPowerOfTwo(1, -41)).value, console::kReal48One);
  // 2^-129 would need exponent byte 0, which means zero, so it is not rounded up to the smallest
  // value, 2^-128. The sign goes too.
  EXPECT_EQ(console::RoundToReal48(-ScaleByPowerOfTwo(1, -129)).value, console::kReal48Zero);
  EXPECT_EQ(console::RoundToReal48(1.0_ext80).value, console::kReal48One);
  EXPECT_EQ(console::RoundToReal48(-1.0_ext80).value, console::kReal48MinusOne);
  EXPECT_EQ(console::RoundToReal48(-0.0_ext80).value, console::kReal48Zero);
  EXPECT_TRUE(console::RoundToReal48(ScaleByPowerOfTwo(1, 127)).overflow);
  EXPECT_TRUE(console::RoundToReal48(1e39_ext80).overflow);
  // This is the tie just above the largest value, (2 - 2^-39) × 2^126. Rounding carries it to
  // 2^127, whose exponent byte would be 127 + 129 = 256.
  EXPECT_TRUE(
      console::RoundToReal48((2 - ScaleByPowerOfTwo(1, -40)) * ScaleByPowerOfTwo(1, 126)).overflow);
  EXPECT_FALSE(
      console::RoundToReal48((2 - ScaleByPowerOfTwo(1, -39)) * ScaleByPowerOfTwo(1, 126)).overflow);
  EXPECT_EQ(console::RoundToReal48(ScaleByPowerOfTwo(1, -128)).value,
            console::Real48FromWords(0x0001, 0x0000, 0x0000));
}

// loopsum's step 9/19, divided in Ext80 and stored, is exact 9/19 rounded
// once to 40 bits: the Ext80 quotient lies far from a 40-bit midpoint.
TEST(StoreReal48, StepOfLoopsumIsNineNineteenthsRoundedOnce) {
  mpfr_t nineNineteenths;
  mpfr_init2(nineNineteenths, 256);
  mpfr_set_ui(nineNineteenths, 9, MPFR_RNDN);
  mpfr_div_ui(nineNineteenths, nineNineteenths, 19, MPFR_RNDN);
  const model::Stored expected = model::StoreReal48(nineNineteenths);
  mpfr_clear(nineNineteenths);
  // The Ext80 quotient is off by at most 2^-25 of a 40-bit unit, so a distance of 0.01 from the
  // midpoint rules out a different result from rounding twice.
  ASSERT_GT(std::fabs(expected.fractionOfUnit - 0.5), 0.01);
  console::StartArithmetic();
  const Ext80 nine = model::Opaque(9);
  EXPECT_EQ(console::StoreReal48(nine / 19).bytes, expected.bytes);
}

// A store that fails, by overflow or by a fault of the arithmetic before it,
// ends the run with the code and the place 0000:line of the store, in
// hexadecimal, on standard output.
struct FailingCall {
  // Also the exit status of the process, so it must stay below 256.
  std::uint16_t code;
  unsigned line;  // taken on the line of the call itself
  void (*call)();
};

Ext80 Zero() {
  const Ext80 zero = model::Opaque(0);
  return zero;
}

Ext80 Largest() {
  const Ext80 largest = model::Opaque(model::kLargestExt80);
  return largest;
}

// The line is printed in hexadecimal: 300 appears as 0000:012C.
std::string ErrorLineAt(std::uint16_t code, unsigned line) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03u at 0000:%04X.\r\n", code, line);
  return text;
}

// Runs in the child process of the death test. EXPECT_EXIT matches what the child writes to
// standard error, so the output has to be arranged before the failing call, which does not return.
void RunAndShowStandardOutput(const FailingCall& failing) {
  console::StartArithmetic();
  harness::ShowStandardOutputAlone();
  failing.call();
}

TEST(FailingStore, EndsTheRunWithTheCodeAndTheLineOfTheCall) {
  // Keep each entry on one source line, since __LINE__ and the store must name the same one. The
  // lambdas capture nothing, as a plain function pointer requires.
  const FailingCall calls[] = {
      {205, __LINE__, [] { console::StoreReal48(1e39_ext80); }},
      {205, __LINE__, [] { console::StoreReal48(-ScaleByPowerOfTwo(1, 127)); }},
      {205, __LINE__, [] { console::StoreReal48(Largest() * Largest()); }},
      {200, __LINE__, [] { console::StoreReal48(1 / Zero()); }},
      {207, __LINE__, [] { console::StoreReal48(console::NaturalLogarithm(-1)); }},
      {207, __LINE__, [] { console::StoreReal48(console::NaturalLogarithm(Zero())); }},
      {207, __LINE__, [] { console::StoreReal48(Zero() / Zero()); }},
      // Several faults at once: the x87's priority, invalid operation first.
      {207, __LINE__, [] { console::StoreReal48((1 / Zero()) + (Zero() / Zero())); }},
      {200, __LINE__, [] { console::StoreReal48((Largest() * Largest()) + (1 / Zero())); }},
  };
  for (const FailingCall& failing : calls) {
    SCOPED_TRACE(failing.line);
    EXPECT_EXIT(RunAndShowStandardOutput(failing), testing::ExitedWithCode(failing.code),
                testing::Eq(ErrorLineAt(failing.code, failing.line)));
  }
}

TEST(LoadReal48, ExponentByteZeroGivesZeroWhateverTheOtherBytes) {
  // The exponent is the low byte of the first word, 0 in all three values.
  for (const std::uint16_t low : {0x0000, 0xFF00, 0x1200}) {
    const Ext80 value = console::LoadReal48(console::Real48FromWords(low, 0xFFFF, 0xFFFF));
    EXPECT_EQ(value, 0.0_ext80);
    // -0 compares equal to +0, so the sign bit set in the last word needs this separate check.
    EXPECT_FALSE(console::IsNegative(value.Bits()));
  }
}

TEST(LoadReal48, IsExactAndStoringItAgainGivesTheSameBytes) {
  std::mt19937_64 random(7);
  mpfr_t expected, actual;
  mpfr_inits2(64, expected, actual, nullptr);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t r = random();
    // Runs from 1 to 255, leaving out the byte that means zero.
    const unsigned exponent = 1 + static_cast<unsigned>(r % 255);
    const std::uint64_t fraction = (r >> 8) & ((1ull << 39) - 1);
    const bool negative = (r >> 63) != 0;
    // The 39 fraction bits are split 8, 16 and 15 from the low end, with the sign above the last.
    // 1.5 has exponent 129 and fraction 2^38, giving the words 0x0081, 0x0000, 0x4000.
    const Real48 stored = console::Real48FromWords(
        static_cast<std::uint16_t>(exponent | (fraction & 0xFF) << 8),
        static_cast<std::uint16_t>(fraction >> 8),
        static_cast<std::uint16_t>((fraction >> 24) | (negative ? 0x8000u : 0u)));
    // (1 + fraction / 2^39) × 2^(exponent - 129), exactly.
    mpfr_set_ui(expected, 1, MPFR_RNDN);
    // Building the 40-bit integer 2^39 + fraction before scaling keeps each step exact in 64 bits.
    mpfr_mul_2ui(expected, expected, 39, MPFR_RNDN);
    mpfr_add_ui(expected, expected, fraction, MPFR_RNDN);
    mpfr_mul_2si(expected, expected, static_cast<long>(exponent) - 129 - 39, MPFR_RNDN);
    if (negative) mpfr_neg(expected, expected, MPFR_RNDN);
    model::SetMpfr(actual, console::LoadReal48(stored));
    ASSERT_EQ(mpfr_cmp(actual, expected), 0) << "exponent " << exponent;
    ASSERT_EQ(console::RoundToReal48(console::LoadReal48(stored)).value, stored);
  }
  mpfr_clears(expected, actual, nullptr);
}

TEST(ArithmeticFaults, UnderflowAndInexactAreNotFaults) {
  console::StartArithmetic();
  const Ext80 tiny = model::Opaque(model::kSmallestNormalExt80);
  const Ext80 third = model::Opaque(1.0_ext80 / 3);
  // The product is far below the smallest denormal, so it becomes zero and the store must return
  // normally.
  EXPECT_EQ(console::StoreReal48(tiny * tiny), console::kReal48Zero);
  EXPECT_EQ(console::StoreReal48(third), console::RoundToReal48(third).value);
}

}  // namespace
