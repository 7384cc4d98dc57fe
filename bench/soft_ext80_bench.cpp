// The soft double-extended operations beside the same long double operations
// on the x87, on one set of operands: ns per operation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "ext80/encoding.h"
#include "ext80/soft_ext80.h"

namespace {

using console::ArithmeticFlags;
using console::Ext80Bits;
namespace soft = console::soft;

// A power of two, so the index wraps with a mask.
constexpr std::size_t kOperandCount = 4096;

// Copies the bits as the x87 lays them out in memory: 8 bytes of significand, then 2 of sign and
// exponent. A long double is larger than these 10 bytes, and the padding stays as initialised.
long double ToNative(Ext80Bits x) {
  long double native = 0;
  std::memcpy(&native, &x.significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&native) + 8, &x.signAndExponent, 2);
  return native;
}

// Normal values of either sign within 2^±40, like the programs' reals.
std::vector<Ext80Bits> Operands(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<Ext80Bits> operands(kOperandCount);
  for (Ext80Bits& x : operands) {
    // The unbiased exponent is -40 to 40, so magnitudes lie from 2^-40 up to just under 2^41: no
    // zero, subnormal, infinity or NaN is among the operands.
    const int exponent = console::kExt80ExponentBias - 40 + static_cast<int>(random() % 81);
    const std::uint16_t sign = random() % 2 == 0 ? 0 : console::kExt80SignBit;
    // The format stores its leading 1 explicitly in bit 63. Without it a random significand would
    // make an encoding that the x87 rejects as an invalid operand.
    x = {random() | (std::uint64_t{1} << 63), static_cast<std::uint16_t>(sign | exponent)};
  }
  return operands;
}

const std::vector<Ext80Bits>& Left() {
  static const std::vector<Ext80Bits> operands = Operands(1);
  return operands;
}

// A seed other than Left's, since equal operands would make every difference 0 and every quotient
// 1.
const std::vector<Ext80Bits>& Right() {
  static const std::vector<Ext80Bits> operands = Operands(2);
  return operands;
}

// Converts ahead of the timing, so that the native loops load ready long doubles.
std::vector<long double> Native(const std::vector<Ext80Bits>& operands) {
  std::vector<long double> native;
  for (const Ext80Bits x : operands) native.push_back(ToNative(x));
  return native;
}

using SoftBinary = Ext80Bits (*)(Ext80Bits, Ext80Bits, ArithmeticFlags&);

// The operation is a template argument, so the call target is known at compile time and no
// function pointer is loaded in the loop.
template <SoftBinary operation>
void BM_Soft(benchmark::State& state) {
  const std::vector<Ext80Bits>& left = Left();
  const std::vector<Ext80Bits>& right = Right();
  ArithmeticFlags flags = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(operation(left[i], right[i], flags));
    // Wraps without a branch or a division: after 4095, 4096 & 4095 gives 0.
    i = (i + 1) & (kOperandCount - 1);
  }
  // Flags are gathered over the whole loop and used here, so that the work of setting them cannot
  // be discarded.
  benchmark::DoNotOptimize(flags);
}

// Each lambda has its own type, so each instantiation keeps its own converted arrays, built before
// its loop starts.
template <typename Operation>
void RunNative(benchmark::State& state, Operation operation) {
  static const std::vector<long double> left = Native(Left());
  static const std::vector<long double> right = Native(Right());
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(operation(left[i], right[i]));
    i = (i + 1) & (kOperandCount - 1);
  }
}

void BM_NativeAdd(benchmark::State& state) {
  RunNative(state, [](long double a, long double b) { return a + b; });
}
void BM_NativeSubtract(benchmark::State& state) {
  RunNative(state, [](long double a, long double b) { return a - b; });
}
void BM_NativeMultiply(benchmark::State& state) {
  RunNative(state, [](long double a, long double b) { return a * b; });
}
void BM_NativeDivide(benchmark::State& state) {
  RunNative(state, [](long double a, long double b) { return a / b; });
}
void BM_NativeLess(benchmark::State& state) {
  RunNative(state, [](long double a, long double b) { return a < b; });
}

// Like the built-in < on long double, a signaling comparison treats even a quiet NaN as invalid.
// The test against kLess is timed too, so both sides end in a bool.
void BM_SoftLess(benchmark::State& state) {
  const std::vector<Ext80Bits>& left = Left();
  const std::vector<Ext80Bits>& right = Right();
  ArithmeticFlags flags = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(soft::CompareSignaling(left[i], right[i], flags) ==
                             soft::Ordering::kLess);
    i = (i + 1) & (kOperandCount - 1);
  }
  benchmark::DoNotOptimize(flags);
}

// Operands stay below 2^41 in magnitude, so each fits the 64-bit result.
void BM_SoftToInt64(benchmark::State& state) {
  const std::vector<Ext80Bits>& operands = Left();
  ArithmeticFlags flags = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(soft::ToInt64(operands[i], flags));
    i = (i + 1) & (kOperandCount - 1);
  }
  benchmark::DoNotOptimize(flags);
}

void BM_NativeToInt64(benchmark::State& state) {
  static const std::vector<long double> operands = Native(Left());
  std::size_t i = 0;
  for (auto _ : state) {
    std::int64_t result;
    // fistp rounds by the mode in the x87 control word, where a C++ cast would truncate. It also
    // pops its operand, which the st clobber tells the compiler.
    __asm__("fistpll %0" : "=m"(result) : "t"(operands[i]) : "st");
    benchmark::DoNotOptimize(result);
    i = (i + 1) & (kOperandCount - 1);
  }
}

BENCHMARK(BM_Soft<soft::Add>)->Name("SoftAdd");
BENCHMARK(BM_NativeAdd);
BENCHMARK(BM_Soft<soft::Subtract>)->Name("SoftSubtract");
BENCHMARK(BM_NativeSubtract);
BENCHMARK(BM_Soft<soft::Multiply>)->Name("SoftMultiply");
BENCHMARK(BM_NativeMultiply);
BENCHMARK(BM_Soft<soft::Divide>)->Name("SoftDivide");
BENCHMARK(BM_NativeDivide);
BENCHMARK(BM_SoftLess);
BENCHMARK(BM_NativeLess);
BENCHMARK(BM_SoftToInt64);
BENCHMARK(BM_NativeToInt64);

}  // namespace

BENCHMARK_MAIN();
