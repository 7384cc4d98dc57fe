// Private: the bit pattern of an Ext80 value and the arithmetic's condition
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
