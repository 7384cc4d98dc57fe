// The soft double-extended arithmetic against the x87 itself: every operation
// on edge-biased random operands, bit for bit in the result and flag for flag
// in the six exception flags, plus a table of hand-picked cases whose bits are
// known in advance. SOFT_EXT80_CASES sets the number of cases per operation
// for a long run, SOFT_EXT80_SEED another random sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "ext80/encoding.h"
#include "ext80/soft_ext80.h"
#include "ext80_cases.h"
#include "oracle_cases.h"
#include "x87_reference.h"

namespace {

using namespace ext80_cases;

// Cases per operation in CI: 3.5 million per binary operation, six of them,
// stays within a few seconds per operation.
constexpr long kBinaryCasesInCi = 3'500'000;
// A case is one pass of the loop, which makes two conversions in the float and double test and
// five in the integer test.
constexpr long kUnaryCasesInCi = 1'000'000;

long CasesPerOperation(long ciCount) {
  return oracle::Cases(ciCount, "SOFT_EXT80_CASES");
}

// Base 0 lets the variable be decimal or 0x hexadecimal; text that is not a number counts as 0.
// The multiplier is odd, so different salts give different seeds under the same base. Give a new
// test a salt of its own, or it will start from the same generator state as another.
std::uint64_t Seed(std::uint64_t operationSalt) {
  const char* requested = std::getenv("SOFT_EXT80_SEED");
  const std::uint64_t base =
      requested == nullptr ? 0x5EED0F80 : std::strtoull(requested, nullptr, 0);
  return base ^ (operationSalt * 0x9E3779B97F4A7C15);
}

// Sign and exponent come first, then the significand: 1 prints as 3FFF:8000000000000000. All 80
// bits are shown, so equal texts mean equal values, down to the sign of zero and the payload of a
// NaN.
std::string Hex(Ext80Bits x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", x.signAndExponent,
                static_cast<unsigned long long>(x.significand));
  return text;
}

// Each flag has a fixed place and a dash when clear, so overflow with inexact reads "---O-P".
std::string FlagNames(ArithmeticFlags flags) {
  static constexpr std::pair<ArithmeticFlags, const char*> kNames[] = {
      {console::kFlagInvalid, "I"},    {console::kFlagDenormalOperand, "D"},
      {console::kFlagZeroDivide, "Z"}, {console::kFlagOverflow, "O"},
      {console::kFlagUnderflow, "U"},  {console::kFlagInexact, "P"}};
  std::string names;
  for (const auto& [flag, name] : kNames) names += (flags & flag) != 0 ? name : "-";
  return names;
}

std::string Describe(const Outcome& outcome) {
  return Hex(outcome.value) + " " + FlagNames(outcome.flags);
}

std::string Describe(const ComparisonOutcome& outcome) {
  // Indexed by the number of the enumerator, so the order here must follow soft::Ordering.
  static constexpr const char* kNames[] = {"less", "equal", "greater", "unordered"};
  return std::string(kNames[static_cast<int>(outcome.ordering)]) + " " + FlagNames(outcome.flags);
}

std::string Describe(const IntegerOutcome& outcome) {
  return std::to_string(outcome.value) + " " + FlagNames(outcome.flags);
}

// Reports the first few disagreements in full and the number of all of them.
class Disagreements {
 public:
  // Works for any outcome type that has == and a Describe overload. Values and flags are compared
  // together, so a right result with a wrong flag is a disagreement.
  template <typename Outcome>
  void Check(const std::string& operands, const Outcome& soft, const Outcome& x87) {
    if (soft == x87) return;
    // The count goes up even when nothing is printed, so the total stays right after the first
    // twelve.
    if (++count_ <= kShown) {
      ADD_FAILURE() << operands << ": soft " << Describe(soft) << ", x87 " << Describe(x87);
    }
  }

  // The total is checked when the object goes out of scope, so it has to be declared outside the
  // loop it watches. A run with any disagreement therefore ends with one more failure, carrying
  // the full count.
  ~Disagreements() { EXPECT_EQ(count_, 0) << "disagreements with the x87 in all"; }

 private:
  static constexpr long kShown = 12;
  long count_ = 0;
};

