// Private: powers of ten in Ext80, shared by the decimal conversions. The
// common small powers are inline; the rest goes out of line.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "ext80.h"
#include "ext80_bits.h"

namespace console {
namespace decimal {

// 10^0..10^31, each correctly rounded: the same values the factors 10^0..10^7,
// 10^8 and 10^16 multiply out to, since up to 10^27 every product is exact
// and above it only the last multiplication rounds.
// Held as bit patterns, so no compiler's reading of a decimal literal enters.
inline constexpr int kTabledPowerCount = 32;
inline constexpr Ext80 kPowersOfTen[kTabledPowerCount] = {
    Ext80::FromBits({0x8000000000000000, 0x3FFF}),  // 10^0
    Ext80::FromBits({0xA000000000000000, 0x4002}),  // 10^1
    Ext80::FromBits({0xC800000000000000, 0x4005}),  // 10^2
    Ext80::FromBits({0xFA00000000000000, 0x4008}),  // 10^3
    Ext80::FromBits({0x9C40000000000000, 0x400C}),  // 10^4
    Ext80::FromBits({0xC350000000000000, 0x400F}),  // 10^5
    Ext80::FromBits({0xF424000000000000, 0x4012}),  // 10^6
    Ext80::FromBits({0x9896800000000000, 0x4016}),  // 10^7
    Ext80::FromBits({0xBEBC200000000000, 0x4019}),  // 10^8
    Ext80::FromBits({0xEE6B280000000000, 0x401C}),  // 10^9
    Ext80::FromBits({0x9502F90000000000, 0x4020}),  // 10^10
    Ext80::FromBits({0xBA43B74000000000, 0x4023}),  // 10^11
    Ext80::FromBits({0xE8D4A51000000000, 0x4026}),  // 10^12
    Ext80::FromBits({0x9184E72A00000000, 0x402A}),  // 10^13
    Ext80::FromBits({0xB5E620F480000000, 0x402D}),  // 10^14
    Ext80::FromBits({0xE35FA931A0000000, 0x4030}),  // 10^15
    Ext80::FromBits({0x8E1BC9BF04000000, 0x4034}),  // 10^16
    Ext80::FromBits({0xB1A2BC2EC5000000, 0x4037}),  // 10^17
    Ext80::FromBits({0xDE0B6B3A76400000, 0x403A}),  // 10^18
    Ext80::FromBits({0x8AC7230489E80000, 0x403E}),  // 10^19
    Ext80::FromBits({0xAD78EBC5AC620000, 0x4041}),  // 10^20
    Ext80::FromBits({0xD8D726B7177A8000, 0x4044}),  // 10^21
    Ext80::FromBits({0x878678326EAC9000, 0x4048}),  // 10^22
    Ext80::FromBits({0xA968163F0A57B400, 0x404B}),  // 10^23
    Ext80::FromBits({0xD3C21BCECCEDA100, 0x404E}),  // 10^24
    Ext80::FromBits({0x84595161401484A0, 0x4052}),  // 10^25
    Ext80::FromBits({0xA56FA5B99019A5C8, 0x4055}),  // 10^26
    Ext80::FromBits({0xCECB8F27F4200F3A, 0x4058}),  // 10^27
    Ext80::FromBits({0x813F3978F8940984, 0x405C}),  // 10^28, rounded
    Ext80::FromBits({0xA18F07D736B90BE5, 0x405F}),  // 10^29, rounded
    Ext80::FromBits({0xC9F2C9CD04674EDF, 0x4062}),  // 10^30, rounded
    Ext80::FromBits({0xFC6F7C4045812296, 0x4065}),  // 10^31, rounded
};

// Powers of five that fit in 64 bits, for exact comparisons.
inline constexpr int kLargestFitPowerOfFive = 27;

Ext80 ScaleByLargePowerOfTen(Ext80 value, int exponent);
bool AtLeastLargePowerOfTen(std::uint64_t significand, int binaryExponent, int decimalExponent);

inline constexpr auto kPowersOfFive = [] {
  std::array<std::uint64_t, kLargestFitPowerOfFive + 1> powers{};
  powers[0] = 1;
  for (int i = 1; i <= kLargestFitPowerOfFive; ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

inline int BitLength(unsigned __int128 value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  const auto low = static_cast<std::uint64_t>(value);
  return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
}

// Whether significand × 2^binaryExponent >= 10^p for |p| <= 27, in 128-bit
// integers: 10^p = 5^p × 2^p with 5^p below 2^63. The power of five goes to
// the side of the negative exponent, the power of two to whichever side
// keeps it whole.
inline bool AtLeastSmallPowerOfTen(std::uint64_t significand, int binaryExponent, int p) {
  unsigned __int128 left = significand;
  unsigned __int128 right = 1;
  if (p >= 0) {
    right = kPowersOfFive[static_cast<std::size_t>(p)];
  } else {
    left *= kPowersOfFive[static_cast<std::size_t>(-p)];
  }
  const int shift = binaryExponent - p;  // left × 2^shift against right
  const int leftBits = BitLength(left);
  const int rightBits = BitLength(right);
  if (leftBits + shift != rightBits) return leftBits + shift > rightBits;
  // Equal lengths: line them up; the shifted side stays within 128 bits.
  if (shift >= 0) {
    left <<= shift;
  } else {
    right <<= -shift;
  }
  return left >= right;
}

}  // namespace decimal

// value × 10^exponent (or value / 10^-exponent), the power built from exact
// factors 10^0..10^7 and the correctly rounded 10^8, 10^16, …, 10^4096; a
// magnitude above 4096 is first brought down by a factor 10^4096.
inline Ext80 ScaleByPowerOfTen(Ext80 value, int exponent) {
  if (exponent >= 0 && exponent < decimal::kTabledPowerCount) {
    return value * decimal::kPowersOfTen[exponent];
  }
  if (exponent < 0 && exponent > -decimal::kTabledPowerCount) {
    return value / decimal::kPowersOfTen[-exponent];
  }
  return decimal::ScaleByLargePowerOfTen(value, exponent);
}

// E with 10^E <= magnitude < 10^(E+1), decided exactly, from the fields of a
// finite, positive value.
inline int DecimalExponent(Ext80Bits bits) {
  // value = significand × 2^binaryExponent, subnormals included.
  const int binaryExponent = SignificandScaleOf(bits);
  const int floorLog2 = binaryExponent + 63 - std::countl_zero(bits.significand);
  // log10 lies in [floorLog2, floorLog2 + 1) × log10(2): the estimate
  // floor(floorLog2 × log10(2)) is E or E - 1. log10(2) × 2^48 in integers is
  // exact enough: no multiple of log10(2) in range comes within 10^-5 of a
  // whole number, and the shift floors negative products too.
  constexpr std::int64_t kLog10Of2Times2To48 = 84732411018727;
  const int estimate = static_cast<int>((floorLog2 * kLog10Of2Times2To48) >> 48);
  const int next = estimate + 1;
  const bool atLeastNext =
      (next >= -decimal::kLargestFitPowerOfFive && next <= decimal::kLargestFitPowerOfFive)
          ? decimal::AtLeastSmallPowerOfTen(bits.significand, binaryExponent, next)
          : decimal::AtLeastLargePowerOfTen(bits.significand, binaryExponent, next);
  return atLeastNext ? next : estimate;
}

}  // namespace console
