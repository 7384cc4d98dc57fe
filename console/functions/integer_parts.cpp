// Integer parts and the conversions to int64: each splits the significand at
// the binary point, which is exact, so no result is ever rounded but the
// conversions' last step, decided on the fraction's bits alone.
#include "functions/integer_parts.h"

#include <bit>

namespace console::functions {
namespace {

// A number m 2^(e−63) with e < 63 split at the binary point: its integer
// bits and its fraction as a 64-bit binary fraction, exact for e ≥ −1
// (below, the fraction is all of x and only "non-zero, under 1/2" is kept).
struct Split {
  std::uint64_t integer;
  std::uint64_t fraction;  // value × 2^64
};

Split SplitAtBinaryPoint(const Ext80Parts& x) {
  if (x.exponent < -1) return {0, 1};  // in (0, 1/2): the rounding sees only that
  if (x.exponent == -1) return {0, x.significand};
  return {x.significand >> (63 - x.exponent), x.significand << (x.exponent + 1)};
}

// The operands the integer part and the fraction refuse or pass on: NaNs,
// unsupported encodings.
bool IsNaNOrUnsupported(Ext80Class kind) {
  return kind == Ext80Class::kNaN || kind == Ext80Class::kUnsupported;
}

Ext80Bits PassedOnOrInvalid(Ext80Bits x, ArithmeticFlags& flags) {
  return ClassOf(x) == Ext80Class::kNaN ? PassedOnNaN(x, flags) : InvalidOperation(flags);
}

// A subnormal raises denormal-operand, as an operand of frndint and fprem does.
Ext80Parts NumberOperand(Ext80Bits x, ArithmeticFlags& flags) {
  const Ext80Parts operand = Unpack(x);
  if (operand.kind == Ext80Class::kSubnormal) flags |= kFlagDenormalOperand;
  return operand;
}

// A conversion's refusal.
std::int64_t InvalidConversion(ArithmeticFlags& flags) {
  flags |= kFlagInvalid;
  return kIntegerIndefinite;
}

// magnitude with the sign, if the int64 range holds it: up to 2^63 − 1, or
// 2^63 when negative.
std::int64_t SignedIfInRange(bool negative, std::uint64_t magnitude, bool inexact,
                             ArithmeticFlags& flags) {
  const std::uint64_t largest = negative ? kExt80IntegerBit : kExt80IntegerBit - 1;
  if (magnitude > largest) return InvalidConversion(flags);
  if (inexact) flags |= kFlagInexact;
  return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}

}  // namespace

Ext80Bits IntegerPart(Ext80Bits x, ArithmeticFlags& flags) {
  const Ext80Class kind = ClassOf(x);
  if (IsNaNOrUnsupported(kind)) return PassedOnOrInvalid(x, flags);
  if (kind == Ext80Class::kZero || kind == Ext80Class::kInfinity) return x;
  const Ext80Parts operand = NumberOperand(x, flags);
  if (operand.exponent >= 63)
    return PackNumber(operand.negative, operand.exponent, operand.significand);
  if (operand.exponent < 0) {
    flags |= kFlagInexact;  // 0 < |x| < 1
    return Ext80Zero(operand.negative);
  }
  // The bits below the binary point cleared: what is left is the integer
  // part, still normal (its integer bit is kept).
  const std::uint64_t fractionMask = (std::uint64_t{1} << (63 - operand.exponent)) - 1;
  if ((operand.significand & fractionMask) != 0) flags |= kFlagInexact;
  return PackNumber(operand.negative, operand.exponent, operand.significand & ~fractionMask);
}

Ext80Bits FractionalPart(Ext80Bits x, ArithmeticFlags& flags) {
  const Ext80Class kind = ClassOf(x);
  if (IsNaNOrUnsupported(kind)) return PassedOnOrInvalid(x, flags);
  if (kind == Ext80Class::kInfinity) return InvalidOperation(flags);
  if (kind == Ext80Class::kZero) return x;
  const Ext80Parts operand = NumberOperand(x, flags);
  // |x| < 1 is all fraction: x itself, re-encoded (a pseudo-denormal as the
  // normal of its value).
  if (operand.exponent < 0)
    return PackNumber(operand.negative, operand.exponent, operand.significand);
  if (operand.exponent >= 63) return Ext80Zero(operand.negative);
  // f = fraction/2^64 ≥ 2^-63, normalised: exact, and normal.
  const std::uint64_t fraction = SplitAtBinaryPoint(operand).fraction;
  if (fraction == 0) return Ext80Zero(operand.negative);
  const int shift = std::countl_zero(fraction);
  return PackNumber(operand.negative, -1 - shift, fraction << shift);
}

std::int64_t TruncateToInt64(Ext80Bits x, ArithmeticFlags& flags) {
  const Ext80Class kind = ClassOf(x);
  if (kind == Ext80Class::kZero) return 0;
  if (!IsNumber(kind)) return InvalidConversion(flags);
  const Ext80Parts operand = Unpack(x);  // as fisttp, no denormal-operand flag
  if (operand.exponent > 63) return InvalidConversion(flags);
  // With e = 63 the significand is the integer itself.
  // e = 63: the significand is the integer itself.
  if (operand.exponent == 63) {
    return SignedIfInRange(operand.negative, operand.significand, false, flags);
  }
  const Split split = SplitAtBinaryPoint(operand);
  return SignedIfInRange(operand.negative, split.integer, split.fraction != 0, flags);
}

std::int64_t RoundHalfAwayToInt64(Ext80Bits x, ArithmeticFlags& flags) {
  const Ext80Class kind = ClassOf(x);
  if (kind == Ext80Class::kZero) return 0;
  if (!IsNumber(kind)) return InvalidConversion(flags);
  const Ext80Parts operand = Unpack(x);  // as fistp, no denormal-operand flag
  if (operand.exponent > 63) return InvalidConversion(flags);
  // e = 63: the significand is the integer itself.
  if (operand.exponent == 63) {
    return SignedIfInRange(operand.negative, operand.significand, false, flags);
  }
  // |x| = i + f with f = fraction/2^64 exact (or, below 1/2, known to be so):
  // the nearest integer with halves away from zero is i + 1 exactly when
  // f ≥ 1/2. i < 2^63 here, so i + 1 cannot wrap; 2^63 itself fits only
  // negative.
  const Split split = SplitAtBinaryPoint(operand);
  const std::uint64_t magnitude = split.integer + (split.fraction >= kExt80IntegerBit ? 1 : 0);
  return SignedIfInRange(operand.negative, magnitude, split.fraction != 0, flags);
}

}  // namespace console::functions
