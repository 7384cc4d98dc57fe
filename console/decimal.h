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
inline constexpr int kTabledPowerCount = 32;
inline constexpr Ext80 kPowersOfTen[kTabledPowerCount] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L,
    1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L,
    1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L};

// Powers of five that fit in 64 bits, for exact comparisons.
inline constexpr int kLargestFitPowerOfFive = 27;

Ext80 ScaleByLargePowerOfTen(Ext80 value, int exponent);
// Exact, for -4951 <= decimalExponent <= 4951: every power of ten next to an
// Ext80 value.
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
