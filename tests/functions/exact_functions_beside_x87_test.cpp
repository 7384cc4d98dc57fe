// The square root and the integer parts beside the x87's own instructions
// for them, bit for bit in the result and flag for flag in the six exception
// flags, on edge-biased operands of every encoding: fsqrt (correctly rounded
// at 64-bit precision, so the native back end may take it as it is),
// frndint rounding toward zero, fprem by 1 and fisttp. Only where there is
// an x87. SOFT_EXT80_CASES sets the number of cases for a long run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "ext80/encoding.h"
#include "ext80/uint128.h"
#include "ext80_cases.h"
#include "functions/integer_parts.h"
#include "functions/square_root.h"
#include "oracle_cases.h"
#include "x87_reference.h"

namespace {

std::string Hex(console::Ext80Bits x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", x.signAndExponent,
                static_cast<unsigned long long>(x.significand));
  return text;
}

using namespace ext80_cases;
namespace functions = console::functions;

constexpr long kCasesInCi = 3'000'000;

long Cases() {
  return oracle::Cases(kCasesInCi, "SOFT_EXT80_CASES");
}

// Every exception masked, 64-bit precision, rounding toward zero: frndint's
// integer part.
constexpr std::uint16_t kTowardZeroControlWord = 0x0F7F;

Outcome X87SquareRoot(Ext80Bits x) {
  const X87Memory operand = ToMemory(x);
  X87Memory result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[operand]\n\tfsqrt\n\tfstpt %[result]\n\t"
      "fnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [operand] "m"(operand), [control] "m"(kControlWord));
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

Outcome X87IntegerPart(Ext80Bits x) {
  const X87Memory operand = ToMemory(x);
  X87Memory result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[operand]\n\tfrndint\n\tfstpt %[result]\n\t"
      "fnstsw %[status]\n\tfldcw %[working]"
      : [result] "=m"(result), [status] "=m"(status)
      : [operand] "m"(operand), [control] "m"(kTowardZeroControlWord), [working] "m"(kControlWord));
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

// fprem by 1, repeated while it reports a partial remainder (C2): for a
// large x each pass reduces the exponent by up to 63.
Outcome X87FractionalPart(Ext80Bits x) {
  const X87Memory operand = ToMemory(x);
  X87Memory result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfld1\n\tfldt %[operand]\n"
      "1:\n\tfprem\n\tfnstsw %%ax\n\ttestw $0x400, %%ax\n\tjnz 1b\n\t"
      "fstpt %[result]\n\tfstp %%st(0)\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [operand] "m"(operand), [control] "m"(kControlWord)
      : "ax", "cc");
  return {FromMemory(result), static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

IntegerOutcome X87Truncate(Ext80Bits x) {
  const X87Memory operand = ToMemory(x);
  std::int64_t result;
  std::uint16_t status;
  __asm__ volatile(
      "fldcw %[control]\n\tfnclex\n\tfldt %[operand]\n\tfisttpll %[result]\n\tfnstsw %[status]"
      : [result] "=m"(result), [status] "=m"(status)
      : [operand] "m"(operand), [control] "m"(kControlWord));
  return {result, static_cast<ArithmeticFlags>(status & kExceptionFlags)};
}

template <Ext80Bits (*function)(Ext80Bits, ArithmeticFlags&)>
Outcome Ours(Ext80Bits x) {
  ArithmeticFlags flags = 0;
  const Ext80Bits value = function(x, flags);
  return {value, flags};
}

IntegerOutcome OurTruncate(Ext80Bits x) {
  ArithmeticFlags flags = 0;
  const std::int64_t value = functions::TruncateToInt64(x, flags);
  return {value, flags};
}

std::string Describe(const Outcome& outcome) {
  char flags[8];
  std::snprintf(flags, sizeof flags, "%02X", outcome.flags);
  return Hex(outcome.value) + " flags " + flags;
}

std::string Describe(const IntegerOutcome& outcome) {
  char flags[8];
  std::snprintf(flags, sizeof flags, "%02X", outcome.flags);
  return std::to_string(outcome.value) + " flags " + flags;
}

// Reports the first few disagreements in full and the number of all of them.
class Disagreements {
 public:
  template <typename Outcome>
  void Check(const char* name, Ext80Bits x, const Outcome& ours, const Outcome& x87) {
    if (ours == x87) return;
    if (++count_ <= 12) {
      ADD_FAILURE() << name << "(" << Hex(x) << "): ours " << Describe(ours) << ", the x87's "
                    << Describe(x87);
    }
  }
  ~Disagreements() { EXPECT_EQ(count_, 0) << "disagreements with the x87 in all"; }

 private:
  long count_ = 0;
};

// Operands whose roots lie nearest a midpoint r + 1/2 of two neighbouring
// significands: the widened significand n nearest (r + 1/2)² = r² + r + 1/4,
// one unit either side, at an exponent of the parity that widening needs
// (n = m 2^64 for n ≥ 2^127, m 2^63 below).
Ext80Bits NearSquareOfMidpoint(std::mt19937_64& random) {
  const std::uint64_t r = random() | kIntegerBit;
  const console::UInt128 square = console::Add(console::MultiplyWide(r, r), {0, r});
  const bool high = (square.high & kIntegerBit) != 0;
  std::uint64_t m = high ? square.high : (square.high << 1) | (square.low >> 63);
  const std::uint64_t step = static_cast<std::uint64_t>(static_cast<int>(random() % 3) - 1);
  m += step;
  if ((m & kIntegerBit) == 0) m = kIntegerBit;
  // Odd unbiased exponents take n = m 2^64; biased exponents are odd there.
  int exponent = static_cast<int>(random() % 32760) + 2;
  if (((exponent - kBias) & 1) != (high ? 1 : 0)) ++exponent;
  return Bits(static_cast<std::uint16_t>(exponent), m);
}

TEST(ExactFunctionsBesideTheX87, SquareRootAgreesWithFsqrt) {
  OperandGenerator generator(0x5C0A7E);
  std::mt19937_64 random(0x5C0A7F);
  Disagreements disagreements;
  for (long i = Cases(); i > 0; --i) {
    // Any encoding; the positive numbers among them mostly.
    Ext80Bits x = generator.Any();
    if (i % 4 != 0) x.signAndExponent &= ~console::kExt80SignBit;
    disagreements.Check("sqrt", x, Ours<functions::SquareRoot>(x), X87SquareRoot(x));
    const Ext80Bits hard = NearSquareOfMidpoint(random);
    disagreements.Check("sqrt", hard, Ours<functions::SquareRoot>(hard), X87SquareRoot(hard));
  }
}

TEST(ExactFunctionsBesideTheX87, IntegerPartAgreesWithFrndintTowardZero) {
  OperandGenerator generator(0x1A7E);
  Disagreements disagreements;
  for (long i = Cases(); i > 0; --i) {
    const Ext80Bits x = i % 2 == 0 ? generator.Any() : generator.ForIntegerConversion();
    disagreements.Check("IntegerPart", x, Ours<functions::IntegerPart>(x), X87IntegerPart(x));
  }
}

TEST(ExactFunctionsBesideTheX87, FractionalPartAgreesWithFprem) {
  OperandGenerator generator(0xF4AC);
  Disagreements disagreements;
  for (long i = Cases() / 4; i > 0; --i) {
    const Ext80Bits x = i % 2 == 0 ? generator.Any() : generator.ForIntegerConversion();
    disagreements.Check("FractionalPart", x, Ours<functions::FractionalPart>(x),
                        X87FractionalPart(x));
  }
}

TEST(ExactFunctionsBesideTheX87, TruncateAgreesWithFisttp) {
  OperandGenerator generator(0x7256);
  Disagreements disagreements;
  for (long i = Cases(); i > 0; --i) {
    const Ext80Bits x = i % 4 == 0 ? generator.Any() : generator.ForIntegerConversion();
    disagreements.Check("Truncate", x, OurTruncate(x), X87Truncate(x));
  }
}

}  // namespace
