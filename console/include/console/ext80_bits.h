// The exact bit pattern of an Ext80 value: its fields, their values and
// what an encoding means to the x87. The one definition of the format's
// fields, which Ext80::Bits and Ext80::FromBits speak and the layer's own
// arithmetic builds on.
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

// The sign and the biased exponent of an encoding, and an encoding put
// together from them and a significand (the exponent taken modulo 2^15).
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
// The same encoding with the other sign: whatever the encoding, only the
// sign bit changes.
constexpr Ext80Bits Negated(Ext80Bits x) {
  return Ext80Bits{x.significand, static_cast<std::uint16_t>(x.signAndExponent ^ kExt80SignBit)};
}

// +0 or -0.
constexpr Ext80Bits Ext80Zero(bool negative) {
  return MakeExt80Bits(negative, 0, 0);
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

}  // namespace console
