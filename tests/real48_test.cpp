// The 48-bit storage format against an exact model built on MPFR and GMP.
#include "real48.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <random>

#include "format_fixed.h"
#include "oracle_cases.h"
#include "parse_number.h"
#include "real48_model.h"
#include "x87.h"

namespace {

using console::Ext80;
using console::Real48;

// The value is significand / 2^63 × 2^unbiasedExponent. The 80-bit format stores its integer bit,
// so the caller must set bit 63 for a normal number.
Ext80 MakeExt80(bool negative, int unbiasedExponent, std::uint64_t significand) {
  return console::x87::FromBits(console::MakeExt80Bits(
      negative, unbiasedExponent + console::kExt80ExponentBias, significand));
}

// After an overflow the bytes are not compared, since the flag is the whole result. A failed
// ASSERT leaves only this helper, so a loop that calls it has to check for the failure itself.
void ExpectMatchesModel(Ext80 x) {
  const model::Stored expected = model::StoreReal48(x);
  const console::Real48Rounding actual = console::RoundToReal48(x);
  ASSERT_EQ(actual.overflow, expected.overflow) << "x = " << static_cast<double>(x);
  if (expected.overflow) return;
  ASSERT_EQ(model::BytesOf(actual.value), expected.bytes)
      << "x = " << std::hexfloat << static_cast<double>(x);
}

TEST(StoreReal48, ListedValues) {
  EXPECT_EQ(console::RoundToReal48(9.0L / 19.0L).value,
            console::Real48FromWords(0xAF7F, 0xBCA1, 0x7286));
  // The format keeps 39 fraction bits, so 1 + 2^-40 lies halfway between 1 and the next value, 1 +
  // 2^-39. The tie goes up, although rounding to even would give 1.
  EXPECT_EQ(console::RoundToReal48(1 + std::ldexp(1.0L, -40)).value,
            console::RoundToReal48(1 + std::ldexp(1.0L, -39)).value);
  EXPECT_EQ(console::RoundToReal48(1 + std::ldexp(1.0L, -41)).value, console::kReal48One);
  // The exponent byte is the exponent plus 129, and byte 0 means zero. 2^-129 would need byte 0,
  // so it becomes zero, and its minus sign is dropped too.
  EXPECT_EQ(console::RoundToReal48(-std::ldexp(1.0L, -129)).value, console::kReal48Zero);
  EXPECT_EQ(console::RoundToReal48(1.0L).value, console::kReal48One);
  EXPECT_EQ(console::RoundToReal48(-1.0L).value, console::kReal48MinusOne);
  EXPECT_EQ(console::RoundToReal48(-0.0L).value, console::kReal48Zero);
  // 2^127 would need the exponent byte 256, one more than a byte holds.
  EXPECT_TRUE(console::RoundToReal48(std::ldexp(1.0L, 127)).overflow);
  EXPECT_TRUE(console::RoundToReal48(1e39L).overflow);
  // This is half a unit above the largest value, (2 - 2^-39) × 2^126. The tie rounds up to 2^127,
  // so the overflow appears only after rounding and must be checked there.
  EXPECT_TRUE(console::RoundToReal48((2 - std::ldexp(1.0L, -40)) * std::ldexp(1.0L, 126)).overflow);
  EXPECT_FALSE(
      console::RoundToReal48((2 - std::ldexp(1.0L, -39)) * std::ldexp(1.0L, 126)).overflow);
  // The smallest positive value, 2^-128, has the exponent byte 1 and no other bit set.
  EXPECT_EQ(console::RoundToReal48(std::ldexp(1.0L, -128)).value,
            console::Real48FromWords(0x0001, 0x0000, 0x0000));
}

TEST(StoreReal48, StoredStepOfLoopsumHasTheListedValue) {
  // The stored value differs from 9/19 by about 7 × 10^-14. The tolerance of 10^-15 is tight
  // enough to tell the two apart.
  EXPECT_NEAR(
      static_cast<double>(console::LoadReal48(console::Real48FromWords(0xAF7F, 0xBCA1, 0x7286))),
      0.473684210526244, 1e-15);
}

TEST(StoreReal48, OverflowEndsTheRunWithError205) {
  // Unlike RoundToReal48, which reports an overflow by a flag, StoreReal48 ends the process, so it
  // has to run in the child of a death test.
  EXPECT_EXIT(console::StoreReal48(1e39L), testing::ExitedWithCode(205), "");
  EXPECT_EXIT(console::StoreReal48(-std::ldexp(1.0L, 127)), testing::ExitedWithCode(205), "");
}

TEST(StoreReal48Oracle, MatchesTheExactModelOnValuesAimedAtItsEdges) {
  std::mt19937_64 random(20261222);
  // A shift by 64 is undefined in C++, so a full word is handled apart from the mask.
  auto bits = [&](int count) { return count == 64 ? random() : random() & ((1ull << count) - 1); };
  const std::uint64_t top = 1ull << 63;
  const long cases = oracle::Cases(1000000);
  for (long i = 0; i < cases; ++i) {
    const bool negative = random() & 1;
    // Exponents over the whole range with weight on the format's two ends.
    int exponent;
    // Stored exponents run from -128 to 126. The first two cases draw -131 to -126 and 124 to 128,
    // on both sides of those limits; the last one spans the normal 80-bit range.
    switch (random() % 4) {
      case 0:
        exponent = -131 + static_cast<int>(random() % 6);
        break;  // bottom end
      case 1:
        exponent = 124 + static_cast<int>(random() % 5);
        break;  // top end
      case 2:
        exponent = -140 + static_cast<int>(random() % 280);
        break;
      default:
        exponent = -16382 + static_cast<int>(random() % 32766);
        break;
    }
    std::uint64_t significand = top | bits(63);
    switch (random() % 5) {
      case 0:
        significand = (significand & ~bits(24)) | (1ull << 23);
        break;  // exact tie
      case 1:
        significand = (significand & ~bits(24)) | (1ull << 23) | 1;
        break;  // just above
      case 2:
        significand = (significand & ~bits(24)) | bits(23);
        break;  // just below
      case 3:
        // At least the top 40 bits are ones. With a shift below 24 the highest dropped bit is also
        // set, so rounding up carries through the whole significand and raises the exponent by
        // one. At exponent 126 that carry is an overflow. A shift of 24 leaves exactly 40 ones and
        // nothing to round.
        significand = ~0ull << (random() % 25);
        break;  // carry into the exponent
      default:
        break;
    }
    ExpectMatchesModel(MakeExt80(negative, exponent, significand));
    // Stops at the first mismatch instead of repeating the failure over the remaining cases.
    if (HasFatalFailure()) return;
  }
}

TEST(StoreReal48, DenormalsInfinitiesAndNaNs) {
  ExpectMatchesModel(std::numeric_limits<Ext80>::denorm_min());
  ExpectMatchesModel(-std::numeric_limits<Ext80>::min());
  EXPECT_TRUE(console::RoundToReal48(std::numeric_limits<Ext80>::infinity()).overflow);
  // A NaN has no form in the 48-bit format and is reported through the overflow flag, like an
  // infinity.
  EXPECT_TRUE(console::RoundToReal48(std::numeric_limits<Ext80>::quiet_NaN()).overflow);
}

TEST(LoadReal48, ExponentByteZeroGivesZeroWhateverTheOtherBytes) {
  // The exponent is the low byte of the first word, zero in all three values. The last word has
  // the sign bit set, yet the result must be a positive zero.
  for (const std::uint16_t low : {0x0000, 0xFF00, 0x1200}) {
    const Ext80 value = console::LoadReal48(console::Real48FromWords(low, 0xFFFF, 0xFFFF));
    EXPECT_EQ(value, 0.0L);
    EXPECT_FALSE(std::signbit(value));
  }
}

TEST(LoadReal48, IsExactAndStoringItAgainGivesTheSameBytes) {
  std::mt19937_64 random(7);
  mpfr_t expected, actual;
  mpfr_inits2(64, expected, actual, nullptr);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t r = random();
    // The remainder by 255 plus 1 gives 1 to 255, leaving out byte 0, whose other bytes would not
    // survive being stored again.
    const unsigned exponent = 1 + static_cast<unsigned>(r % 255);
    const std::uint64_t fraction = (r >> 8) & ((1ull << 39) - 1);
    const bool negative = (r >> 63) != 0;
    // The first word holds the exponent byte and the low 8 fraction bits, the second the next 16,
    // the third the top 15 under the sign bit: 8 + 16 + 15 = 39.
    const Real48 stored = console::Real48FromWords(
        static_cast<std::uint16_t>(exponent | (fraction & 0xFF) << 8),
        static_cast<std::uint16_t>(fraction >> 8),
        static_cast<std::uint16_t>((fraction >> 24) | (negative ? 0x8000u : 0u)));
    // (1 + fraction / 2^39) × 2^(exponent - 129), exactly.
    mpfr_set_ui(expected, 1, MPFR_RNDN);
    mpfr_mul_2ui(expected, expected, 39, MPFR_RNDN);
    mpfr_add_ui(expected, expected, fraction, MPFR_RNDN);
    // The integer 2^39 + fraction takes at most 40 bits, so at a precision of 64 none of these
    // steps rounds.
    mpfr_mul_2si(expected, expected, static_cast<long>(exponent) - 129 - 39, MPFR_RNDN);
    if (negative) mpfr_neg(expected, expected, MPFR_RNDN);
    mpfr_set_ld(actual, console::LoadReal48(stored), MPFR_RNDN);
    ASSERT_EQ(mpfr_cmp(actual, expected), 0) << "exponent " << exponent;
    ASSERT_EQ(console::RoundToReal48(console::LoadReal48(stored)).value, stored);
  }
  mpfr_clears(expected, actual, nullptr);
}

