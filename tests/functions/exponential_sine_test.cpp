// The exponential and the sine against MPFR: every result must be MPFR's own
// rounding to the 64-bit format (nearest, ties to even, with its
// subnormals), and the flags exactly the ones that rounding and the operand
// call for, overflow and underflow included; then the layer's face, whose
// overflow and invalid operation end the run at the call.
#include <gtest/gtest.h>
#include <mpfr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <console/console.h>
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
#include "scripted_terminal.h"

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

void Append(std::vector<Ext80Bits>& cases, const std::vector<Ext80Bits>& more) {
  cases.insert(cases.end(), more.begin(), more.end());
}

// The Ext80 nearest a constant MPFR computes at a high precision.
template <typename Compute>
Ext80Bits NearestTo(Compute compute) {
  mpfr_t v;
  mpfr_init2(v, 40000);
  compute(v);
  const Ext80Bits bits = model::Ext80FromMpfr(v).Bits();
  mpfr_clear(v);
  return bits;
}

// The Ext80 nearest ln(2^power) and nearest ln((2 − 2^-64) 2^16383), the
// midpoint above the largest finite number, where overflow begins.
Ext80Bits NearestLogOfPowerOfTwo(long power) {
  return NearestTo([power](mpfr_ptr v) {
    mpfr_const_log2(v, MPFR_RNDN);
    mpfr_mul_si(v, v, power, MPFR_RNDN);
  });
}
Ext80Bits NearestLogOfOverflowThreshold() {
  return NearestTo([](mpfr_ptr v) {
    mpfr_set_ui_2exp(v, 1, 16384, MPFR_RNDN);
    mpfr_t halfUlp;
    mpfr_init2(halfUlp, 64);
    mpfr_set_ui_2exp(halfUlp, 1, 16384 - 65, MPFR_RNDN);
    mpfr_sub(v, v, halfUlp, MPFR_RNDN);
    mpfr_clear(halfUlp);
    mpfr_log(v, v, MPFR_RNDN);
  });
}
// The Ext80 nearest k π / 2^halvings.
Ext80Bits NearMultipleOfPi(const char* k, int halvings) {
  return NearestTo([k, halvings](mpfr_ptr v) {
    mpfr_t multiple;
    mpfr_init2(multiple, 40000);
    mpfr_set_str(multiple, k, 10, MPFR_RNDN);
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_div_2ui(v, v, static_cast<unsigned long>(halvings), MPFR_RNDN);
    mpfr_mul(v, v, multiple, MPFR_RNDN);
    mpfr_clear(multiple);
  });
}

std::vector<Ext80Bits> WithNegatives(std::vector<Ext80Bits> cases) {
  const std::size_t count = cases.size();
  for (std::size_t i = 0; i < count; ++i) cases.push_back(Negated(cases[i]));
  return cases;
}

// The edges of the format and powers of two over the whole range.
std::vector<Ext80Bits> EdgesOfTheFormat() {
  std::vector<Ext80Bits> cases;
  Append(cases, Around(model::kLargestExt80.Bits(), 2));
  Append(cases, Around(model::kSmallestNormalExt80.Bits(), 2));
  Append(cases, Around(model::kSmallestSubnormalBits, 2));
  Append(cases, {{0x4000000000000000, 0}, {0xFFFFFFFFFFFFFFFF, 0}, {0x8000000000000000, 0}});
  for (int exponent = -16445; exponent <= 16383; exponent += 97) {
    Append(cases, Around(model::ScaleByPowerOfTwo(Ext80(1), exponent).Bits(), 1));
  }
  for (int exponent = -80; exponent <= 20; ++exponent) {
    Append(cases, Around(model::ScaleByPowerOfTwo(Ext80(1), exponent).Bits(), 1));
    Append(cases, Around(model::ScaleByPowerOfTwo(Ext80(3), exponent).Bits(), 1));
  }
  Append(cases, {Bits("0.5"), Bits("1"), Bits("2.7182818284590452354"), Bits("10"),
                 Bits("123456789.123456789"), Bits("1e100"), Bits("1e4000"), Bits("1e-4000")});
  return WithNegatives(cases);
}

