// Real numbers: the 48-bit storage format and the 80-bit working format.
#pragma once

#include <array>
#include <cstdint>

#include "ext80.h"
#include "failure.h"

namespace console {

// Six bytes, held as three 16-bit words, low word first:
// byte 0 exponent biased by 129 (0 means zero), bytes 1..5 the 39 fraction
// bits from least to most significant, bit 7 of byte 5 the sign.
struct Real48 {
  std::array<std::uint16_t, 3> words;
  friend constexpr bool operator==(Real48, Real48) = default;
};

constexpr Real48 Real48FromWords(std::uint16_t low, std::uint16_t middle, std::uint16_t high) {
  return Real48{{low, middle, high}};
}

constexpr std::uint8_t Real48Byte(Real48 r, int index) {
  const std::uint16_t word = r.words[static_cast<unsigned>(index) / 2];
  return static_cast<std::uint8_t>(index % 2 == 0 ? word & 0xFF : word >> 8);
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

// Start-up arithmetic settings: round to nearest even, 64-bit precision, the
// three fault conditions cleared.
void StartArithmetic();

// Ends the run if an invalid operation, division by zero or overflow has been
// raised by the working arithmetic since start-up.
void CheckArithmetic(Place place = PlaceOfLine(__builtin_LINE()));

// The mathematical functions of the programs, in Ext80.
Ext80 Square(Ext80 x);
Ext80 AbsoluteValue(Ext80 x);
Ext80 ArcTangent(Ext80 x);
Ext80 Cosine(Ext80 x);
Ext80 NaturalLogarithm(Ext80 x);

}  // namespace console
