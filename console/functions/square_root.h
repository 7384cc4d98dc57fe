// Private: the square root on Ext80 bit patterns, correctly rounded (to
// nearest, ties to even) as the x87's fsqrt gives it with 64-bit precision,
// flag for flag, in portable integer code.
#pragma once

#include "ext80/encoding.h"
#include "ext80/uint128.h"

namespace console::functions {

// √−0 = −0, √+∞ = +∞; a negative number (subnormal or not) and −∞ are
// invalid. Raised flags are added to `flags`.
Ext80Bits SquareRoot(Ext80Bits x, ArithmeticFlags& flags);

// floor(√n) and n − floor(√n)² for n in [2^126, 2^128): the exact integer
// square root the rounding is decided on.
struct IntegerRoot {
  std::uint64_t root;
  UInt128 remainder;
};
IntegerRoot IntegerSquareRoot(UInt128 n);

}  // namespace console::functions