TEST(Exponential, EdgesOfItsReductionAndOfTheFormatAreCorrectlyRounded) {
  std::vector<Ext80Bits> cases = EdgesOfTheFormat();
  // Where the results leave the normal range, reach the smallest denormal's
  // half, and overflow; and the bounds beyond which no series is taken.
  for (const long power :
       {-16382L, -16383L, -16400L, -16444L, -16445L, -16446L, -16447L, 16383L, 16384L}) {
    Append(cases, Around(NearestLogOfPowerOfTwo(power), 3));
  }
  Append(cases, Around(NearestLogOfOverflowThreshold(), 3));
  for (const char* bound : {"11357", "-11400", "11356.5", "-11355", "-11399.5"}) {
    Append(cases, Around(Bits(bound), 2));
  }
  // The edges of the reduction: the nearest multiple n of ln 2/64 changes at
  // the odd multiples of ln 2/128, and 2^(j/64) at every multiple of ln 2/64.
  for (const long n :
       {1L, 2L, 63L, 64L, 65L, 127L, 1000L, 1048575L, -1L, -64L, -1000L, -1052000L}) {
    for (const long twice : {2 * n - 1, 2 * n, 2 * n + 1}) {
      Append(cases, Around(NearestTo([twice](mpfr_ptr v) {
                             mpfr_const_log2(v, MPFR_RNDN);
                             mpfr_mul_si(v, v, twice, MPFR_RNDN);
                             mpfr_div_2ui(v, v, 7, MPFR_RNDN);
                           }),
                           1));
    }
  }
  for (const Ext80Bits x : cases) ExpectCorrectlyRounded(Function::kExponential, x);
}

TEST(Sine, EdgesOfItsReductionsAndOfTheFormatAreCorrectlyRounded) {
  std::vector<Ext80Bits> cases = EdgesOfTheFormat();
  // Tiny arguments whose results are denormal or just normal.
  for (const std::uint64_t significand :
       {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{0x7FFFFFFFFFFFFFFF}}) {
    cases.push_back({significand, 0});
    cases.push_back(Negated({significand, 0}));
  }
  // Near multiples of π/4 (the reduction's edge) and π/2, where the quadrant
  // turns and the result is near 0 or ±1, over the exponent range.
  for (const char* k : {"1", "2", "3", "4", "5", "6", "7", "8", "100", "1001", "65536", "123456789",
                        "1e15", "3e18", "1e30", "1e300", "1e3000", "1e4900"}) {
    Append(cases, WithNegatives(Around(NearMultipleOfPi(k, 1), 3)));
    Append(cases, WithNegatives(Around(NearMultipleOfPi(k, 2), 1)));
  }
  // The sixty-fourths the tables are built on.
  for (int j = 1; j <= 52; ++j) {
    Append(cases, WithNegatives(Around(model::ScaleByPowerOfTwo(Ext80(j), -6).Bits(), 1)));
    Append(cases, WithNegatives(Around(model::ScaleByPowerOfTwo(Ext80(2 * j + 1), -7).Bits(), 1)));
  }
  for (const Ext80Bits x : cases) ExpectCorrectlyRounded(Function::kSine, x);
}

// The first attempt splits the argument into multiples n of ln 2/4096 (n
// the floor, one less where the floor misjudges) and 2^(n/4096) into
// sixty-fourths and 4096ths: around the multiples where n, and so the
// tables' entries and the power of two, change, up to the ends of the range.
TEST(Exponential, EdgesOfTheFirstAttemptsReductionAreCorrectlyRounded) {
  std::vector<Ext80Bits> cases;
  for (const long n :
       {1L,    2L,     63L,      64L,       65L,       127L,       4095L,      4096L,     4097L,
        8191L, 12345L, 1048575L, 67108000L, 67111679L, -1L,        -2L,        -63L,      -64L,
        -65L,  -4095L, -4096L,   -4097L,    -12345L,   -67362000L, -67362400L, -67365770L}) {
    Append(cases, Around(NearestTo([n](mpfr_ptr v) {
                           mpfr_const_log2(v, MPFR_RNDN);
                           mpfr_mul_si(v, v, n, MPFR_RNDN);
                           mpfr_div_2ui(v, v, 12, MPFR_RNDN);
                         }),
                         3));
  }
  for (const Ext80Bits x : cases) ExpectCorrectlyRounded(Function::kExponential, x);
}