// Arithmetic faults are found at the next assignment.
TEST(ArithmeticFaults, EndTheRunWithTheirCodes) {
  // Volatile operands keep the compiler from working out the results beforehand, which would raise
  // no fault flag at run time.
  volatile Ext80 zero = 0;
  volatile Ext80 huge = std::numeric_limits<Ext80>::max();
  volatile Ext80 minusOne = -1;
  // An infinity would by itself be refused as too large, with 205. Getting 200 shows that the
  // pending division fault is looked at before the value's range.
  EXPECT_EXIT(
      {
        console::StartArithmetic();
        console::StoreReal48(1 / zero);
      },
      testing::ExitedWithCode(200), "");
  EXPECT_EXIT(
      {
        console::StartArithmetic();
        console::StoreReal48(huge * huge);
      },
      testing::ExitedWithCode(205), "");
  EXPECT_EXIT(
      {
        console::StartArithmetic();
        console::StoreReal48(console::NaturalLogarithm(minusOne));
      },
      testing::ExitedWithCode(207), "");
}

TEST(ArithmeticFaults, UnderflowAndInexactAreNotFaults) {
  console::StartArithmetic();
  volatile Ext80 tiny = std::numeric_limits<Ext80>::min();
  volatile Ext80 third = 1.0L / 3;
  // The product is far below the smallest 80-bit denormal, so it underflows to zero and is stored
  // as zero without ending the run.
  EXPECT_EQ(console::StoreReal48(tiny * tiny), console::kReal48Zero);
  EXPECT_EQ(console::StoreReal48(third), console::RoundToReal48(third).value);
}