using PairSource = std::pair<Ext80Bits, Ext80Bits> (OperandGenerator::*)();

// Draws operand pairs from the generator method given as source and hands the same bits to both
// sides. The salt and the base seed alone fix the sequence, so a failure comes back on the next
// run with the same seed and number of cases.
void ExpectBinaryAgreement(std::uint64_t salt, PairSource source,
                           Outcome (*softOperation)(Ext80Bits, Ext80Bits),
                           Outcome (*x87Operation)(Ext80Bits, Ext80Bits)) {
  OperandGenerator generator(Seed(salt));
  Disagreements disagreements;
  for (long i = CasesPerOperation(kBinaryCasesInCi); i > 0; --i) {
    const auto [a, b] = (generator.*source)();
    disagreements.Check(Hex(a) + ", " + Hex(b), softOperation(a, b), x87Operation(a, b));
  }
}

// The counterpart of ExpectBinaryAgreement for results that are an ordering instead of a number.
// Both kinds of compare draw from ForComparison, but their salts give them different pairs.
void ExpectComparisonAgreement(std::uint64_t salt,
                               ComparisonOutcome (*softComparison)(Ext80Bits, Ext80Bits),
                               ComparisonOutcome (*x87Comparison)(Ext80Bits, Ext80Bits)) {
  OperandGenerator generator(Seed(salt));
  Disagreements disagreements;
  for (long i = CasesPerOperation(kBinaryCasesInCi); i > 0; --i) {
    const auto [a, b] = generator.ForComparison();
    disagreements.Check(Hex(a) + ", " + Hex(b), softComparison(a, b), x87Comparison(a, b));
  }
}

TEST(SoftExt80Differential, AddAgreesWithTheX87) {
  ExpectBinaryAgreement(1, &OperandGenerator::ForAddition, SoftOutcome<soft::Add>, X87Add);
}

// Shares the operand mix of addition, since subtraction meets the same alignment and cancellation
// cases with the signs exchanged.
TEST(SoftExt80Differential, SubtractAgreesWithTheX87) {
  ExpectBinaryAgreement(2, &OperandGenerator::ForAddition, SoftOutcome<soft::Subtract>,
                        X87Subtract);
}

TEST(SoftExt80Differential, MultiplyAgreesWithTheX87) {
  ExpectBinaryAgreement(3, &OperandGenerator::ForMultiplication, SoftOutcome<soft::Multiply>,
                        X87Multiply);
}

TEST(SoftExt80Differential, DivideAgreesWithTheX87) {
  ExpectBinaryAgreement(4, &OperandGenerator::ForDivision, SoftOutcome<soft::Divide>, X87Divide);
}

// fucomip raises invalid for a signalling NaN but not for a quiet one; fcomip, in the next test,
// raises it for both. The two soft functions must keep that difference.
TEST(SoftExt80Differential, CompareQuietAgreesWithFucomip) {
  ExpectComparisonAgreement(5, SoftComparisonOutcome<soft::CompareQuiet>, X87CompareQuiet);
}

TEST(SoftExt80Differential, CompareSignalingAgreesWithFcomip) {
  ExpectComparisonAgreement(6, SoftComparisonOutcome<soft::CompareSignaling>, X87CompareSignaling);
}

TEST(SoftExt80Differential, ToInt64AgreesWithFistp) {
  OperandGenerator generator(Seed(7));
  Disagreements disagreements;
  for (long i = CasesPerOperation(kUnaryCasesInCi); i > 0; --i) {
    const Ext80Bits x = generator.ForIntegerConversion();
    disagreements.Check(Hex(x), SoftToInt64(x), X87ToInt64(x));
  }
}

// Operands travel as bit patterns because loading a signalling NaN as a floating-point value could
// quiet it before the conversion under test sees it. A failure names the pattern in decimal, so
// the single 1.0 appears as 1065353216.
TEST(SoftExt80Differential, FromFloatAndDoubleAgreeWithFld) {
  OperandGenerator generator(Seed(8));
  Disagreements disagreements;
  for (long i = CasesPerOperation(kUnaryCasesInCi); i > 0; --i) {
    const std::uint32_t single = generator.FloatBits();
    disagreements.Check("float " + std::to_string(single), SoftFromFloatBits(single),
                        X87FromFloatBits(single));
    const std::uint64_t wide = generator.DoubleBits();
    disagreements.Check("double " + std::to_string(wide), SoftFromDoubleBits(wide),
                        X87FromDoubleBits(wide));
  }
}

