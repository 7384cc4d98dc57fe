// Private: division by the tabled powers of ten 10^1..10^31 as a product by
// a reciprocal, for number reading, where a 128-by-64 division instruction
// would cost more than all the rest of a short decimal.
#pragma once

#include <array>
#include <cstdint>

#include "ext80/uint128.h"
#include "text/decimal.h"

namespace console {
namespace decimal {

// floor(2^191 / B) for each tabled power's significand B, in (2^63, 2^64)
// from 10^1 on: a number in [2^127, 2^128).
inline constexpr auto kReciprocalsOfTabledPowers = [] {
  std::array<UInt128, kTabledPowerCount> reciprocals{};
  for (int k = 1; k < kTabledPowerCount; ++k) {
    const std::uint64_t divisor = kPowersOfTenBinary[static_cast<std::size_t>(k)].significand;
    const Quotient64 high = DivideBy64(UInt128{std::uint64_t{1} << 63, 0}, divisor);
    const Quotient64 low = DivideBy64(UInt128{high.remainder, 0}, divisor);
    reciprocals[static_cast<std::size_t>(k)] = UInt128{high.quotient, low.quotient};
  }
  return reciprocals;
}();

namespace reciprocal_detail {

// The quotient's integer and its fraction in units of 2^-64: true value at
// most three units above, never below.
struct ApproximateQuotient {
  std::uint64_t integer;
  std::uint64_t fraction;
};

// A × R / 2^(128 - lowerBy) for the 192-bit product of A and the 128-bit R.
constexpr ApproximateQuotient ProductByReciprocal(std::uint64_t a, UInt128 reciprocal,
                                                  bool oneBitLower) {
  const UInt128 low = MultiplyWide(a, reciprocal.low);
  const UInt128 high = MultiplyWide(a, reciprocal.high);
  // The product's words, most significant first: top, middle, bottom.
  const UInt128 upper = Add(high, UInt128{0, low.high});
  const std::uint64_t top = upper.high, middle = upper.low, bottom = low.low;
  if (!oneBitLower) return {top, middle};
  return {(top << 1) | (middle >> 63), (middle << 1) | (bottom >> 63)};
}

}  // namespace reciprocal_detail

// value / 10^k rounded to 64 bits, ties to even, for 1 <= k <= 31: the same
// result as Divide(value, kPowersOfTenBinary[k]). The dividend D is A × 2^63
// or A × 2^64 as there; with R = 2^191 / B - e, 0 <= e < 1, the product
// D × R / 2^191 falls short of D / B by less than D / 2^191 < 2^-63, and its
// fraction cut to 64 bits by less than 2^-64 more: within three units of
// 2^-64 below the true quotient. Only a fraction that close below a half or
// below the next integer leaves the rounding open (an exact half among
// them), and then the division decides.
constexpr Binary DivideByTabledPowerOfTen(Binary value, int k) {
  const Binary divisor = kPowersOfTenBinary[static_cast<std::size_t>(k)];
  const bool notBelow = value.significand >= divisor.significand;
  const reciprocal_detail::ApproximateQuotient q = reciprocal_detail::ProductByReciprocal(
      value.significand, kReciprocalsOfTabledPowers[static_cast<std::size_t>(k)], !notBelow);
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  constexpr std::uint64_t kMargin = 3;  // units of 2^-64 the true quotient may lie above
  const bool belowHalf = q.fraction < kHalf - kMargin;
  const bool aboveHalf = q.fraction > kHalf && q.fraction < ~std::uint64_t{0} - kMargin;
  if (!belowHalf && !aboveHalf) return Divide(value, divisor);
  const int scale = value.scale - divisor.scale - (notBelow ? 63 : 64);
  return binary_detail::RoundedUp(q.integer, scale, aboveHalf);
}

}  // namespace decimal
}  // namespace console
