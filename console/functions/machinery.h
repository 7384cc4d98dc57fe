// Private to the functions: what arc tangent, cosine and logarithm share.
//
// Each function is evaluated in fixed point at a working precision well beyond
// Ext80's, with a bound on its error in units of the working precision's last
// place; the result is rounded only when the approximation less and plus that
// bound round alike (Ziv's test). The first attempt works with 128 fraction
// bits; the rare value too close to a rounding boundary for it is computed
// again with 512. No argument reaches a boundary exactly: apart from the exact
// cases handled first (atan 0, cos 0, ln 1) the results are transcendental
// (Lindemann–Weierstrass), while the boundaries are rational.
//
// The error bounds count, per operation, one unit for a truncated product or
// shift, one for a truncated constant (rounded to 512 bits, then truncated),
// the errors carried in by the operands times the other operand's size, and a
// quarter unit for each truncated series (its first omitted term). Each bound
// written beside an attempt is at least twice the sum so derived.
//
// Each function's file holds its own attempt.
#pragma once

#include <cstdint>
#include <optional>

#include "ext80/encoding.h"
#include "functions/function_tables.h"
#include "functions/functions.h"
#include "functions/two_word_fixed.h"
#include "functions/wide_fixed.h"

namespace console::functions {

// The working precisions, in 32-bit words: 128 and 512 fraction bits.
inline constexpr int kFastWords = 5;
inline constexpr int kPreciseWords = tables::kWords;

// The operand taken apart; a subnormal one raises denormal-operand, as an
// operand of the x87's instructions does.
inline Ext80Parts UnpackOperand(Ext80Bits x, ArithmeticFlags& flags) {
  const Ext80Parts operand = Unpack(x);
  if (operand.kind == Ext80Class::kSubnormal) flags |= kFlagDenormalOperand;
  return operand;
}

using FastFixed = Fixed<kFastWords>;
using PreciseFixed = Fixed<kPreciseWords>;

// The precise attempt's arithmetic is called, not expanded: it is taken so
// rarely that speed there is worth nothing, while each 17-word operation
// expanded in place would add its whole loop, unrolled, to the code of each
// function and to the time to compile it. Compiled once, in precise_fixed.cpp.
extern template bool IsNegative(const PreciseFixed&);
extern template bool IsZero(const PreciseFixed&);
extern template PreciseFixed Add(const PreciseFixed&, const PreciseFixed&);
extern template PreciseFixed Subtract(const PreciseFixed&, const PreciseFixed&);
extern template PreciseFixed Negate(const PreciseFixed&);
extern template PreciseFixed Magnitude(const PreciseFixed&);
extern template PreciseFixed AddUnits(const PreciseFixed&, std::int64_t);
extern template PreciseFixed MultiplyMagnitudes(const PreciseFixed&, const PreciseFixed&);
extern template PreciseFixed Multiply(const PreciseFixed&, const PreciseFixed&);
extern template PreciseFixed MultiplyBySmall(const PreciseFixed&, std::int64_t);
extern template PreciseFixed ShiftRight(const PreciseFixed&, int);
extern template PreciseFixed ShiftLeft(const PreciseFixed&, int);
extern template bool BitAt(const PreciseFixed&, int);
extern template std::uint32_t WordFromBottom(const PreciseFixed&, int);
extern template std::uint64_t BitsFrom(const PreciseFixed&, int);
extern template bool AnyBitBelow(const PreciseFixed&, int);
extern template int HighestBit(const PreciseFixed&);
extern template PreciseFixed FixedFromScaled<kPreciseWords>(std::uint64_t, int);
extern template PreciseFixed FixedFromInteger<kPreciseWords>(std::int32_t);

// The routines below come in both working precisions, compiled once (in
// machinery.cpp but for the reduction): the fast attempt's for speed, the
// precise attempt's, taken as rarely as that attempt is, for size.

// ---------------------------------------------------------------------------
// Rounding to Ext80

// value = magnitude × 2^scale, magnitude > 0 (its unit weighs 2^(scale − F)),
// rounded to nearest, ties to even, with gradual underflow.
Ext80Bits RoundToExt80(bool negative, const FastFixed& magnitude, int scale);
Ext80Bits RoundToExt80(bool negative, const PreciseFixed& magnitude, int scale);

// Ziv's test: the rounding of value × 2^scale if every number within
// `errorUnits` units of it rounds the same; on the last attempt, the rounding
// of the value itself.
std::optional<Ext80Bits> RoundedIfDecided(bool negative, const FastFixed& value, int scale,
                                          int errorUnits, bool lastAttempt);
std::optional<Ext80Bits> RoundedIfDecided(bool negative, const PreciseFixed& value, int scale,
                                          int errorUnits, bool lastAttempt);

// The fast attempt's Ziv test: value = w × 2^unitExponent, w a two-word
// integer within errorUnits of its last place (errorUnits < 2^40); nothing
// when a number within that may round otherwise, or lies too near a power of
// two to tell. Normal results are tested on the words themselves; the rest
// (overflow, gradual underflow, w below 2^119) by the five-word test.
std::optional<Ext80Bits> RoundedIfDecided(bool negative, UInt128 w, int unitExponent,
                                          std::uint64_t errorUnits);

// ---------------------------------------------------------------------------
// Series, each in a variable z with |z| ≤ 2^-14 (give or take a few units of
// error), by Horner's rule: within 2 units plus 1.001 times z's error, as
// z·(partial sum) is small; the terms taken leave a remainder under a
// quarter unit.

// atan t / t = Σ (-1)^n t^2n / (2n + 1).
FastFixed ArcTangentOverArgument(const FastFixed& tSquared);
PreciseFixed ArcTangentOverArgument(const PreciseFixed& tSquared);

// cos d = Σ (-1)^n d^2n / (2n)!.
FastFixed CosineSeries(const FastFixed& dSquared);
PreciseFixed CosineSeries(const PreciseFixed& dSquared);

// sin d / d = Σ (-1)^n d^2n / (2n + 1)!.
FastFixed SineOverArgument(const FastFixed& dSquared);
PreciseFixed SineOverArgument(const PreciseFixed& dSquared);

// ln(1 + t) / t = Σ (-1)^n t^n / (n + 1).
FastFixed LogOnePlusOverArgument(const FastFixed& t);
PreciseFixed LogOnePlusOverArgument(const PreciseFixed& t);

// ---------------------------------------------------------------------------
// Reciprocal

// 1/d for d in [1, 2], within 3 units: each iteration r + r(1 − d r) adds at
// most 2 units to the exact iteration's result, and the next one squares them
// away.
FastFixed Reciprocal(const FastFixed& d);
PreciseFixed Reciprocal(const PreciseFixed& d);

// ---------------------------------------------------------------------------
// Reduction modulo π/2

// A reduced argument: x = k π/2 + r with |r| ≤ π/4 (and a few units), r = ±ρ
// 2^scale, ρ in [1/2, 2).
template <int N>
struct ReducedArgument {
  Fixed<N> rho;
  int scale = 0;
  int quadrant = 0;  // k mod 4
  bool negative = false;
  bool precise = true;  // ρ within 5.2 units
};

// x = m 2^(e−63) ≥ 25/32 reduced modulo π/2, ρ within 5.2 units (when
// precise): in half_pi_reduction.cpp, for both working precisions.
template <int N>
ReducedArgument<N> ReduceModuloHalfPi(std::uint64_t m, int e);

// ---------------------------------------------------------------------------
// Scaling

// round(a × 2^bits) for a small a, halves up.
template <int N>
int RoundedScaled(const Fixed<N>& a, int bits) {
  const Fixed<N> scaled = Add(ShiftLeft(a, bits), FixedFromScaled<N>(1, -1));
  return static_cast<std::int32_t>(scaled.words[0]);
}

// ---------------------------------------------------------------------------
// Attempts

// The precise attempt, which decides every argument. It is taken so rarely
// that it is compiled for size, out of the way of the fast one: expanded for
// speed like the fast attempt, its 17-word arithmetic would make each
// function's code several times larger, and slower to compile, for nothing.
template <typename Attempt>
[[gnu::cold, gnu::noinline]] Evaluation DecidedPrecisely(Attempt attempt) {
  return {*attempt.template operator()<kPreciseWords>(true), true};
}

// The fast attempt, and the precise one where the fast cannot decide (or
// alone, when asked): `attempt` is called as attempt.operator()<N>(last).
template <typename Attempt>
Evaluation Decided(Attempt attempt, Attempts attempts) {
  if (attempts == Attempts::kFastThenPrecise) {
    if (const std::optional<Ext80Bits> fast = attempt.template operator()<kFastWords>(false)) {
      return {*fast, false};
    }
  }
  return DecidedPrecisely(attempt);
}

// A result settled before any series: a special operand or an exact case.
inline Evaluation Direct(Ext80Bits result) {
  return {result, false};
}

}  // namespace console::functions
