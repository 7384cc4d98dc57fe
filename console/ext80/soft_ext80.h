// Private: the x87 double-extended arithmetic in software, bit for bit and
// flag for flag as the x87 computes it with every exception masked, 64-bit
// precision and rounding to nearest even. No state: every operation ORs the
// conditions it raises into the caller's flags, as the x87 accumulates them
// in its status word.
#pragma once

#include <cstdint>
#include <limits>

#include "ext80/encoding.h"

namespace console::soft {

// What fistp stores for a NaN, an infinity or a value out of the int64 range.
inline constexpr std::int64_t kIntegerIndefinite = std::numeric_limits<std::int64_t>::min();

// fadd, fsub, fmul, fdiv: the result is a op b. A NaN operand raises invalid
// only when signalling; unsupported encodings (pseudo-NaN, pseudo-infinity,
// unnormals) raise invalid and give the real indefinite; pseudo-denormals
// count as denormals of exponent 1.
Ext80Bits Add(Ext80Bits a, Ext80Bits b, ArithmeticFlags& flags);
Ext80Bits Subtract(Ext80Bits a, Ext80Bits b, ArithmeticFlags& flags);
Ext80Bits Multiply(Ext80Bits a, Ext80Bits b, ArithmeticFlags& flags);
Ext80Bits Divide(Ext80Bits a, Ext80Bits b, ArithmeticFlags& flags);

// fchs and fabs: only the sign bit changes, whatever the encoding; no flags.
constexpr Ext80Bits Negate(Ext80Bits x) {
  return Negated(x);
}
constexpr Ext80Bits Absolute(Ext80Bits x) {
  return WithSign(x, false);
}

// How a compares with b. Zeros of either sign are equal; a NaN or an
// unsupported encoding on either side gives kUnordered.
enum class Ordering : std::uint8_t { kLess, kEqual, kGreater, kUnordered };

// fucomip, which g++ emits for long double == and !=: invalid only for a
// signalling NaN or an unsupported encoding.
Ordering CompareQuiet(Ext80Bits a, Ext80Bits b, ArithmeticFlags& flags);
// fcomip, which g++ emits for long double <, <=, > and >=: invalid for any
// NaN or unsupported encoding.
Ordering CompareSignaling(Ext80Bits a, Ext80Bits b, ArithmeticFlags& flags);

// fild (and, for uint32 and uint64, what g++ emits around it): always exact.
Ext80Bits FromInt16(std::int16_t value);
Ext80Bits FromInt32(std::int32_t value);
Ext80Bits FromInt64(std::int64_t value);
Ext80Bits FromUint32(std::uint32_t value);
Ext80Bits FromUint64(std::uint64_t value);

// fld of an IEEE single or double, given as its bits: exact; a signalling
// NaN raises invalid and is quieted, a subnormal raises denormal-operand.
Ext80Bits FromFloatBits(std::uint32_t bits, ArithmeticFlags& flags);
Ext80Bits FromDoubleBits(std::uint64_t bits, ArithmeticFlags& flags);

// fistp to a 64-bit integer, rounding to nearest even: invalid and
// kIntegerIndefinite for a NaN, an infinity, an unsupported encoding or a
// value outside the int64 range.
std::int64_t ToInt64(Ext80Bits x, ArithmeticFlags& flags);

}  // namespace console::soft
