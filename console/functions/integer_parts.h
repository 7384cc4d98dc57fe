// Private: a number's integer part and fraction, and its conversions to a
// 64-bit integer, on Ext80 bit patterns, exact, in portable integer code.
// Special operands and flags are as the x87's instructions for the same
// treat them: frndint rounding toward zero, fprem by 1, fisttp.
#pragma once

#include <cstdint>
#include <limits>

#include "ext80/encoding.h"

namespace console::functions {

// What a conversion gives for a NaN, an infinity, an unsupported encoding or
// a value out of the int64 range, with invalid raised: the x87's integer
// indefinite, as fistp stores it.
inline constexpr std::int64_t kIntegerIndefinite = std::numeric_limits<std::int64_t>::min();

// x toward zero, with x's sign (−0.5 gives −0); ±∞ gives itself. Inexact
// when x is not an integer, as frndint raises it.
Ext80Bits IntegerPart(Ext80Bits x, ArithmeticFlags& flags);

// x less its integer part, exact, with x's sign (−3 gives −0, −2.5 gives
// −0.5); ±∞ is invalid, as for fprem.
Ext80Bits FractionalPart(Ext80Bits x, ArithmeticFlags& flags);

// x toward zero, and to nearest with halves away from zero (2.5 gives 3,
// −2.5 gives −3). Inexact when x is not an integer; as fistp, a subnormal x
// raises no denormal-operand.
std::int64_t TruncateToInt64(Ext80Bits x, ArithmeticFlags& flags);
std::int64_t RoundHalfAwayToInt64(Ext80Bits x, ArithmeticFlags& flags);

}  // namespace console::functions
