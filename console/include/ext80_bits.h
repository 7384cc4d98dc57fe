// The bit pattern of an Ext80 value and the arithmetic's condition flags:
// the one vocabulary of the encoding (its fields, its classes, the values it
// reserves, the encoding taken apart and put back), shared by both back ends
// of the working arithmetic, the functions, the conversions and the store.
#pragma once

#include <bit>
#include <cstdint>

namespace console {

// As the x87 keeps it in memory: a 64-bit significand with an explicit
// integer bit (bit 63), then the sign (bit 15) and the exponent biased by
// 16383 (bits 0..14).
struct Ext80Bits {
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  friend constexpr bool operator==(Ext80Bits, Ext80Bits) = default;
};

inline constexpr int kExt80ExponentBias = 16383;
inline constexpr std::uint16_t kExt80SignBit = 0x8000;
inline constexpr std::uint16_t kExt80ExponentMask = 0x7FFF;
// The exponent field of the infinities and NaNs: all ones.
inline constexpr int kExt80SpecialExponent = kExt80ExponentMask;
inline constexpr std::uint64_t kExt80IntegerBit = std::uint64_t{1} << 63;
// Set in a quiet NaN's significand, clear in a signalling one's.
inline constexpr std::uint64_t kExt80QuietBit = std::uint64_t{1} << 62;
// The unbiased exponent of the smallest normal number, 2^-16382; subnormals
// weigh their significand by 2^(this − 63).
inline constexpr int kExt80SmallestNormalExponent = 1 - kExt80ExponentBias;

constexpr bool IsNegative(Ext80Bits x) {
  return (x.signAndExponent & kExt80SignBit) != 0;
}
constexpr int BiasedExponentOf(Ext80Bits x) {
  return x.signAndExponent & kExt80ExponentMask;
}
constexpr Ext80Bits MakeExt80Bits(bool negative, int biasedExponent, std::uint64_t significand) {
  return Ext80Bits{significand, static_cast<std::uint16_t>((negative ? kExt80SignBit : 0) |
                                                           (biasedExponent & kExt80ExponentMask))};
}
// The same encoding with the given sign, or the other sign: whatever the
// encoding, only the sign bit changes.
constexpr Ext80Bits WithSign(Ext80Bits x, bool negative) {
  return MakeExt80Bits(negative, BiasedExponentOf(x), x.significand);
}
constexpr Ext80Bits Negated(Ext80Bits x) {
  return Ext80Bits{x.significand, static_cast<std::uint16_t>(x.signAndExponent ^ kExt80SignBit)};
}

// The NaN the x87 delivers for an invalid operation: negative, quiet, no payload.
inline constexpr Ext80Bits kExt80RealIndefinite{kExt80IntegerBit | kExt80QuietBit,
                                                kExt80SignBit | kExt80SpecialExponent};

constexpr Ext80Bits Ext80Zero(bool negative) {
  return MakeExt80Bits(negative, 0, 0);
}
constexpr Ext80Bits Ext80Infinity(bool negative) {
  return MakeExt80Bits(negative, kExt80SpecialExponent, kExt80IntegerBit);
}
// A NaN with its quiet bit set, as the x87 passes a NaN operand on.
constexpr Ext80Bits Quieted(Ext80Bits nan) {
  return Ext80Bits{nan.significand | kExt80QuietBit, nan.signAndExponent};
}

// The exact encoding of an integer: its magnitude normalised to bit 63; zero
// is +0, as fild gives it.
constexpr Ext80Bits Ext80BitsOfInteger(bool negative, std::uint64_t magnitude) {
  if (magnitude == 0) return Ext80Zero(false);
  const int shift = std::countl_zero(magnitude);
  return MakeExt80Bits(negative, kExt80ExponentBias + 63 - shift, magnitude << shift);
}

// What an encoding means to the x87. Unnormals, pseudo-infinities and
// pseudo-NaNs (integer bit clear above exponent 0) are refused as operands,
// like NaNs; pseudo-denormals (exponent 0, integer bit set) are read as
// numbers with exponent 1, and count as subnormals: as operands they raise
// denormal-operand like any other.
enum class Ext80Class { kZero, kSubnormal, kNormal, kInfinity, kNaN, kUnsupported };

constexpr Ext80Class ClassOf(Ext80Bits x) {
  const bool integerBit = (x.significand & kExt80IntegerBit) != 0;
  const int exponent = BiasedExponentOf(x);
  if (exponent == kExt80SpecialExponent) {
    if (!integerBit) return Ext80Class::kUnsupported;
    return (x.significand & ~kExt80IntegerBit) == 0 ? Ext80Class::kInfinity : Ext80Class::kNaN;
  }
  if (exponent == 0) return x.significand == 0 ? Ext80Class::kZero : Ext80Class::kSubnormal;
  return integerBit ? Ext80Class::kNormal : Ext80Class::kUnsupported;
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
