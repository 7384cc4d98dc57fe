// Private: arc tangent, cosine, sine, exponential and natural logarithm on
// Ext80 bit patterns, correctly rounded (to nearest, ties to even, with
// gradual underflow) for every finite argument, in portable integer code, so
// every platform gives the same bits.
//
// Special operands follow the x87: a NaN gives itself quieted (a signalling
// one raises invalid); unsupported encodings (unnormals, pseudo-NaNs,
// pseudo-infinities) raise invalid and give the real indefinite; a
// pseudo-denormal is read with exponent 1. Raised flags are added to `flags`.
#pragma once

#include "ext80/encoding.h"

namespace console::functions {

// Of x, in radians; ±π/2 (rounded) for ±∞.
Ext80Bits ArcTangent(Ext80Bits x, ArithmeticFlags& flags);

// Of x in radians; ±∞ is invalid.
Ext80Bits Cosine(Ext80Bits x, ArithmeticFlags& flags);

// ln(+∞) = +∞; 0 of either sign, a negative number and −∞ are invalid.
Ext80Bits NaturalLogarithm(Ext80Bits x, ArithmeticFlags& flags);

// Of x in radians; sin(±0) = ±0, ±∞ is invalid.
Ext80Bits Sine(Ext80Bits x, ArithmeticFlags& flags);

// e^x: +∞ with overflow from about 11356.5 on (its rounding's own
// threshold), a denormal or +0 with underflow below about -11355; e^−∞ = +0.
Ext80Bits Exponential(Ext80Bits x, ArithmeticFlags& flags);

// The same with a view of how the result was decided, for the tests and the
// benchmark: the first, 128-bit attempt settles nearly every argument; the
// 512-bit one is taken only when the first cannot tell the rounding.
enum class Attempts { kFastThenPrecise, kPreciseOnly };
struct Evaluation {
  Ext80Bits result;
  bool tookPreciseAttempt;
};
Evaluation EvaluateArcTangent(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts);
Evaluation EvaluateCosine(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts);
Evaluation EvaluateNaturalLogarithm(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts);
Evaluation EvaluateSine(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts);
Evaluation EvaluateExponential(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts);

}  // namespace console::functions
