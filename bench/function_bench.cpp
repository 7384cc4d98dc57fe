// Arc tangent, cosine, sine, exponential and logarithm per call: on
// piecewise's arguments (or, for the sine and the exponential, which it does
// not take, arguments of a few periods and of results within 10^±43), on
// arguments over the whole format, and the precise attempt alone (what the
// rare argument near a rounding boundary costs); beside the x87's own
// instructions where there is one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <console/ext80.h>
#include <console/math_functions.h>

#include "ext80/encoding.h"
#include "ext80/working_arithmetic.h"
#include "functions/functions.h"
#include "functions/square_root.h"

namespace {

using console::ArithmeticFlags;
using console::Ext80;
using console::Ext80Bits;
namespace functions = console::functions;

// The index in the timed loops wraps when it reaches this many arguments, so long runs keep
// cycling over the same list.
constexpr std::size_t kArgumentCount = 4096;

// A stored real of the programs' kind: up to 7 significant decimals within 10^±6.
Ext80 ProgramValue(std::mt19937_64& random) {
  // The draw is 0 to 20000000, so digits runs from -10^7 to 10^7 with both ends and zero included.
  const auto digits = static_cast<std::int64_t>(random() % 20000001) - 10000000;
  const int power = static_cast<int>(random() % 13) - 6;
  Ext80 value = digits;
  // At most one of the two loops runs. With digits 1234567 and power -6 the second divides by ten
  // six times, giving about 1.234567; the divisions round in Ext80, so the result is near the
  // decimal, not exact.
  for (int i = 0; i < power; ++i) value = value * 10;
  for (int i = 0; i > power; --i) value = value / 10;
  return value;
}

enum class Arguments {
  kArcTangent,
  kCosine,
  kLogarithm,
  kSine,
  kExponential,
  kWideExponential,
  kWide,
  kWidePositive
};

std::vector<Ext80Bits> MakeArguments(Arguments kind) {
  std::mt19937_64 random(static_cast<unsigned>(kind) + 1);
  std::vector<Ext80Bits> arguments;
  while (arguments.size() < kArgumentCount) {
    const Ext80 x = ProgramValue(random);
    switch (kind) {
      case Arguments::kArcTangent:
        arguments.push_back((1 / (x - 1)).Bits());
        break;
      case Arguments::kCosine:
        arguments.push_back(((x - 3) * (x - 3) / (x * x + 10)).Bits());
        break;
      case Arguments::kLogarithm:
        arguments.push_back((x * x * 8 + x + 3).Bits());
        break;
      case Arguments::kSine:  // within ±10
        arguments.push_back(
            (Ext80(static_cast<std::int64_t>(random() % 20000001) - 10000000) / 1000000).Bits());
        break;
      case Arguments::kExponential:  // within ±100
        arguments.push_back(
            (Ext80(static_cast<std::int64_t>(random() % 20000001) - 10000000) / 100000).Bits());
        break;
      case Arguments::kWideExponential:  // from -11400 to 11357: every finite result
        arguments.push_back(
            (Ext80(static_cast<std::int64_t>(random() % 22757000001) - 11400000000) / 1000000)
                .Bits());
        break;
      case Arguments::kWide:
      case Arguments::kWidePositive:
        arguments.push_back(console::MakeExt80Bits(kind == Arguments::kWide && (random() & 1) != 0,
                                                   static_cast<int>(random() % 32766) + 1,
                                                   random() | console::kExt80IntegerBit));
        break;
    }
  }
  return arguments;
}

using Evaluator = functions::Evaluation (*)(Ext80Bits, ArithmeticFlags&, functions::Attempts);

// The arguments are built before the loop, so their cost is not timed. One flags word is handed to
// successive calls and is not reset between them.
void Run(benchmark::State& state, Evaluator evaluate, Arguments kind,
         functions::Attempts attempts) {
  const std::vector<Ext80Bits> arguments = MakeArguments(kind);
  std::size_t i = 0;
  ArithmeticFlags flags = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(evaluate(arguments[i], flags, attempts));
    if (++i == arguments.size()) i = 0;  // no division in the timed loop
  }
}

