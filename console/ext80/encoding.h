// The layer's own vocabulary of the 80-bit encoding beyond its public
// fields: the values the arithmetic reserves, the encoding taken apart and
// put back, and the condition flags, shared by both back ends of the working
// arithmetic, the functions, the conversions and the store.
#pragma once

#include <bit>
#include <cstdint>

#include <console/ext80_bits.h>

namespace console {

// The unbiased exponent of the smallest normal number, 2^-16382; subnormals
// weigh their significand by 2^(this − 63).
inline constexpr int kExt80SmallestNormalExponent = 1 - kExt80ExponentBias;

// The same encoding with the given sign: only the sign bit changes.
constexpr Ext80Bits WithSign(Ext80Bits x, bool negative) {
  return MakeExt80Bits(negative, BiasedExponentOf(x), x.significand);
}

// The NaN the x87 delivers for an invalid operation: negative, quiet, no payload.
inline constexpr Ext80Bits kExt80RealIndefinite{kExt80IntegerBit | kExt80QuietBit,
                                                kExt80SignBit | kExt80SpecialExponent};

constexpr Ext80Bits Ext80Infinity(bool negative) {
  return MakeExt80Bits(negative, kExt80SpecialExponent, kExt80IntegerBit);
}
// A NaN with its quiet bit set, as the x87 passes a NaN operand on.
constexpr Ext80Bits Quieted(Ext80Bits nan) {
  return Ext80Bits{nan.significand | kExt80QuietBit, nan.signAndExponent};
}

// A non-zero value the arithmetic takes as a number.
constexpr bool IsNumber(Ext80Class c) {
  return c == Ext80Class::kSubnormal || c == Ext80Class::kNormal;
}

// Zero, subnormal or normal: a value the arithmetic takes as a number.
constexpr bool IsFinite(Ext80Bits x) {
  const Ext80Class c = ClassOf(x);
  return c == Ext80Class::kZero || IsNumber(c);
}

constexpr bool IsSignalingNaN(Ext80Bits x) {
  return ClassOf(x) == Ext80Class::kNaN && (x.significand & kExt80QuietBit) == 0;
}

// The value of a finite, non-zero encoding is significand × 2^this.
constexpr int SignificandScaleOf(Ext80Bits x) {
  const int exponent = BiasedExponentOf(x);
  return (exponent == 0 ? 1 : exponent) - kExt80ExponentBias - 63;
}

// An encoding taken apart for arithmetic on it. A number (subnormal or
// normal) has its significand normalised to bit 63 and an exponent that may
// go below the normal range, so subnormals are ordinary values there; the
// other classes keep the significand as encoded, and exponent 0.
struct Ext80Parts {
  Ext80Class kind;
  bool negative;
  int exponent;  // unbiased: a number is significand × 2^(exponent − 63)
  std::uint64_t significand;
};

constexpr Ext80Parts Unpack(Ext80Bits x) {
  Ext80Parts parts{ClassOf(x), IsNegative(x), 0, x.significand};
  if (parts.kind == Ext80Class::kNormal) {
    parts.exponent = BiasedExponentOf(x) - kExt80ExponentBias;
  } else if (parts.kind == Ext80Class::kSubnormal) {
    // A pseudo-denormal (integer bit set) already has the value it would
    // have with exponent 1; a denormal is normalised below exponent 1.
    const int shift = std::countl_zero(x.significand);
    parts.exponent = kExt80SmallestNormalExponent - shift;
    parts.significand <<= shift;
  }
  return parts;
}

// The canonical encoding of a number's parts whose value the format holds
// exactly: a normal number, or a subnormal whose bits below the smallest
// one are zero (as they are for any number Unpack gave).
constexpr Ext80Bits PackNumber(bool negative, int exponent, std::uint64_t significand) {
  if (exponent >= kExt80SmallestNormalExponent) {
    return MakeExt80Bits(negative, exponent + kExt80ExponentBias, significand);
  }
  return MakeExt80Bits(negative, 0, significand >> (kExt80SmallestNormalExponent - exponent));
}

// Condition flags, in the x87 status word's bit positions, so the soft and
// the hardware arithmetic report conditions in one vocabulary.
using ArithmeticFlags = std::uint8_t;
inline constexpr ArithmeticFlags kFlagInvalid = 0x01;
inline constexpr ArithmeticFlags kFlagDenormalOperand = 0x02;
inline constexpr ArithmeticFlags kFlagZeroDivide = 0x04;
inline constexpr ArithmeticFlags kFlagOverflow = 0x08;
inline constexpr ArithmeticFlags kFlagUnderflow = 0x10;
inline constexpr ArithmeticFlags kFlagInexact = 0x20;
// The conditions that end a run.
inline constexpr ArithmeticFlags kFlagFaults = kFlagInvalid | kFlagZeroDivide | kFlagOverflow;

// An invalid operation: the flag raised, the real indefinite delivered.
constexpr Ext80Bits InvalidOperation(ArithmeticFlags& flags) {
  flags |= kFlagInvalid;
  return kExt80RealIndefinite;
}

// A NaN operand passed on as an instruction passes it: quieted, a
// signalling one raising invalid.
constexpr Ext80Bits PassedOnNaN(Ext80Bits nan, ArithmeticFlags& flags) {
  if (IsSignalingNaN(nan)) flags |= kFlagInvalid;
  return Quieted(nan);
}

}  // namespace console