TEST(ArithmeticFaults, ConversionsLeaveTheFaultFlagsAsTheyFoundThem) {
  console::StartArithmetic();
  EXPECT_FALSE(console::ParseNumber("1E4940").ok);  // overflows on its way
  console::FormatFixed(std::numeric_limits<Ext80>::denorm_min(), 18);
  console::FormatFixed(std::numeric_limits<Ext80>::max(), 3);
  EXPECT_EQ(console::x87::RaisedFaults(), 0);
  volatile Ext80 zero = 0;
  volatile Ext80 before = 1 / zero;
  (void)before;
  EXPECT_FALSE(console::ParseNumber("1E4940").ok);
  // The failed parse overflowed inside, yet the division fault alone is still pending: a
  // conversion neither adds its own faults nor clears the program's.
  EXPECT_EQ(console::x87::RaisedFaults(), console::x87::kZeroDivide);
  volatile Ext80 huge = std::numeric_limits<Ext80>::max();
  volatile Ext80 overflowed = huge * huge;
  (void)overflowed;
  EXPECT_FALSE(console::ParseNumber("1E4940").ok);
  EXPECT_EQ(console::x87::RaisedFaults(), console::x87::kZeroDivide | console::x87::kOverflow);
  // Clears the faults raised on purpose here, which would otherwise stay pending in this process
  // and end it at a later store.
  console::StartArithmetic();
}

}  // namespace
