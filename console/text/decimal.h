// Private: powers of ten in Ext80, shared by the decimal conversions. The
// common small powers are inline; the rest goes out of line.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include <console/ext80.h>

#include "ext80/encoding.h"
#include "ext80/uint128.h"

namespace console {
namespace decimal {

// 10^0..10^31, each correctly rounded: the same values the factors 10^0..10^7,
// 10^8 and 10^16 multiply out to, since up to 10^27 every product is exact
// and above it only the last multiplication rounds.
// Held as bit patterns, so no compiler's reading of a decimal literal enters.
inline constexpr int kTabledPowerCount = 32;
inline constexpr Ext80Bits kPowerOfTenBits[kTabledPowerCount] = {
    {0x8000000000000000, 0x3FFF},  // 10^0
    {0xA000000000000000, 0x4002},  // 10^1
    {0xC800000000000000, 0x4005},  // 10^2
    {0xFA00000000000000, 0x4008},  // 10^3
    {0x9C40000000000000, 0x400C},  // 10^4
    {0xC350000000000000, 0x400F},  // 10^5
    {0xF424000000000000, 0x4012},  // 10^6
    {0x9896800000000000, 0x4016},  // 10^7
    {0xBEBC200000000000, 0x4019},  // 10^8
    {0xEE6B280000000000, 0x401C},  // 10^9
    {0x9502F90000000000, 0x4020},  // 10^10
    {0xBA43B74000000000, 0x4023},  // 10^11
    {0xE8D4A51000000000, 0x4026},  // 10^12
    {0x9184E72A00000000, 0x402A},  // 10^13
    {0xB5E620F480000000, 0x402D},  // 10^14
    {0xE35FA931A0000000, 0x4030},  // 10^15
    {0x8E1BC9BF04000000, 0x4034},  // 10^16
    {0xB1A2BC2EC5000000, 0x4037},  // 10^17
    {0xDE0B6B3A76400000, 0x403A},  // 10^18
    {0x8AC7230489E80000, 0x403E},  // 10^19
    {0xAD78EBC5AC620000, 0x4041},  // 10^20
    {0xD8D726B7177A8000, 0x4044},  // 10^21
    {0x878678326EAC9000, 0x4048},  // 10^22
    {0xA968163F0A57B400, 0x404B},  // 10^23
    {0xD3C21BCECCEDA100, 0x404E},  // 10^24
    {0x84595161401484A0, 0x4052},  // 10^25
    {0xA56FA5B99019A5C8, 0x4055},  // 10^26
    {0xCECB8F27F4200F3A, 0x4058},  // 10^27
    {0x813F3978F8940984, 0x405C},  // 10^28, rounded
    {0xA18F07D736B90BE5, 0x405F},  // 10^29, rounded
    {0xC9F2C9CD04674EDF, 0x4062},  // 10^30, rounded
    {0xFC6F7C4045812296, 0x4065},  // 10^31, rounded
};
inline constexpr auto kPowersOfTen = [] {
  std::array<Ext80, kTabledPowerCount> powers{};
  for (int i = 0; i < kTabledPowerCount; ++i) powers[i] = Ext80::FromBits(kPowerOfTenBits[i]);
  return powers;
}();

// Powers of five that fit in 64 bits, for exact comparisons.
inline constexpr int kLargestFitPowerOfFive = 27;

// The powers of ten compared exactly lie between 10^-4951 (below the smallest
// subnormal, 3.6·10^-4951) and 10^4933 (above the largest Ext80, 1.2·10^4932),
// so the largest power of five a comparison holds is 5^4951.
inline constexpr int kLargestFiveExponent = 4951;
// Bits of 5^k, at most floor(k · log2 5) + 1, with log2 5 < 2.3219281: the
// exact comparisons' storage is sized by this (the tests hold it against
// 5^4951 itself, once, rather than every build).
inline constexpr int kBitsOfLargestPowerOfFive =
    static_cast<int>(std::int64_t{kLargestFiveExponent} * 23219281 / 10000000 + 1);

Ext80 ScaleByLargePowerOfTen(Ext80 value, int exponent);
// Whether significand × 2^binaryExponent >= 10^decimalExponent, exactly, for
// -4951 <= decimalExponent <= 4951 (every power of ten next to an Ext80
// value); the second by exact naturals alone, slow, for the rare case
// 128-bit bounds leave open and as the tests' reference.
bool AtLeastLargePowerOfTen(std::uint64_t significand, int binaryExponent, int decimalExponent);
bool AtLeastPowerOfTenByNaturals(std::uint64_t significand, int binaryExponent,
                                 int decimalExponent);

inline constexpr auto kPowersOfFive = [] {
  std::array<std::uint64_t, kLargestFitPowerOfFive + 1> powers{};
  powers[0] = 1;
  for (int i = 1; i <= kLargestFitPowerOfFive; ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

// 10^0..10^19, the powers of ten that fit in 64 bits.
inline constexpr int kLargestIntegerPowerOfTen = 19;
inline constexpr auto kIntegerPowersOfTen = [] {
  std::array<std::uint64_t, kLargestIntegerPowerOfTen + 1> powers{};
  powers[0] = 1;
  for (int i = 1; i <= kLargestIntegerPowerOfTen; ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// value / 10^j for value < 2^63 and 1 <= j <= 19, as a product: with
// 2^s < 10^j <= 2^(s+1) and m = ceil(2^(64+s) / 10^j), below 2^64, the
// product's error m × 10^j - 2^(64+s) < 10^j keeps floor(value × m /
// 2^(64+s)) exact while value < 2^(64+s) / 10^j, which exceeds 2^63.
struct Reciprocal {
  std::uint64_t multiplier;
  int shift;
};

inline constexpr auto kReciprocalsOfPowersOfTen = [] {
  std::array<Reciprocal, kLargestIntegerPowerOfTen + 1> reciprocals{};
  for (int j = 1; j <= kLargestIntegerPowerOfTen; ++j) {
    const std::uint64_t power = kIntegerPowersOfTen[static_cast<std::size_t>(j)];
    const int shift = 63 - std::countl_zero(power - 1);  // 2^shift < power <= 2^(shift+1)
    const Quotient64 q = DivideBy64(UInt128{std::uint64_t{1} << shift, 0}, power);
    reciprocals[static_cast<std::size_t>(j)] =
        Reciprocal{q.quotient + (q.remainder != 0 ? 1 : 0), shift};
  }
  return reciprocals;
}();

constexpr std::uint64_t DivideByPowerOfTen(std::uint64_t value, int j) {
  const Reciprocal r = kReciprocalsOfPowersOfTen[static_cast<std::size_t>(j)];
  return MultiplyWide(value, r.multiplier).high >> r.shift;
}

// A positive number significand × 2^scale, the significand's bit 63 set: an
// Ext80 taken apart for the exact integer paths of the conversions.
struct Binary {
  std::uint64_t significand;
  int scale;
};

// For a finite, non-zero encoding; a subnormal is normalised, as the x87
// itself does with a denormal operand.
constexpr Binary BinaryOf(Ext80Bits bits) {
  const Ext80Parts parts = Unpack(bits);
  return Binary{parts.significand, parts.exponent - 63};
}

// The encoding of a positive Binary whose exponent lies in the normal range.
constexpr Ext80Bits BitsOfBinary(Binary value) {
  return MakeExt80Bits(false, value.scale + 63 + kExt80ExponentBias, value.significand);
}

// Whether a Binary lies well inside the Ext80 normal numbers (a binade
// spare at each end), where the integer paths below, which know no underflow
// or overflow, give the x87's results.
constexpr bool IsNormalRange(Binary value) {
  const int biased = value.scale + 63 + kExt80ExponentBias;
  return biased >= 2 && biased < kExt80SpecialExponent - 1;
}

namespace binary_detail {

inline constexpr std::uint64_t kHalfWord = std::uint64_t{1} << 63;

// significand + 1 when rounding up, with the carry into the next binade.
constexpr Binary RoundedUp(std::uint64_t significand, int scale, bool up) {
  if (!up) return Binary{significand, scale};
  if (significand == ~std::uint64_t{0}) return Binary{kHalfWord, scale + 1};
  return Binary{significand + 1, scale};
}

// Whether the significand kept rounds up, to nearest with ties to even, on
// the bits cut off below it: the lowest `dropped` (1 to 63) bits of low.
constexpr bool RoundsUpToEven(std::uint64_t kept, std::uint64_t low, int dropped) {
  const std::uint64_t rest = low & ((std::uint64_t{1} << dropped) - 1);
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  return rest > half || (rest == half && (kept & 1) != 0);
}

}  // namespace binary_detail

// a × b rounded to 64 bits, ties to even: the x87's product whenever the
// result is a normal number.
constexpr Binary Multiply(Binary a, Binary b) {
  const UInt128 product = MultiplyWide(a.significand, b.significand);  // in [2^126, 2^128)
  std::uint64_t significand = product.high;
  std::uint64_t rest = product.low;
  int scale = a.scale + b.scale + 64;
  if ((significand & binary_detail::kHalfWord) == 0) {
    significand = (significand << 1) | (rest >> 63);
    rest <<= 1;
    --scale;
  }
  const bool up = rest > binary_detail::kHalfWord ||
                  (rest == binary_detail::kHalfWord && (significand & 1) != 0);
  return binary_detail::RoundedUp(significand, scale, up);
}

// a / b rounded to 64 bits, ties to even: the x87's quotient whenever the
// result is a normal number.
constexpr Binary Divide(Binary a, Binary b) {
  // The dividend is lined up so that the quotient falls in [2^63, 2^64).
  const bool notBelow = a.significand >= b.significand;
  const UInt128 dividend =
      notBelow ? UInt128{a.significand >> 1, a.significand << 63} : UInt128{a.significand, 0};
  const Quotient64 division = DivideBy64(dividend, b.significand);
  const int scale = a.scale - b.scale - (notBelow ? 63 : 64);
  // Twice the remainder against the divisor, without leaving 64 bits.
  const std::uint64_t toNext = b.significand - division.remainder;
  const bool up =
      division.remainder > toNext || (division.remainder == toNext && (division.quotient & 1) != 0);
  return binary_detail::RoundedUp(division.quotient, scale, up);
}

// An integer, exactly.
constexpr Binary BinaryOfInteger(std::uint64_t integer) {  // integer > 0
  const int shift = std::countl_zero(integer);
  return Binary{integer << shift, -shift};
}

// x rounded to the nearest integer, ties to even, for 0 < x < 2^63.
constexpr std::uint64_t RoundToInteger(Binary x) {
  if (x.scale >= 0) return x.significand << x.scale;
  if (x.scale < -64) return 0;
  if (x.scale == -64) return x.significand > binary_detail::kHalfWord ? 1 : 0;
  const int shift = -x.scale;
  const std::uint64_t integer = x.significand >> shift;
  return integer + (binary_detail::RoundsUpToEven(integer, x.significand, shift) ? 1 : 0);
}

inline constexpr auto kPowersOfTenBinary = [] {
  std::array<Binary, kTabledPowerCount> powers{};
  for (int i = 0; i < kTabledPowerCount; ++i) powers[i] = BinaryOf(kPowerOfTenBits[i]);
  return powers;
}();

// floor(2^191 / B) for each tabled power's significand B, in (2^63, 2^64)
// from 10^1 on: a number in [2^127, 2^128). Division by 10^1..10^31 is a
// product by one of these, where a 128-by-64 division instruction would cost
// more than all the rest of a short decimal's conversion.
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

Binary ScaleByLargePowerOfTen(Binary value, int exponent);

// What ScaleByPowerOfTen below gives, by integer arithmetic alone, where the
// result passes IsNormalRange: every step moves the value the same way from
// a normal start, so the steps were normal numbers too.
inline Binary ScaleByPowerOfTen(Binary value, int exponent) {
  if (exponent >= 0 && exponent < kTabledPowerCount) {
    return Multiply(value, kPowersOfTenBinary[exponent]);
  }
  if (exponent < 0 && exponent > -kTabledPowerCount) {
    return DivideByTabledPowerOfTen(value, -exponent);
  }
  return ScaleByLargePowerOfTen(value, exponent);
}

}  // namespace decimal

// value × 10^exponent (or value / 10^-exponent), the power built from exact
// factors 10^0..10^7 and the correctly rounded 10^8, 10^16, …, 10^4096; a
// magnitude above 4096 is first brought down by factors 10^4096, as many as
// it takes, whatever the exponent.
inline Ext80 ScaleByPowerOfTen(Ext80 value, int exponent) {
  if (exponent >= 0 && exponent < decimal::kTabledPowerCount) {
    return value * decimal::kPowersOfTen[exponent];
  }
  if (exponent < 0 && exponent > -decimal::kTabledPowerCount) {
    return value / decimal::kPowersOfTen[-exponent];
  }
  return decimal::ScaleByLargePowerOfTen(value, exponent);
}

namespace decimal {

// The least Ext80 at or above 10^n for |n| <= 27, as the floor of its
// base-2 logarithm and its significand: x >= 10^n exactly when x's pair is
// not below this one. Up to 10^27 the power itself; below 1 the next
// significand above 2^(63 + bits(5^m)) / 5^m, which is never whole.
struct Threshold {
  int floorLog2;
  std::uint64_t significand;
};

inline constexpr auto kSmallPowerThresholds = [] {
  std::array<Threshold, 2 * kLargestFitPowerOfFive + 1> thresholds{};
  for (int n = -kLargestFitPowerOfFive; n <= kLargestFitPowerOfFive; ++n) {
    const std::uint64_t five = kPowersOfFive[static_cast<std::size_t>(n < 0 ? -n : n)];
    const int shift = std::countl_zero(five);
    Threshold t{};
    if (n >= 0) {
      t = Threshold{n + 63 - shift, five << shift};
    } else {
      const int bits = 64 - shift;  // 2^(bits-1) < 5^m < 2^bits
      const Quotient64 q = DivideBy64(ShiftLeft(UInt128{0, 1}, 63 + bits), five);
      t = q.quotient == ~std::uint64_t{0} ? Threshold{n - bits + 1, std::uint64_t{1} << 63}
                                          : Threshold{n - bits, q.quotient + 1};
    }
    thresholds[static_cast<std::size_t>(n + kLargestFitPowerOfFive)] = t;
  }
  return thresholds;
}();

}  // namespace decimal

// log10 lies in [floorLog2, floorLog2 + 1) × log10(2): the estimate
// floor(floorLog2 × log10(2)) is E or E - 1. log10(2) × 2^48 in integers is
// exact enough: no multiple of log10(2) in range comes within 10^-5 of a
// whole number, and the shift floors negative products too.
constexpr int EstimatedDecimalExponent(int floorLog2) {
  constexpr std::int64_t kLog10Of2Times2To48 = 84732411018727;
  return static_cast<int>((floorLog2 * kLog10Of2Times2To48) >> 48);
}

// E with 10^E <= magnitude < 10^(E+1), decided exactly, from the fields of a
// finite, positive value.
inline int DecimalExponent(Ext80Bits bits) {
  // value = significand × 2^(floorLog2 − 63), subnormals normalised too.
  const Ext80Parts parts = Unpack(bits);
  const int floorLog2 = parts.exponent;
  const int estimate = EstimatedDecimalExponent(floorLog2);
  const int next = estimate + 1;
  if (next >= -decimal::kLargestFitPowerOfFive && next <= decimal::kLargestFitPowerOfFive) {
    const decimal::Threshold t = decimal::kSmallPowerThresholds[static_cast<std::size_t>(
        next + decimal::kLargestFitPowerOfFive)];
    const bool atLeastNext =
        floorLog2 > t.floorLog2 || (floorLog2 == t.floorLog2 && parts.significand >= t.significand);
    return atLeastNext ? next : estimate;
  }
  return decimal::AtLeastLargePowerOfTen(parts.significand, floorLog2 - 63, next) ? next : estimate;
}

}  // namespace console