// After the reduction modulo π/2 the first attempt takes r as it is below
// 1/128 (relative to r), else r's nearest sixty-fourth and the rest d of
// either sign; arguments below 25/32 skip the reduction, those below 2^21
// take a quicker one. Around each edge, near the argument itself and near
// multiples of π/2 plus it.
TEST(SineAndCosine, EdgesOfTheFirstAttemptsBranchesAreCorrectlyRounded) {
  std::vector<Ext80Bits> cases;
  for (const char* offset :
       {"0.0078125", "0.00390625", "0.01171875", "0.015625", "0.0234375", "0.78125", "0.78515625",
        "-0.0078125", "-0.00390625", "-0.0234375", "-0.78125"}) {
    Append(cases, Around(Bits(offset), 2));
    for (const char* k : {"1", "2", "3", "4", "1001", "1335088", "1e15"}) {
      Append(cases, Around(NearestTo([k, offset](mpfr_ptr v) {
                             mpfr_t term;
                             mpfr_init2(term, 40000);
                             mpfr_set_str(term, k, 10, MPFR_RNDN);
                             mpfr_const_pi(v, MPFR_RNDN);
                             mpfr_div_2ui(v, v, 1, MPFR_RNDN);
                             mpfr_mul(v, v, term, MPFR_RNDN);
                             mpfr_set_str(term, offset, 10, MPFR_RNDN);
                             mpfr_add(v, v, term, MPFR_RNDN);
                             mpfr_clear(term);
                           }),
                           1));
    }
  }
  // Where the quick reduction of moderate arguments gives way to the exact one.
  for (const int exponent : {20, 21}) {
    Append(cases, Around(model::ScaleByPowerOfTwo(Ext80(1), exponent).Bits(), 2));
  }
  for (const Ext80Bits x : WithNegatives(cases)) {
    ExpectCorrectlyRounded(Function::kSine, x);
    ExpectCorrectlyRounded(Function::kCosine, x);
  }
}