constexpr auto kUsual = functions::Attempts::kFastThenPrecise;
constexpr auto kPrecise = functions::Attempts::kPreciseOnly;

BENCHMARK_CAPTURE(Run, ArcTangent_Piecewise, functions::EvaluateArcTangent, Arguments::kArcTangent,
                  kUsual);
BENCHMARK_CAPTURE(Run, ArcTangent_Wide, functions::EvaluateArcTangent, Arguments::kWide, kUsual);
BENCHMARK_CAPTURE(Run, ArcTangent_PreciseOnly, functions::EvaluateArcTangent,
                  Arguments::kArcTangent, kPrecise);
BENCHMARK_CAPTURE(Run, Cosine_Piecewise, functions::EvaluateCosine, Arguments::kCosine, kUsual);
BENCHMARK_CAPTURE(Run, Cosine_Wide, functions::EvaluateCosine, Arguments::kWide, kUsual);
BENCHMARK_CAPTURE(Run, Cosine_PreciseOnly, functions::EvaluateCosine, Arguments::kCosine, kPrecise);
BENCHMARK_CAPTURE(Run, Logarithm_Piecewise, functions::EvaluateNaturalLogarithm,
                  Arguments::kLogarithm, kUsual);
BENCHMARK_CAPTURE(Run, Logarithm_Wide, functions::EvaluateNaturalLogarithm,
                  Arguments::kWidePositive, kUsual);
BENCHMARK_CAPTURE(Run, Logarithm_PreciseOnly, functions::EvaluateNaturalLogarithm,
                  Arguments::kLogarithm, kPrecise);
BENCHMARK_CAPTURE(Run, Sine_FewPeriods, functions::EvaluateSine, Arguments::kSine, kUsual);
BENCHMARK_CAPTURE(Run, Sine_Wide, functions::EvaluateSine, Arguments::kWide, kUsual);
BENCHMARK_CAPTURE(Run, Sine_PreciseOnly, functions::EvaluateSine, Arguments::kSine, kPrecise);
BENCHMARK_CAPTURE(Run, Exponential_Moderate, functions::EvaluateExponential,
                  Arguments::kExponential, kUsual);
BENCHMARK_CAPTURE(Run, Exponential_Wide, functions::EvaluateExponential,
                  Arguments::kWideExponential, kUsual);
BENCHMARK_CAPTURE(Run, Exponential_PreciseOnly, functions::EvaluateExponential,
                  Arguments::kExponential, kPrecise);

#if defined(__x86_64__) || defined(__i386__)

// The x87's instructions on the same arguments, through memory as ours are.
struct X87Memory {
  // Eight bytes of significand followed by two of sign and exponent: the 80-bit memory operand
  // that fldt reads and fstpt writes.
  unsigned char bytes[10];
};

X87Memory ToMemory(Ext80Bits x) {
  X87Memory memory;
  // The two fields are copied one by one, so any padding in Ext80Bits stays out. The byte order is
  // right because this section is built for x86, which is little-endian.
  std::memcpy(memory.bytes, &x.significand, 8);
  std::memcpy(memory.bytes + 8, &x.signAndExponent, 2);
  return memory;
}