TEST(SoftExt80Differential, FromIntegersAgreesWithFild) {
  OperandGenerator generator(Seed(9));
  Disagreements disagreements;
  // The flags are set to 0 on both sides, so this test compares values alone. A 64-bit significand
  // holds any of these integers exactly, which leaves nothing to round.
  const auto check = [&](const std::string& what, Ext80Bits soft, Ext80Bits x87) {
    disagreements.Check(what, Outcome{soft, 0}, Outcome{x87, 0});
  };
  for (long i = CasesPerOperation(kUnaryCasesInCi); i > 0; --i) {
    // Random magnitudes of every length, both signs.
    const std::uint64_t bits = generator.Raw();
    // A shift of 0 to 63 spreads the lengths evenly; unshifted bits would almost never give a
    // small number.
    const std::uint64_t raw = bits >> (generator.Raw() % 64);
    // The narrowing casts keep the low bits, so the sign comes from bit 15 or bit 31 of raw.
    const auto value16 = static_cast<std::int16_t>(raw);
    const auto value32 = static_cast<std::int32_t>(raw);
    // A shifted value is non-negative as a 64-bit integer, so half of the cases are negated to
    // reach small negative numbers. The subtraction is unsigned and wraps, which keeps 2^63 well
    // defined: it becomes the most negative integer.
    const auto value64 = static_cast<std::int64_t>(generator.Raw() % 2 == 0 ? raw : 0 - raw);
    const auto unsigned32 = static_cast<std::uint32_t>(raw);
    check("int16 " + std::to_string(value16), soft::FromInt16(value16), X87FromInteger(value16));
    check("int32 " + std::to_string(value32), soft::FromInt32(value32), X87FromInteger(value32));
    check("int64 " + std::to_string(value64), soft::FromInt64(value64), X87FromInteger(value64));
    check("uint32 " + std::to_string(unsigned32), soft::FromUint32(unsigned32),
          X87FromInteger(unsigned32));
    check("uint64 " + std::to_string(raw), soft::FromUint64(raw), X87FromInteger(raw));
  }
}

// ---- Hand-picked cases with their bits known in advance ----

constexpr Ext80Bits kOne = {kIntegerBit, kBias};
// The significand comes first, then the word with sign and exponent. The leading 1 is stored, not
// implied, so a power of two is kIntegerBit alone with its exponent.
constexpr Ext80Bits kTwo = {kIntegerBit, kBias + 1};
constexpr Ext80Bits kLargestFinite = {~std::uint64_t{0}, kLargestFiniteExponent};
constexpr Ext80Bits kSmallestNormal = {kIntegerBit, 1};
// Exponent field 0 has the scale of field 1, so the lowest significand bit is worth 2^(1 - 16383 -
// 63) = 2^-16445.
constexpr Ext80Bits kSmallestDenormal = {1, 0};
constexpr Ext80Bits kPositiveZero = {0, 0};
constexpr Ext80Bits kNegativeZero = {0, 0x8000};
// The integer bit must be set here; the same exponent with a zero significand is a
// pseudo-infinity, which the arithmetic rejects as invalid.
constexpr Ext80Bits kPositiveInfinity = {kIntegerBit, kSpecialExponent};
constexpr Ext80Bits kNegativeInfinity = {kIntegerBit, 0xFFFF};
// What the x87 gives for an invalid operation: negative, quiet, no payload.
constexpr Ext80Bits kRealIndefinite = {kIntegerBit | kQuietBit, 0xFFFF};

constexpr ArithmeticFlags kI = console::kFlagInvalid;
constexpr ArithmeticFlags kD = console::kFlagDenormalOperand;
constexpr ArithmeticFlags kZ = console::kFlagZeroDivide;
constexpr ArithmeticFlags kO = console::kFlagOverflow;
constexpr ArithmeticFlags kU = console::kFlagUnderflow;
constexpr ArithmeticFlags kP = console::kFlagInexact;

