// The square root: the significand widened to 128 bits with the exponent
// made even, the exact integer square root of that, and one rounding decided
// on its remainder. Multiplications only: a division would cost more than
// the whole estimate.
#include "functions/square_root.h"

#include <array>
#include <cstdint>

namespace console::functions {
namespace {

constexpr std::uint64_t kLargestRoot = ~std::uint64_t{0};

constexpr std::uint64_t FloorSquareRootOf(std::uint64_t n) {
  std::uint64_t root = 0;
  for (std::uint64_t bit = std::uint64_t{1} << 31; bit != 0; bit >>= 1) {
    const std::uint64_t candidate = root | bit;
    if (candidate * candidate <= n) root = candidate;
  }
  return root;
}

// The first estimate of 1/√u, u = U/2^64 in [1/4, 1), by U's top 10 bits
// i: 1/√((i + 1)/1024) × 2^15 rounded down, its least value over the
// interval, so never above 1/√u. Over the interval u^-1/2 falls by at most
// half of u's relative rise, 2^-8, and the rounding takes 2^-15 more: the
// error ε relative to 1/√u lies in (−2^-8.99, 0].
constexpr int kEstimateIndexBits = 10;
constexpr int kFirstEstimateIndex = 1 << (kEstimateIndexBits - 2);
constexpr int kEstimateCount = (1 << kEstimateIndexBits) - kFirstEstimateIndex;
constexpr std::array<std::uint16_t, kEstimateCount> MakeFirstEstimates() {
  std::array<std::uint16_t, kEstimateCount> estimates{};
  for (int i = kFirstEstimateIndex; i < kFirstEstimateIndex + kEstimateCount; ++i) {
    // 2^15/√((i + 1)/1024) = √(2^40/(i + 1)).
    estimates[i - kFirstEstimateIndex] = static_cast<std::uint16_t>(
        FloorSquareRootOf((std::uint64_t{1} << 40) / static_cast<std::uint64_t>(i + 1)));
  }
  return estimates;
}
constexpr auto kFirstEstimates = MakeFirstEstimates();
static_assert(kFirstEstimates.front() == 65408 && kFirstEstimates.back() == 32768);

// (a × b) >> shift for shift in 1..63, truncated, when it fits 64 bits.
std::uint64_t ProductShiftedRight(std::uint64_t a, std::uint64_t b, int shift) {
  const UInt128 product = MultiplyWide(a, b);
  return (product.high << (64 - shift)) | (product.low >> shift);
}

// √u and 1/(2√u) together, g = G/2^63 and h = H/2^63, both from one estimate
// y of 1/√u: g = u y, h = y/2, sharing its error ε relative to √u and
// 1/(2√u) (to within the truncation of g, 2^-63).
struct RootPair {
  std::uint64_t g, h;
};

// One Goldschmidt step: ρ = 1/2 − g h, then g(1 + ρ) and h(1 + ρ), which
// multiply both by (1 + ε)^-1 to first order: ε becomes −(3ε² + ε³)/2, still
// at most 0, less the truncations, each below 2^-61 relative (the pair's
// own mismatch of 2^-63 can lift either by half that). From −2^-8.99:
// −2^-17.4, then −2^-34.2. Two products deep, where Newton's step for 1/√u
// is three; and as ε ≤ 0, ρ ≥ 0, so no step depends on a sign, which would
// be a coin toss for the branch predictor.
inline RootPair RefinedRootPair(RootPair pair) {
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 61;
  // g h 2^62 rounded up, so that ρ is never taken above its value.
  const std::uint64_t gh = MultiplyWide(pair.g, pair.h).high + 1;
  // ρ 2^62 (0 should the bound fail: a lesser estimate only costs steps);
  // ρ < 2^-8, so g ρ 2^63 and h ρ 2^63 stay well within 64 bits.
  const std::uint64_t rho = gh < kHalf ? kHalf - gh : 0;
  return {pair.g + ProductShiftedRight(pair.g, rho, 62),
          pair.h + ProductShiftedRight(pair.h, rho, 62)};
}

// d × h / 2^127, truncated, or the largest root when it exceeds 64 bits.
std::uint64_t ScaledCorrection(UInt128 d, std::uint64_t h) {
  // d.high × h + (d.low × h) / 2^64 < 2^128: no carry out.
  const UInt128 product = Add(MultiplyWide(d.high, h), {0, MultiplyWide(d.low, h).high});
  if ((product.high >> 63) != 0) return kLargestRoot;
  return (product.high << 1) | (product.low >> 63);
}

// A root estimate held within [2^63, 2^64), where floor(√n) lies.
std::uint64_t WithinRootRange(UInt128 estimate) {
  if (estimate.high != 0) return kLargestRoot;
  return estimate.low < kExt80IntegerBit ? kExt80IntegerBit : estimate.low;
}

// One Newton step for r ≈ √n from below, r' = r + (n − r²)/(2√n), with
// 1/(2√n) taken as h/2^64 (√n ≈ √u 2^64): as (√n + r)/(2√n) ≤ 1 the step
// does not overshoot but for the pair's 2^-64 mismatch; the error δ of r
// relative to √n becomes δ²/2 + ηδ(1 + δ/2), with η that of h, plus a unit or
// two of truncation. With δ = η = 2^-34.2 that is under 2^-67.8, a small
// part of a unit of r (2^-63 of it): r' is floor(√n) or a unit or two off
// (measured over 5 × 10^7 draws: at most 2 above it, 1 below).
std::uint64_t RefinedRoot(UInt128 n, std::uint64_t r, std::uint64_t h) {
  const UInt128 square = MultiplyWide(r, r);
  // r² ≤ n; should that fail, no step (the last steps below still decide).
  const UInt128 below = IsLess(n, square) ? UInt128{0, 0} : Subtract(n, square);
  return WithinRootRange(Add({0, r}, {0, ScaledCorrection(below, h)}));
}

}  // namespace

IntegerRoot IntegerSquareRoot(UInt128 n) {
  const std::uint64_t u = n.high;
  const std::uint64_t y =
      std::uint64_t{kFirstEstimates[(u >> (64 - kEstimateIndexBits)) - kFirstEstimateIndex]} << 47;
  // g = u y < 2 and h = y/2 < 1: both fit Q1.63.
  RootPair pair{ProductShiftedRight(u, y, 63), y};
  pair = RefinedRootPair(pair);
  pair = RefinedRootPair(pair);
  std::uint64_t r = WithinRootRange({pair.g >> 63, pair.g << 1});
  r = RefinedRoot(n, r, pair.h);
  // The estimate only saves steps: what follows makes r floor(√n) from any
  // start in [2^63, 2^64), by exact integer comparisons. r² > n: one less.
  UInt128 square = MultiplyWide(r, r);
  while (IsLess(n, square)) {
    --r;  // never below 2^63, as n ≥ 2^126
    square = MultiplyWide(r, r);
  }
  // (r + 1)² ≤ n exactly when n − r² > 2r: one more (never past 2^64 − 1,
  // as n < 2^128).
  UInt128 remainder = Subtract(n, square);
  while (IsLess({r >> 63, r << 1}, remainder)) {
    remainder = Subtract(remainder, {r >> 63, (r << 1) | 1});
    ++r;
  }
  return {r, remainder};
}

Ext80Bits SquareRoot(Ext80Bits x, ArithmeticFlags& flags) {
  const Ext80Parts operand = Unpack(x);
  switch (operand.kind) {
    case Ext80Class::kNaN:
      return PassedOnNaN(x, flags);
    case Ext80Class::kUnsupported:
      return InvalidOperation(flags);
    case Ext80Class::kZero:
      return x;  // √−0 = −0
    case Ext80Class::kInfinity:
      return operand.negative ? InvalidOperation(flags) : x;
    case Ext80Class::kSubnormal:
    case Ext80Class::kNormal:
      break;
  }
  // A negative operand is refused before its being subnormal is noted, as
  // fsqrt does.
  if (operand.negative) return InvalidOperation(flags);
  if (operand.kind == Ext80Class::kSubnormal) flags |= kFlagDenormalOperand;
  // x = m 2^(e−63) = n 2^(2E − 126) with n = m 2^64 (e odd) or m 2^63 (e
  // even), n in [2^126, 2^128), E = floor(e/2); so √x = √n 2^(E − 63), √n in
  // [2^63, 2^64): the result is normal, whatever x.
  const std::uint64_t m = operand.significand;
  const bool odd = (operand.exponent & 1) != 0;
  const UInt128 n = odd ? UInt128{m, 0} : UInt128{m >> 1, m << 63};
  const IntegerRoot root = IntegerSquareRoot(n);
  // √n = r + f with 0 ≤ f < 1, and f = 1/2 never: (r + 1/2)² = r² + r + 1/4
  // is no integer. So √n rounds up exactly when it exceeds r + 1/2, that is
  // when n − r² > r (both sides integers). Rounding up never carries past
  // 2^64 − 1: that needs n ≥ (2^64 − 1)² + 2^64, beyond n's largest value
  // (2^64 − 1) 2^64. The result is inexact exactly when the remainder is not 0.
  const bool roundsUp = IsLess({0, root.root}, root.remainder);
  if (root.remainder != UInt128{0, 0}) flags |= kFlagInexact;
  return PackNumber(false, operand.exponent >> 1, root.root + (roundsUp ? 1 : 0));
}

}  // namespace console::functions
