// Private: the few 128-bit unsigned operations the soft arithmetic and the
// exact decimal conversions need, on a two-word value. Where the compiler has
// a 128-bit integer it does the work; elsewhere (i686, for one) the same
// operations run on 32-bit halves.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

namespace console {

struct UInt128 {
  std::uint64_t high;
  std::uint64_t low;
  friend constexpr bool operator==(UInt128, UInt128) = default;
};

// Quotient and remainder of a 128-by-64 division whose quotient fits in 64 bits.
struct Quotient64 {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

// The operations on words alone, for targets without a 128-bit integer; on
// the others a test holds them to the compiler's results.
namespace uint128_portable {

constexpr UInt128 MultiplyWide(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kLow32 = 0xFFFFFFFF;
  const std::uint64_t aLow = a & kLow32, aHigh = a >> 32;
  const std::uint64_t bLow = b & kLow32, bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highHigh = aHigh * bHigh;
  // The middle column: at most three 32-bit values, no overflow.
  const std::uint64_t middle = (lowLow >> 32) + (highLow & kLow32) + (lowHigh & kLow32);
  return {highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & kLow32)};
}

constexpr UInt128 Add(UInt128 a, UInt128 b) {
  const std::uint64_t low = a.low + b.low;
  return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

constexpr UInt128 Subtract(UInt128 a, UInt128 b) {
  return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

constexpr UInt128 ShiftLeft(UInt128 value, int count) {
  if (count == 0) return value;
  if (count >= 64) return {value.low << (count - 64), 0};
  return {(value.high << count) | (value.low >> (64 - count)), value.low << count};
}

constexpr UInt128 ShiftRight(UInt128 value, int count) {
  if (count == 0) return value;
  if (count >= 64) return {0, value.high >> (count - 64)};
  return {value.high >> count, (value.low >> count) | (value.high << (64 - count))};
}

// One quotient bit at a time: slow, but only where nothing better exists.
constexpr Quotient64 DivideBy64(UInt128 dividend, std::uint64_t divisor) {
  std::uint64_t remainder = dividend.high;
  std::uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (remainder >> 63) != 0;
    remainder = (remainder << 1) | ((dividend.low >> bit) & 1);
    quotient <<= 1;
    if (carry || remainder >= divisor) {
      remainder -= divisor;
      quotient |= 1;
    }
  }
  return {quotient, remainder};
}

}  // namespace uint128_portable

#if defined(__SIZEOF_INT128__)

namespace uint128_detail {

using Native = unsigned __int128;

constexpr Native ToNative(UInt128 value) {
  return (static_cast<Native>(value.high) << 64) | value.low;
}

constexpr UInt128 FromNative(Native value) {
  return {static_cast<std::uint64_t>(value >> 64), static_cast<std::uint64_t>(value)};
}

}  // namespace uint128_detail

constexpr UInt128 MultiplyWide(std::uint64_t a, std::uint64_t b) {
  using uint128_detail::Native;
  return uint128_detail::FromNative(static_cast<Native>(a) * b);
}

// Wraps modulo 2^128, like the built-in unsigned types.
constexpr UInt128 Add(UInt128 a, UInt128 b) {
  using namespace uint128_detail;
  return FromNative(ToNative(a) + ToNative(b));
}

// Wraps modulo 2^128, like the built-in unsigned types.
constexpr UInt128 Subtract(UInt128 a, UInt128 b) {
  using namespace uint128_detail;
  return FromNative(ToNative(a) - ToNative(b));
}

// `count` in 0..127.
constexpr UInt128 ShiftLeft(UInt128 value, int count) {
  using namespace uint128_detail;
  return FromNative(ToNative(value) << count);
}

// `count` in 0..127.
constexpr UInt128 ShiftRight(UInt128 value, int count) {
  using namespace uint128_detail;
  return FromNative(ToNative(value) >> count);
}

// Requires dividend.high < divisor, so the quotient fits in 64 bits.
constexpr Quotient64 DivideBy64(UInt128 dividend, std::uint64_t divisor) {
#if defined(__x86_64__)
  // One instruction, where the compiler would call a general 128-bit division.
  if (!std::is_constant_evaluated()) {
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    __asm__("divq %4"
            : "=a"(quotient), "=d"(remainder)
            : "a"(dividend.low), "d"(dividend.high), "rm"(divisor)
            : "cc");
    return {quotient, remainder};
  }
#endif
  using namespace uint128_detail;
  const Native wide = ToNative(dividend);
  return {static_cast<std::uint64_t>(wide / divisor), static_cast<std::uint64_t>(wide % divisor)};
}

#else

using uint128_portable::Add;
using uint128_portable::DivideBy64;
using uint128_portable::MultiplyWide;
using uint128_portable::ShiftLeft;
using uint128_portable::ShiftRight;
using uint128_portable::Subtract;

#endif

constexpr bool IsLess(UInt128 a, UInt128 b) {
  return a.high < b.high || (a.high == b.high && a.low < b.low);
}

// 128 for zero.
constexpr int CountLeadingZeros(UInt128 value) {
  return value.high != 0 ? std::countl_zero(value.high) : 64 + std::countl_zero(value.low);
}

constexpr int BitLength(UInt128 value) {
  return 128 - CountLeadingZeros(value);
}

}  // namespace console