// One expected outcome serves both sides. If only the soft side fails, the arithmetic is at odds
// with the x87; if both fail in the same way, look at the table entry first.
struct BinaryCase {
  const char* what;
  Outcome (*soft)(Ext80Bits, Ext80Bits);
  Outcome (*x87)(Ext80Bits, Ext80Bits);
  Ext80Bits a, b;
  Outcome expected;
};

constexpr auto kAdd = SoftOutcome<soft::Add>;
constexpr auto kSubtract = SoftOutcome<soft::Subtract>;
constexpr auto kMultiply = SoftOutcome<soft::Multiply>;
constexpr auto kDivide = SoftOutcome<soft::Divide>;

// Tininess is judged after rounding to 64 bits with an unbounded exponent. 1 - 2^-126 rounds to 1
// there, so that product is not tiny and raises only inexact. 1 - 2^-64 fits in 64 bits and stays
// below 1, so it is tiny, though denormalising then rounds it up to the same smallest normal.
// Underflow also needs an inexact result, which is why half the smallest normal raises nothing.
const BinaryCase kBinaryCases[] = {
    {"1 + 2^-64: a tie, stays on the even 1",
     kAdd,
     X87Add,
     kOne,
     {kIntegerBit, kBias - 64},
     {kOne, kP}},
    {"(1 + 2^-63) + 2^-64: a tie, goes up to the even neighbour",
     kAdd,
     X87Add,
     {kIntegerBit | 1, kBias},
     {kIntegerBit, kBias - 64},
     {{kIntegerBit | 2, kBias}, kP}},
    {"1 + 3 * 2^-65: above the tie, rounds up",
     kAdd,
     X87Add,
     kOne,
     {0xC000000000000000, kBias - 64},
     {{kIntegerBit | 1, kBias}, kP}},
    {"1 - (1 - 2^-64): cancels to 2^-64 exactly",
     kSubtract,
     X87Subtract,
     kOne,
     {~std::uint64_t{0}, kBias - 1},
     {{kIntegerBit, kBias - 64}, 0}},
    {"1 - 1 is +0", kSubtract, X87Subtract, kOne, kOne, {kPositiveZero, 0}},
    {"-0 + -0 is -0", kAdd, X87Add, kNegativeZero, kNegativeZero, {kNegativeZero, 0}},
    {"-0 - +0 is -0", kSubtract, X87Subtract, kNegativeZero, kPositiveZero, {kNegativeZero, 0}},
    {"largest finite * 2 overflows",
     kMultiply,
     X87Multiply,
     kLargestFinite,
     kTwo,
     {kPositiveInfinity, kO | kP}},
    {"largest finite + largest finite overflows",
     kAdd,
     X87Add,
     kLargestFinite,
     kLargestFinite,
     {kPositiveInfinity, kO | kP}},
    {"smallest denormal / 2: a tie, to zero",
     kDivide,
     X87Divide,
     kSmallestDenormal,
     kTwo,
     {kPositiveZero, kD | kU | kP}},
    {"3 * smallest denormal / 2: a tie, to the even 2",
     kDivide,
     X87Divide,
     {3, 0},
     kTwo,
     {{2, 0}, kD | kU | kP}},
    {"smallest normal / 2: an exact denormal, no underflow",
     kDivide,
     X87Divide,
     kSmallestNormal,
     kTwo,
     {{kIntegerBit >> 1, 0}, 0}},
    {"(1 - 2^-126) * 2^-16382 rounds to the smallest normal: not tiny",
     kMultiply,
     X87Multiply,
     {kIntegerBit | 1, kBias - 1},
     {~std::uint64_t{0} - 1, 1},
     {kSmallestNormal, kP}},
    {"(1 - 2^-64) * 2^-16382 is tiny and rounds up when denormalised",
     kMultiply,
     X87Multiply,
     {~std::uint64_t{0}, kBias - 1},
     kSmallestNormal,
     {kSmallestNormal, kU | kP}},
    {"smallest normal - largest denormal: the smallest denormal exactly",
     kSubtract,
     X87Subtract,
     kSmallestNormal,
     {kIntegerBit - 1, 0},
     {kSmallestDenormal, kD}},
    {"0 / 0 is invalid", kDivide, X87Divide, kPositiveZero, kPositiveZero, {kRealIndefinite, kI}},
    {"inf - inf is invalid",
     kSubtract,
     X87Subtract,
     kPositiveInfinity,
     kPositiveInfinity,
     {kRealIndefinite, kI}},
    {"0 * -inf is invalid",
     kMultiply,
     X87Multiply,
     kPositiveZero,
     kNegativeInfinity,
     {kRealIndefinite, kI}},
    {"-1 / +0 divides by zero",
     kDivide,
     X87Divide,
     {kIntegerBit, 0xBFFF},
     kPositiveZero,
     {kNegativeInfinity, kZ}},
    {"smallest denormal / 0 divides by zero without the denormal flag",
     kDivide,
     X87Divide,
     kSmallestDenormal,
     kPositiveZero,
     {kPositiveInfinity, kZ}},
    {"inf / 0 is plain infinity",
     kDivide,
     X87Divide,
     kPositiveInfinity,
     kPositiveZero,
     {kPositiveInfinity, 0}},
    {"10 / 3",
     kDivide,
     X87Divide,
     {0xA000000000000000, kBias + 3},
     {0xC000000000000000, kBias + 1},
     {{0xD555555555555555, kBias + 1}, kP}},
    {"signalling NaN + 1 is invalid and quieted",
     kAdd,
     X87Add,
     {kIntegerBit | 1, 0x7FFF},
     kOne,
     {{0xC000000000000001, 0x7FFF}, kI}},
    {"of two quiet NaNs the larger significand wins",
     kAdd,
     X87Add,
     {0xC000000000000001, 0x7FFF},
     {0xC000000000000002, 0xFFFF},
     {{0xC000000000000002, 0xFFFF}, 0}},
    {"of two equal NaNs the positive wins",
     kMultiply,
     X87Multiply,
     {0xC000000000000005, 0xFFFF},
     {0xC000000000000005, 0x7FFF},
     {{0xC000000000000005, 0x7FFF}, 0}},
    {"a quiet NaN wins over a signalling one",
     kAdd,
     X87Add,
     {0xBFFFFFFFFFFFFFFF, 0x7FFF},
     {0xC000000000000001, 0x7FFF},
     {{0xC000000000000001, 0x7FFF}, kI}},
    {"a NaN subtrahend keeps its sign",
     kSubtract,
     X87Subtract,
     kOne,
     {0xC000000000000005, 0xFFFF},
     {{0xC000000000000005, 0xFFFF}, 0}},
    {"an unnormal is invalid",
     kAdd,
     X87Add,
     {0x4000000000000000, kBias},
     kOne,
     {kRealIndefinite, kI}},
    {"a pseudo-infinity is invalid",
     kMultiply,
     X87Multiply,
     {0, 0x7FFF},
     kOne,
     {kRealIndefinite, kI}},
    {"a pseudo-NaN is invalid even beside a quiet NaN",
     kAdd,
     X87Add,
     {0x4000000000000001, 0x7FFF},
     {0xC000000000000001, 0x7FFF},
     {kRealIndefinite, kI}},
    {"a pseudo-denormal counts as exponent 1",
     kAdd,
     X87Add,
     {kIntegerBit, 0},
     kPositiveZero,
     {kSmallestNormal, kD}},
    {"a denormal added to 1 is only inexact",
     kAdd,
     X87Add,
     kSmallestDenormal,
     kOne,
     {kOne, kD | kP}},
    {"a denormal beside infinity still raises denormal-operand",
     kAdd,
     X87Add,
     kSmallestDenormal,
     kPositiveInfinity,
     {kPositiveInfinity, kD}},
    {"a denormal beside a NaN does not",
     kAdd,
     X87Add,
     kSmallestDenormal,
     {0xC000000000000001, 0x7FFF},
     {{0xC000000000000001, 0x7FFF}, 0}},
};

