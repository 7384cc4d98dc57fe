// The functions beside the x87's own fpatan, fcos, fsin and fyl2x, which are
// accurate to about one unit in the last place (not correctly rounded): on
// the arguments piecewise gives them, ours and the hardware's must lie
// within one unit of each other (the cosine and the sine also within the
// error of the x87's own π). Only where there is an x87.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <console/ext80.h>

#include "ext80/encoding.h"
#include "ext80_mpfr.h"
#include "functions/functions.h"
#include "oracle_cases.h"

namespace {

using model::Hex;

using console::ArithmeticFlags;
using console::Ext80;
using console::Ext80Bits;

struct X87Memory {
  unsigned char bytes[10];
};

X87Memory ToMemory(Ext80Bits x) {
  X87Memory memory;
  std::memcpy(memory.bytes, &x.significand, 8);
  std::memcpy(memory.bytes + 8, &x.signAndExponent, 2);
  return memory;
}

Ext80Bits FromMemory(const X87Memory& memory) {
  Ext80Bits x;
  std::memcpy(&x.significand, memory.bytes, 8);
  std::memcpy(&x.signAndExponent, memory.bytes + 8, 2);
  return x;
}

// 64-bit precision, round to nearest, every exception masked.
constexpr std::uint16_t kControlWord = 0x037F;

// atan(x / 1).
Ext80Bits X87ArcTangent(Ext80Bits x) {
  const X87Memory operand = ToMemory(x);
  X87Memory result;
  __asm__ volatile("fldcw %[control]\n\tfldt %[operand]\n\tfld1\n\tfpatan\n\tfstpt %[result]"
                   : [result] "=m"(result)
                   : [operand] "m"(operand), [control] "m"(kControlWord)
                   : "st", "st(1)");
  return FromMemory(result);
}

// For |x| < 2^63, where fcos takes its argument directly.
Ext80Bits X87Cosine(Ext80Bits x) {
  const X87Memory operand = ToMemory(x);
  X87Memory result;
  __asm__ volatile("fldcw %[control]\n\tfldt %[operand]\n\tfcos\n\tfstpt %[result]"
                   : [result] "=m"(result)
                   : [operand] "m"(operand), [control] "m"(kControlWord)
                   : "st");
  return FromMemory(result);
}

// For |x| < 2^63, where fsin takes its argument directly.
Ext80Bits X87Sine(Ext80Bits x) {
  const X87Memory operand = ToMemory(x);
  X87Memory result;
  __asm__ volatile("fldcw %[control]\n\tfldt %[operand]\n\tfsin\n\tfstpt %[result]"
                   : [result] "=m"(result)
                   : [operand] "m"(operand), [control] "m"(kControlWord)
                   : "st");
  return FromMemory(result);
}

// ln 2 × log2 x.
Ext80Bits X87NaturalLogarithm(Ext80Bits x) {
  const X87Memory operand = ToMemory(x);
  X87Memory result;
  __asm__ volatile("fldcw %[control]\n\tfldln2\n\tfldt %[operand]\n\tfyl2x\n\tfstpt %[result]"
                   : [result] "=m"(result)
                   : [operand] "m"(operand), [control] "m"(kControlWord)
                   : "st", "st(1)");
  return FromMemory(result);
}

bool WithinOneUnit(Ext80Bits a, Ext80Bits b) {
  const Ext80 x = Ext80::FromBits(a);
  return a == b || model::NextUp(x).Bits() == b || model::NextDown(x).Bits() == b;
}

template <typename Ours, typename X87>
void ExpectWithinOneUnit(const char* name, Ext80Bits x, Ours ours, X87 x87) {
  ArithmeticFlags flags = 0;
  const Ext80Bits got = ours(x, flags);
  const Ext80Bits reference = x87(x);
  EXPECT_TRUE(WithinOneUnit(got, reference))
      << name << "(" << Hex(x) << "): ours " << Hex(got) << ", the x87's " << Hex(reference);
}

// fcos and fsin reduce an argument beyond π/4 with a 66-bit π, so their
// result there is off by up to that π's error times the multiple of π/2
// taken off, 2^-66 |x| absolute (2^-66 below 2), on top of their one unit:
// near a multiple of π/2 that is many units of the small result.
template <typename Ours, typename X87>
void ExpectWithinOneUnitAndTheX87sReduction(const char* name, Ext80Bits x, Ours ourFunction,
                                            X87 x87Function) {
  ArithmeticFlags flags = 0;
  const Ext80Bits got = ourFunction(x, flags);
  const Ext80Bits reference = x87Function(x);
  if (WithinOneUnit(got, reference)) return;
  mpfr_t ours, theirs, difference, bound, argument;
  for (mpfr_ptr v : {ours, theirs, difference, bound, argument}) mpfr_init2(v, 256);
  model::SetMpfr(ours, Ext80::FromBits(got));
  model::SetMpfr(theirs, Ext80::FromBits(reference));
  model::SetMpfr(argument, Ext80::FromBits(x));
  mpfr_sub(difference, ours, theirs, MPFR_RNDN);
  mpfr_abs(difference, difference, MPFR_RNDN);
  // One unit of the x87's result, 2^(exponent − 64) in MPFR's terms.
  mpfr_set_ui_2exp(bound, 1, mpfr_get_exp(theirs) - 64, MPFR_RNDN);
  mpfr_const_pi(ours, MPFR_RNDN);
  mpfr_div_2ui(ours, ours, 2, MPFR_RNDN);
  if (mpfr_cmpabs(argument, ours) > 0) {
    mpfr_abs(theirs, argument, MPFR_RNDN);
    if (mpfr_cmp_ui(theirs, 2) < 0) mpfr_set_ui(theirs, 2, MPFR_RNDN);
    mpfr_mul_2si(theirs, theirs, -67, MPFR_RNDN);
    mpfr_add(bound, bound, theirs, MPFR_RNDN);
  }
  EXPECT_LE(mpfr_cmp(difference, bound), 0)
      << name << "(" << Hex(x) << "): ours " << Hex(got) << ", the x87's " << Hex(reference);
  for (mpfr_ptr v : {ours, theirs, difference, bound, argument}) mpfr_clear(v);
}

// A stored real of the programs' kind: up to 7 significant decimals, an
// exponent of ten within ±12.
Ext80 ProgramValue(std::mt19937_64& random) {
  const auto digits = static_cast<std::int64_t>(random() % 20000001) - 10000000;
  const int power = static_cast<int>(random() % 25) - 12;
  Ext80 value = digits;
  for (int i = 0; i < power; ++i) value = value * 10;
  for (int i = 0; i > power; --i) value = value / 10;
  return value;
}

// atan(1 / (x − 1)) for x < 1: any real.
TEST(FunctionsBesideTheX87, ArcTangentOfAnyReal) {
  std::mt19937_64 random(11);
  const long cases = oracle::Cases(20000);
  for (long i = 0; i < cases && !::testing::Test::HasFailure(); ++i) {
    const Ext80 x = ProgramValue(random);
    ExpectWithinOneUnit("atan", (1 / (x - 1)).Bits(), console::functions::ArcTangent,
                        X87ArcTangent);
    ExpectWithinOneUnit("atan", x.Bits(), console::functions::ArcTangent, X87ArcTangent);
  }
}

// cos(p / r) with p = (x − 3)², r = x² + 10: an argument in [0, 2).
TEST(FunctionsBesideTheX87, CosineOfPiecewisesQuotients) {
  std::mt19937_64 random(12);
  const long cases = oracle::Cases(20000);
  for (long i = 0; i < cases && !::testing::Test::HasFailure(); ++i) {
    const Ext80 x = ProgramValue(random);
    const Ext80 p = (x - 3) * (x - 3);
    const Ext80 r = x * x + 10;
    ExpectWithinOneUnitAndTheX87sReduction("cos", (p / r).Bits(), console::functions::Cosine,
                                           X87Cosine);
  }
}

// sin of seven significant digits within ±10: a few periods.
TEST(FunctionsBesideTheX87, SineOfAFewPeriods) {
  std::mt19937_64 random(14);
  const long cases = oracle::Cases(20000);
  for (long i = 0; i < cases && !::testing::Test::HasFailure(); ++i) {
    const Ext80 x = Ext80(static_cast<std::int64_t>(random() % 20000001) - 10000000) / 1000000;
    ExpectWithinOneUnitAndTheX87sReduction("sin", x.Bits(), console::functions::Sine, X87Sine);
  }
}

// ln(8x² + x + 3) and ln of positive reals at large.
TEST(FunctionsBesideTheX87, LogarithmOfPositiveReals) {
  std::mt19937_64 random(13);
  const long cases = oracle::Cases(20000);
  for (long i = 0; i < cases && !::testing::Test::HasFailure(); ++i) {
    const Ext80 x = ProgramValue(random);
    const Ext80 t = x * x * 8 + x + 3;
    ExpectWithinOneUnit("ln", t.Bits(), console::functions::NaturalLogarithm, X87NaturalLogarithm);
    const Ext80Bits wide = console::MakeExt80Bits(false, static_cast<int>(random() % 32766) + 1,
                                                  random() | console::kExt80IntegerBit);
    ExpectWithinOneUnit("ln", wide, console::functions::NaturalLogarithm, X87NaturalLogarithm);
  }
}

}  // namespace
