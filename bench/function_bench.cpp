// Arc tangent, cosine and logarithm per call: on piecewise's arguments, on
// arguments over the whole format, and the precise attempt alone (what the
// rare argument near a rounding boundary costs); beside the x87's own
// instructions where there is one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <console/ext80.h>
#include "ext80/encoding.h"
#include "functions/functions.h"

namespace {

using console::ArithmeticFlags;
using console::Ext80;
using console::Ext80Bits;
namespace functions = console::functions;

constexpr std::size_t kArgumentCount = 4096;

// A stored real of the programs' kind: up to 7 significant decimals within 10^±6.
Ext80 ProgramValue(std::mt19937_64& random) {
  const auto digits = static_cast<std::int64_t>(random() % 20000001) - 10000000;
  const int power = static_cast<int>(random() % 13) - 6;
  Ext80 value = digits;
  for (int i = 0; i < power; ++i) value = value * 10;
  for (int i = 0; i > power; --i) value = value / 10;
  return value;
}

enum class Arguments { kArcTangent, kCosine, kLogarithm, kWide, kWidePositive };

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

#if defined(__x86_64__) || defined(__i386__)

// The x87's instructions on the same arguments, through memory as ours are.
struct X87Memory {
  unsigned char bytes[10];
};

X87Memory ToMemory(Ext80Bits x) {
  X87Memory memory;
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

#endif

}  // namespace

BENCHMARK_MAIN();