TEST(SoftExt80EdgeCases, BinaryOperationsGiveTheKnownBitsOnBothSides) {
  for (const BinaryCase& c : kBinaryCases) {
    // Comparing the described texts makes a failure show bits and flag letters. These checks are
    // not fatal, so one wrong case does not hide the ones after it.
    EXPECT_EQ(Describe(c.soft(c.a, c.b)), Describe(c.expected)) << "soft: " << c.what;
    EXPECT_EQ(Describe(c.x87(c.a, c.b)), Describe(c.expected)) << "x87: " << c.what;
  }
}

struct ComparisonCase {
  const char* what;
  Ext80Bits a, b;
  // The two differ in this table only for a quiet NaN, which the signalling compare alone reports
  // as invalid.
  ComparisonOutcome quiet, signaling;
};

// Order follows value, not encoding: the zeros are equal despite their signs, and a
// pseudo-denormal, with exponent field 0 and the integer bit set, equals the smallest normal.
// Denormal-operand is still raised for it.
const ComparisonCase kComparisonCases[] = {
    {"+0 equals -0",
     kPositiveZero,
     kNegativeZero,
     {soft::Ordering::kEqual, 0},
     {soft::Ordering::kEqual, 0}},
    {"a quiet NaN is invalid only to the signalling compare",
     {0xC000000000000000, 0x7FFF},
     kOne,
     {soft::Ordering::kUnordered, 0},
     {soft::Ordering::kUnordered, kI}},
    {"a signalling NaN is invalid to both",
     kOne,
     {kIntegerBit | 1, 0x7FFF},
     {soft::Ordering::kUnordered, kI},
     {soft::Ordering::kUnordered, kI}},
    {"an unnormal is invalid to both",
     {0x4000000000000000, kBias},
     kOne,
     {soft::Ordering::kUnordered, kI},
     {soft::Ordering::kUnordered, kI}},
    {"a pseudo-denormal equals the smallest normal",
     {kIntegerBit, 0},
     kSmallestNormal,
     {soft::Ordering::kEqual, kD},
     {soft::Ordering::kEqual, kD}},
    {"-inf is below the most negative finite",
     kNegativeInfinity,
     {~std::uint64_t{0}, 0xFFFE},
     {soft::Ordering::kLess, 0},
     {soft::Ordering::kLess, 0}},
    {"the smallest denormal is above -0",
     kSmallestDenormal,
     kNegativeZero,
     {soft::Ordering::kGreater, kD},
     {soft::Ordering::kGreater, kD}},
};

