// The bit pattern of an Ext80 value and the arithmetic's condition
// flags, shared by every back end of the working arithmetic.
#pragma once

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
inline constexpr std::uint64_t kExt80IntegerBit = std::uint64_t{1} << 63;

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

// What an encoding means to the x87. Unnormals, pseudo-infinities and
// pseudo-NaNs (integer bit clear above exponent 0) are refused as operands,
// like NaNs; pseudo-denormals (exponent 0, integer bit set) are read as
// numbers with exponent 1.
enum class Ext80Class { kZero, kSubnormal, kNormal, kInfinity, kNaN, kUnsupported };

constexpr Ext80Class ClassOf(Ext80Bits x) {
  const bool integerBit = (x.significand & kExt80IntegerBit) != 0;
  const int exponent = BiasedExponentOf(x);
  if (exponent == kExt80ExponentMask) {
    if (!integerBit) return Ext80Class::kUnsupported;
    return (x.significand & ~kExt80IntegerBit) == 0 ? Ext80Class::kInfinity : Ext80Class::kNaN;
  }
  if (exponent == 0) return x.significand == 0 ? Ext80Class::kZero : Ext80Class::kSubnormal;
  return integerBit ? Ext80Class::kNormal : Ext80Class::kUnsupported;
}

// Zero, subnormal or normal: a value the arithmetic takes as a number.
constexpr bool IsFinite(Ext80Bits x) {
  const Ext80Class c = ClassOf(x);
  return c == Ext80Class::kZero || c == Ext80Class::kSubnormal || c == Ext80Class::kNormal;
}

// The value of a finite, non-zero encoding is significand × 2^this.
constexpr int SignificandScaleOf(Ext80Bits x) {
  const int exponent = BiasedExponentOf(x);
  return (exponent == 0 ? 1 : exponent) - kExt80ExponentBias - 63;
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

}  // namespace console