// Arguments whose results lie nearer a rounding boundary than the first
// attempt can tell, from precise_attempt_arguments.h: the usual order must
// take the precise attempt for every one, and both orders give MPFR's
// rounding; the sine, odd, at −x too.
TEST(ExponentialAndSine, ArgumentsNearARoundingBoundaryTakeThePreciseAttempt) {
  struct Family {
    Function f;
    std::span<const Ext80Bits> arguments;
    bool negativesToo;
  };
  const Family families[] = {
      {Function::kExponential, precise_attempt::kExponentialNearZero, false},
      {Function::kSine, precise_attempt::kSineNearZero, true},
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

// Operands drawn over exponents, or uniformly over an interval; counts how
// many needed the precise attempt.
Ext80Bits RandomOperand(std::mt19937_64& random, int lowestExponent, int highestExponent) {
  std::uniform_int_distribution<int> exponent(lowestExponent, highestExponent);
  const std::uint64_t significand = random() | console::kExt80IntegerBit;
  const int biased = exponent(random) + console::kExt80ExponentBias;
  const bool negative = (random() & 1) != 0;
  if (biased <= 0) return MakeExt80Bits(negative, 0, significand >> (1 - biased));
  return MakeExt80Bits(negative, biased, significand);
}

Ext80Bits RandomOperandBetween(std::mt19937_64& random, double low, double high) {
  mpfr_t v;
  mpfr_init2(v, 64);
  mpfr_set_d(v, low + (high - low) * std::uniform_real_distribution<double>(0, 1)(random),
             MPFR_RNDN);
  // Every significand bit, not only a double's.
  mpfr_t noise;
  mpfr_init2(noise, 64);
  mpfr_set_ui(noise, static_cast<unsigned long>(random() >> 53), MPFR_RNDN);
  mpfr_mul_2si(noise, noise, mpfr_get_exp(v) - 64, MPFR_RNDN);
  mpfr_add(v, v, noise, MPFR_RNDN);
  const Ext80Bits bits = model::Ext80FromMpfr(v).Bits();
  mpfr_clear(noise);
  mpfr_clear(v);
  return bits;
}

template <typename Draw>
void SweepRandomOperands(Function f, const char* what, std::mt19937_64& random, Draw draw) {
  const long cases = oracle::Cases(4000);
  long precise = 0;
  for (long i = 0; i < cases; ++i) {
    if (ExpectCorrectlyRounded(f, draw(random))) ++precise;
    if (::testing::Test::HasFailure()) return;
  }
  std::printf("%s, %s: %ld of %ld took the precise attempt\n", NameOf(f), what, precise, cases);
}

TEST(Exponential, RandomOperandsAreCorrectlyRounded) {
  std::mt19937_64 random(5);
  const auto exponents = [](int low, int high) {
    return [low, high](std::mt19937_64& r) { return RandomOperand(r, low, high); };
  };
  const auto between = [](double low, double high) {
    return [low, high](std::mt19937_64& r) { return RandomOperandBetween(r, low, high); };
  };
  SweepRandomOperands(Function::kExponential, "exponents -16445..16383", random,
                      exponents(-16445, 16383));
  SweepRandomOperands(Function::kExponential, "exponents -66..13", random, exponents(-66, 13));
  SweepRandomOperands(Function::kExponential, "-11400..11357", random, between(-11400, 11357));
  SweepRandomOperands(Function::kExponential, "denormal results", random, between(-11400, -11355));
  SweepRandomOperands(Function::kExponential, "near overflow", random, between(11356, 11357));
}

TEST(Sine, RandomOperandsAreCorrectlyRounded) {
  std::mt19937_64 random(6);
  for (const auto& range : {std::pair{-16445, 16383}, std::pair{-40, 70}}) {
    const std::string what =
        "exponents " + std::to_string(range.first) + ".." + std::to_string(range.second);
    SweepRandomOperands(Function::kSine, what.c_str(), random, [range](std::mt19937_64& r) {
      return RandomOperand(r, range.first, range.second);
    });
  }
}

// ---- Operands outside the numbers, and the exact results ----

constexpr Ext80Bits kRealIndefinite = console::kExt80RealIndefinite;
constexpr Ext80Bits kInfinity = model::kInfinityBits;
constexpr ArithmeticFlags kInvalid = console::kFlagInvalid;
constexpr ArithmeticFlags kInexact = console::kFlagInexact;

TEST(ExponentialAndSine, SpecialOperandsGiveTheX87sResultsAndFlags) {
  struct Case {
    Function f;
    Ext80Bits operand;
    Ext80Bits result;
    ArithmeticFlags flags;
  };
  const Ext80Bits one = Ext80(1).Bits();
  const Ext80Bits zero{0, 0}, negativeZero{0, 0x8000};
  const Ext80Bits largest = model::kLargestExt80.Bits();
  const Case cases[] = {
      {Function::kExponential, zero, one, 0},
      {Function::kExponential, negativeZero, one, 0},
      {Function::kExponential, kInfinity, kInfinity, 0},
      {Function::kExponential, Negated(kInfinity), zero, 0},
      {Function::kExponential, largest, kInfinity, console::kFlagOverflow | kInexact},
      {Function::kExponential, Negated(largest), zero, console::kFlagUnderflow | kInexact},
      {Function::kSine, zero, zero, 0},
      {Function::kSine, negativeZero, negativeZero, 0},
      {Function::kSine, kInfinity, kRealIndefinite, kInvalid},
      {Function::kSine, Negated(kInfinity), kRealIndefinite, kInvalid},
  };
  for (const Case& c : cases) {
    ArithmeticFlags flags = 0;
    const Ext80Bits got =
        Evaluate(c.f, c.operand, flags, functions::Attempts::kFastThenPrecise).result;
    EXPECT_EQ(Hex(got), Hex(c.result)) << NameOf(c.f) << "(" << Hex(c.operand) << ")";
    EXPECT_EQ(int{flags}, int{c.flags}) << NameOf(c.f) << "(" << Hex(c.operand) << ") flags";
  }
}

TEST(ExponentialAndSine, NaNsPassThroughQuietedAndOtherEncodingsAreInvalid) {
  struct Case {
    Ext80Bits operand;
    Ext80Bits result;
    ArithmeticFlags flags;
  };
  const Case cases[] = {
      {{0xC000000000001234, 0xFFFF}, {0xC000000000001234, 0xFFFF}, 0},
      {{0x8000000000000001, 0x7FFF}, {0xC000000000000001, 0x7FFF}, kInvalid},
      {{0x4000000000000000, 0x3FFF}, kRealIndefinite, kInvalid},  // an unnormal
      {{0, 0x7FFF}, kRealIndefinite, kInvalid},                   // a pseudo-infinity
      {{0x4000000000000001, 0x7FFF}, kRealIndefinite, kInvalid},  // a pseudo-NaN
  };
  for (const Function f : {Function::kExponential, Function::kSine}) {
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
TEST(ExponentialAndSine, PseudoDenormalsAreReadAsTheNormalOfTheSameValue) {
  const Ext80Bits pseudo{0x8000000000000001, 0};
  const Ext80Bits normal{0x8000000000000001, 1};
  for (const Function f : {Function::kExponential, Function::kSine}) {
    ArithmeticFlags pseudoFlags = 0, normalFlags = 0;
    const auto attempts = functions::Attempts::kFastThenPrecise;
    EXPECT_EQ(Hex(Evaluate(f, pseudo, pseudoFlags, attempts).result),
              Hex(Evaluate(f, normal, normalFlags, attempts).result))
        << NameOf(f);
    EXPECT_EQ(int{pseudoFlags}, normalFlags | console::kFlagDenormalOperand) << NameOf(f);
  }
}

// ---- The layer's face ----

// The same bits as the functions on the bit patterns; an underflow is no
// fault, only a condition joining the working flags.
TEST(ExponentialAndSine, TheLayerGivesTheFunctionsBitsAndAnUnderflowIsNoFault) {
  console::StartArithmetic();
  const Ext80 third = model::Ext80FromText("0.333");
  ArithmeticFlags flags = 0;
  EXPECT_EQ(Hex(console::Exponential(third).Bits()),
            Hex(functions::Exponential(third.Bits(), flags)));
  EXPECT_EQ(Hex(console::Sine(third).Bits()), Hex(functions::Sine(third.Bits(), flags)));
  const Ext80 tiny = console::Exponential(-11390);
  EXPECT_EQ(console::ClassOf(tiny.Bits()), console::Ext80Class::kSubnormal);
  EXPECT_EQ(Hex(console::Exponential(-20000).Bits()), Hex(Ext80(0).Bits()));
  EXPECT_EQ(int{console::arithmetic::RaisedFaults()}, 0);
  console::StartArithmetic();
}

std::string ErrorLineAt(int code, unsigned line) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at 0000:%04X.\r\n", code, line);
  return text;
}

// A fault the function meets ends the run at the call, before the next
// statement's text.
const Ext80 kJustOverflowing = model::Ext80FromText("11356.6");
TEST(ExponentialAndSine, TheirFaultsEndTheRunAtTheCall) {
  const Ext80 infinity = Ext80::FromBits(kInfinity);
  const struct {
    const char* name;
    int code;
    unsigned line;
    void (*call)(Ext80);
  } calls[] = {
      {"exp 20000", 205, __LINE__, [](Ext80) { console::Exponential(20000); }},
      {"exp 11356.6", 205, __LINE__, [](Ext80) { console::Exponential(kJustOverflowing); }},
      {"sin of an infinity", 207, __LINE__, [](Ext80 x) { console::Sine(x); }},
      {"exp of 1/0", 200, __LINE__, [](Ext80) { console::Exponential(1 / model::Opaque(0)); }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.name);
    EXPECT_EXIT(
        {
          scripted::SetKeys("k");
          scripted::StartConsole();
          std::fflush(stdout);
          dup2(STDERR_FILENO, STDOUT_FILENO);
          scripted::TranscribeToStandardError();
          call.call(infinity);
          console::WriteText("after");
          console::CheckIo();
        },
        testing::ExitedWithCode(call.code), testing::Eq(ErrorLineAt(call.code, call.line)));
  }
}

}  // namespace