TEST(SoftExt80EdgeCases, ComparisonsGiveTheKnownOrderingOnBothSides) {
  for (const ComparisonCase& c : kComparisonCases) {
    EXPECT_EQ(Describe(SoftComparisonOutcome<soft::CompareQuiet>(c.a, c.b)), Describe(c.quiet))
        << "soft quiet: " << c.what;
    EXPECT_EQ(Describe(X87CompareQuiet(c.a, c.b)), Describe(c.quiet)) << "fucomip: " << c.what;
    EXPECT_EQ(Describe(SoftComparisonOutcome<soft::CompareSignaling>(c.a, c.b)),
              Describe(c.signaling))
        << "soft signalling: " << c.what;
    EXPECT_EQ(Describe(X87CompareSignaling(c.a, c.b)), Describe(c.signaling))
        << "fcomip: " << c.what;
  }
}

struct ToIntegerCase {
  const char* what;
  Ext80Bits x;
  IntegerOutcome expected;
};

// Range is checked after rounding: 2^63 - 0.5 lies between an odd and an even integer, goes to the
// even 2^63 and no longer fits. An invalid conversion raises invalid alone, without inexact. A
// denormal operand does not raise its own flag here, unlike in the arithmetic above.
const ToIntegerCase kToIntegerCases[] = {
    {"2.5 rounds to the even 2", {0xA000000000000000, kBias + 1}, {2, kP}},
    {"3.5 rounds to the even 4", {0xE000000000000000, kBias + 1}, {4, kP}},
    {"-0.5 rounds to 0", {kIntegerBit, 0x8000 | (kBias - 1)}, {0, kP}},
    {"-2^63 fits",
     {kIntegerBit, 0x8000 | (kBias + 63)},
     {std::numeric_limits<std::int64_t>::min(), 0}},
    {"2^63 does not fit", {kIntegerBit, kBias + 63}, {soft::kIntegerIndefinite, kI}},
    {"2^63 - 0.5 rounds up out of range",
     {~std::uint64_t{0}, kBias + 62},
     {soft::kIntegerIndefinite, kI}},
    {"a denormal is only inexact", kSmallestDenormal, {0, kP}},
    {"a quiet NaN is invalid", {0xC000000000000000, 0x7FFF}, {soft::kIntegerIndefinite, kI}},
    {"infinity is invalid", kNegativeInfinity, {soft::kIntegerIndefinite, kI}},
};

