// Private: the few 128-bit unsigned operations the soft arithmetic needs, on
// a two-word value, so that a target without a native 128-bit integer only
// has to supply this file.
#pragma once

#include <bit>
#include <cstdint>

#if !defined(__SIZEOF_INT128__)
#error "this target has no unsigned __int128: supply the two-word operations below by hand"
#endif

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

constexpr bool IsLess(UInt128 a, UInt128 b) {
  return a.high < b.high || (a.high == b.high && a.low < b.low);
}

// 128 for zero.
constexpr int CountLeadingZeros(UInt128 value) {
  return value.high != 0 ? std::countl_zero(value.high) : 64 + std::countl_zero(value.low);
}

// Requires dividend.high < divisor, so the quotient fits in 64 bits.
constexpr Quotient64 DivideBy64(UInt128 dividend, std::uint64_t divisor) {
  using namespace uint128_detail;
  const Native wide = ToNative(dividend);
  return {static_cast<std::uint64_t>(wide / divisor), static_cast<std::uint64_t>(wide % divisor)};
}

}  // namespace console
