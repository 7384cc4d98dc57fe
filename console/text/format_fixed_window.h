// Private to FormatFixed: the one rounding of the usual values. For a normal
// number between about 10^-14 and 2^63 and 0 to 18 decimals, the text's
// units come from one rounding of the exact product |value| × 10^d, except
// in a narrow window below each half, which the exact path takes. Inline:
// it is the whole of the usual path.
#pragma once

#include <array>
#include <cstdint>

#include "ext80/encoding.h"
#include "ext80/uint128.h"
#include "text/decimal.h"
#include "text/format_fixed_digits.h"

namespace console::fixed_text {

// Rounding |value| × 10^d once, half away from zero, gives the text's units
// as the two roundings do, except where the exact product lies just below a
// half: the rounding to 18 digits (an Ext80 product, then an integer, both
// to nearest) moves the scaled value by at most 0.5 + 0.11 units of its
// last digit, so only products within that of a half, in units of 10^-d,
// can reach it. The path stays where the power of ten is one tabled factor
// (E >= -14) and the product below 10^17 (so K <= 17, every kept digit
// among the 18); there a unit of the last digit is 10^-j for
// j = 18 - K >= 16 - d - estimate, with E <= estimate + 1.
inline constexpr int kLowestOneFactorExponent = -14;
inline constexpr std::uint64_t kUnitsLimit = 100000000000000000ull;  // 10^17

// Biased exponents of the normal numbers the path takes: from the lowest
// whose estimate is one tabled factor up to 2^62 <= value < 2^63, beyond
// which the product passes 10^17 anyway.
inline constexpr int kLowestOneRoundingExponent = [] {
  int floorLog2 = 0;
  while (EstimatedDecimalExponent(floorLog2 - 1) >= kLowestOneFactorExponent) --floorLog2;
  return floorLog2 + kExt80ExponentBias;
}();
inline constexpr int kHighestOneRoundingExponent = kExt80ExponentBias + 62;

// Whether the value is a normal number within those exponents, by one
// comparison of the exponent and the integer bit.
constexpr bool TakesOneRounding(Ext80Bits bits) {
  const auto offset = static_cast<unsigned>(BiasedExponentOf(bits) - kLowestOneRoundingExponent);
  return offset <= kHighestOneRoundingExponent - kLowestOneRoundingExponent &&
         (bits.significand & kExt80IntegerBit) != 0;
}

// A whole unit of the last digit, in 2^-64 of the product's units, above the
// 0.61 the roundings can move: the window below each half taken elsewhere.
// Indexed by 16 - d - estimate, offset to start at 0, with j clamped to
// 1..19 in the table instead of in the path.
inline constexpr int kHighestEstimate =
    EstimatedDecimalExponent(kHighestOneRoundingExponent - kExt80ExponentBias);
inline constexpr int kWindowIndexOffset = kMaxDecimals + kHighestEstimate - 16;
inline constexpr int kWindowIndexCount = 16 - kLowestOneFactorExponent + kWindowIndexOffset + 1;
inline constexpr auto kHalfWindow = [] {
  std::array<std::uint64_t, kWindowIndexCount> window{};
  for (int index = 0; index < kWindowIndexCount; ++index) {
    int j = index - kWindowIndexOffset;
    j = j < 1 ? 1
              : (j > decimal::kLargestIntegerPowerOfTen ? decimal::kLargestIntegerPowerOfTen : j);
    const Quotient64 q =
        DivideBy64(UInt128{1, 0}, decimal::kIntegerPowersOfTen[static_cast<std::size_t>(j)]);
    window[static_cast<std::size_t>(index)] = q.quotient + 1;
  }
  return window;
}();
// The window test below relies on every window staying under a half.
static_assert(kHalfWindow[0] < std::uint64_t{1} << 63);

// The units of 10^-d of |value| rounded once, or false where the product
// does not stay below 10^17 or lies in the window; for values that take
// one rounding.
inline bool UnitsRoundedOnce(Ext80Bits bits, int d, std::uint64_t& units) {
  const int floorLog2 = BiasedExponentOf(bits) - kExt80ExponentBias;
  const int estimate = EstimatedDecimalExponent(floorLog2);
  const int shift = 63 - floorLog2;  // 1..127 here
  const UInt128 product =
      MultiplyWide(bits.significand, decimal::kIntegerPowersOfTen[static_cast<std::size_t>(d)]);
  const UInt128 integer = ShiftRight(product, shift);
  if (integer.high != 0 || integer.low >= kUnitsLimit) return false;
  const std::uint64_t fraction = ShiftLeft(product, 128 - shift).high;  // cut, never raised
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  const int index = 16 - d - estimate + kWindowIndexOffset;
  // Below a half by at most the window; from a half on, the difference less
  // one wraps past 2^63, above every window, so no branch waits on the half.
  if (kHalf - fraction - 1 < kHalfWindow[static_cast<std::size_t>(index)]) return false;
  units = integer.low + (fraction >> 63);  // up from a half on
  return true;
}

}  // namespace console::fixed_text