TEST(SoftExt80EdgeCases, ToInt64GivesTheKnownIntegersOnBothSides) {
  for (const ToIntegerCase& c : kToIntegerCases) {
    // The flags matter as much as the integer: the x87 answers an invalid conversion with the bits
    // of -2^63, which is also the correct result for -2^63 itself.
    EXPECT_EQ(Describe(SoftToInt64(c.x)), Describe(c.expected)) << "soft: " << c.what;
    EXPECT_EQ(Describe(X87ToInt64(c.x)), Describe(c.expected)) << "fistp: " << c.what;
  }
}

struct FromFloatCase {
  const char* what;
  std::uint32_t bits;
  Outcome expected;
};

// The 23 fraction bits move up by 40 places. For the signalling NaN the payload bit 1 becomes
// 2^40, and the integer and quiet bits on top give 0xC000010000000000. 2^-149 is subnormal as a
// single but well inside the normal range of Ext80, so it gets a full integer bit.
const FromFloatCase kFromFloatCases[] = {
    {"12 is exact", 0x41400000, {{0xC000000000000000, kBias + 3}, 0}},
    {"the smallest subnormal single becomes a normal Ext80",
     0x00000001,
     {{kIntegerBit, kBias - 149}, kD}},
    {"a signalling NaN is quieted, its payload kept",
     0x7F800001,
     {{0xC000010000000000, 0x7FFF}, kI}},
    {"-0 stays -0", 0x80000000, {kNegativeZero, 0}},
};

TEST(SoftExt80EdgeCases, FromFloatGivesTheKnownBitsOnBothSides) {
  for (const FromFloatCase& c : kFromFloatCases) {
    EXPECT_EQ(Describe(SoftFromFloatBits(c.bits)), Describe(c.expected)) << "soft: " << c.what;
    EXPECT_EQ(Describe(X87FromFloatBits(c.bits)), Describe(c.expected)) << "flds: " << c.what;
  }
}

TEST(SoftExt80EdgeCases, NegateAndAbsoluteTouchOnlyTheSignLikeFchsAndFabs) {
  // The pseudo-NaN and the signalling NaN must come through with their significands unchanged,
  // since a sign operation neither quiets nor rejects them. The denormal must not raise its flag
  // either.
  const Ext80Bits operands[] = {kOne,
                                kNegativeZero,
                                {0x4000000000000001, 0x7FFF},
                                {kIntegerBit | 1, 0xFFFF},
                                kSmallestDenormal};
  for (const Ext80Bits x : operands) {
    const X87Memory operand = ToMemory(x);
    X87Memory negated, absolute;
    std::uint16_t status;
    // fnclex comes first so that the status word tells of these instructions alone. The 80-bit
    // loads and stores move the bits without conversion, and each load is matched by a popping
    // store, which leaves the register stack as it was.
    __asm__ volatile(
        "fnclex\n\tfldt %[operand]\n\tfchs\n\tfstpt %[negated]\n\t"
        "fldt %[operand]\n\tfabs\n\tfstpt %[absolute]\n\tfnstsw %[status]"
        : [negated] "=m"(negated), [absolute] "=m"(absolute), [status] "=m"(status)
        : [operand] "m"(operand));
    EXPECT_EQ(Hex(soft::Negate(x)), Hex(FromMemory(negated))) << Hex(x);
    EXPECT_EQ(Hex(soft::Absolute(x)), Hex(FromMemory(absolute))) << Hex(x);
    // The status word also holds condition codes and the stack top, so it is masked before the
    // comparison with 0.
    EXPECT_EQ(status & kExceptionFlags, 0) << Hex(x);
  }
}

}  // namespace