void RunX87(benchmark::State& state, Arguments kind) {
  std::vector<X87Memory> arguments;
  for (const Ext80Bits x : MakeArguments(kind)) arguments.push_back(ToMemory(x));
  std::size_t i = 0;
  for (auto _ : state) {
    X87Memory result;
    const X87Memory& operand = arguments[i];
    switch (kind) {
      case Arguments::kArcTangent:
        __asm__ volatile("fldt %1\n\tfld1\n\tfpatan\n\tfstpt %0"
                         : "=m"(result)
                         : "m"(operand)
                         : "st", "st(1)");
        break;
      case Arguments::kCosine:
        __asm__ volatile("fldt %1\n\tfcos\n\tfstpt %0" : "=m"(result) : "m"(operand) : "st");
        break;
      case Arguments::kSine:
        __asm__ volatile("fldt %1\n\tfsin\n\tfstpt %0" : "=m"(result) : "m"(operand) : "st");
        break;
      case Arguments::kExponential:
      case Arguments::kWideExponential:
        // y = x log2 e = n + f, |f| ≤ 1/2: e^x = (f2xm1(f) + 1) × 2^n by fscale.
        __asm__ volatile(
            "fldt %1\n\tfldl2e\n\tfmulp\n\tfld %%st(0)\n\tfrndint\n\tfxch\n\t"
            "fsub %%st(1), %%st\n\tf2xm1\n\tfld1\n\tfaddp\n\tfscale\n\tfstp %%st(1)\n\t"
            "fstpt %0"
            : "=m"(result)
            : "m"(operand)
            : "st", "st(1)");
        break;
      default:
        __asm__ volatile("fldln2\n\tfldt %1\n\tfyl2x\n\tfstpt %0"
                         : "=m"(result)
                         : "m"(operand)
                         : "st", "st(1)");
        break;
    }
    benchmark::DoNotOptimize(result);
    if (++i == arguments.size()) i = 0;  // no division in the timed loop
  }
}

BENCHMARK_CAPTURE(RunX87, X87_fpatan_Piecewise, Arguments::kArcTangent);
BENCHMARK_CAPTURE(RunX87, X87_fcos_Piecewise, Arguments::kCosine);
BENCHMARK_CAPTURE(RunX87, X87_fyl2x_Piecewise, Arguments::kLogarithm);
BENCHMARK_CAPTURE(RunX87, X87_fsin_FewPeriods, Arguments::kSine);
BENCHMARK_CAPTURE(RunX87, X87_f2xm1_fscale_Moderate, Arguments::kExponential);
BENCHMARK_CAPTURE(RunX87, X87_f2xm1_fscale_Wide, Arguments::kWideExponential);

#endif

// The square root, which takes no attempts: the portable code on arguments
// over the whole format, and the layer's own (fsqrt on the x87), beside fsqrt
// on the same arguments through memory.
void RunSquareRoot(benchmark::State& state) {
  const std::vector<Ext80Bits> arguments = MakeArguments(Arguments::kWidePositive);
  std::size_t i = 0;
  ArithmeticFlags flags = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(functions::SquareRoot(arguments[i], flags));
    if (++i == arguments.size()) i = 0;  // no division in the timed loop
  }
}
BENCHMARK(RunSquareRoot)->Name("SquareRoot_Wide");

void RunLayersSquareRoot(benchmark::State& state) {
  std::vector<Ext80> arguments;
  for (const Ext80Bits x : MakeArguments(Arguments::kWidePositive)) {
    arguments.push_back(Ext80::FromBits(x));
  }
  console::StartArithmetic();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(console::SquareRoot(arguments[i]));
    if (++i == arguments.size()) i = 0;  // no division in the timed loop
  }
}
BENCHMARK(RunLayersSquareRoot)->Name("SquareRoot_Layer_Wide");

#if defined(__x86_64__) || defined(__i386__)

void RunX87SquareRoot(benchmark::State& state) {
  std::vector<X87Memory> arguments;
  for (const Ext80Bits x : MakeArguments(Arguments::kWidePositive)) {
    arguments.push_back(ToMemory(x));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    X87Memory result;
    __asm__ volatile("fldt %1\n\tfsqrt\n\tfstpt %0" : "=m"(result) : "m"(arguments[i]) : "st");
    benchmark::DoNotOptimize(result);
    if (++i == arguments.size()) i = 0;  // no division in the timed loop
  }
}
BENCHMARK(RunX87SquareRoot)->Name("X87_fsqrt_Wide");

#endif

}  // namespace

BENCHMARK_MAIN();
