// Real numbers: the 48-bit storage format and its conversions from and to
// the 80-bit working format.
#pragma once

#include <array>
#include <cstdint>

#include <console/ext80.h>
#include <console/failure.h>

namespace console {

// Six bytes in this order on every processor: byte 0 the exponent biased by
// 129 (0 means zero), bytes 1..5 the 39 fraction bits from least to most
// significant, bit 7 of byte 5 the sign. Aligned to two bytes: compilers then
// move it, and a rounding's result with its flag, in registers whole rather
// than byte by byte through memory, which takes twice as long.
struct alignas(2) Real48 {
  std::array<std::uint8_t, 6> bytes;
  friend constexpr bool operator==(Real48, Real48) = default;
};
static_assert(sizeof(Real48) == 6, "a stored real is its six bytes and nothing else");

// From the format's three 16-bit words, low word first, each word's low byte
// before its high one: 1.0 is the words 0081, 0000, 0000.
constexpr Real48 Real48FromWords(std::uint16_t low, std::uint16_t middle, std::uint16_t high) {
  const auto lowByte = [](std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); };
  const auto highByte = [](std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); };
  return Real48{{lowByte(low), highByte(low), lowByte(middle), highByte(middle), lowByte(high),
                 highByte(high)}};
}

inline constexpr Real48 kReal48Zero = Real48FromWords(0x0000, 0x0000, 0x0000);
inline constexpr Real48 kReal48One = Real48FromWords(0x0081, 0x0000, 0x0000);
inline constexpr Real48 kReal48MinusOne = Real48FromWords(0x0081, 0x0000, 0x8000);

// Exact widening; an exponent byte of 0 gives +0 whatever the other bytes hold.
Ext80 LoadReal48(Real48 r);

// Outcome of rounding an Ext80 to 40 significant bits.
struct Real48Rounding {
  Real48 value;
  bool overflow;  // magnitude 2^127 or more after rounding: not representable
};

// Pure rounding: ties away from zero, canonical zero below 2^-128, carry into
// the exponent. Infinities, NaNs and the encodings the x87 refuses as
// operands report overflow.
Real48Rounding RoundToReal48(Ext80 x);

// Assignment to a real variable: first any arithmetic fault raised since the
// last assignment ends the run, then the rounded value is stored or, if it
// does not fit, the run ends with error 205.
Real48 StoreReal48(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));

}  // namespace console
