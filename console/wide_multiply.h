// Private: two-word unsigned integers for the exact paths of the decimal
// conversions. The compiler's 128-bit type stays inside this header, so the
// rest of the layer sees only pairs of 64-bit words.
#pragma once

#include <bit>
#include <cstdint>

namespace console::wide {

// high × 2^64 + low.
struct Words {
  std::uint64_t high;
  std::uint64_t low;
  friend constexpr bool operator==(Words, Words) = default;
};

namespace detail {
using Native = unsigned __int128;
constexpr Native ToNative(Words w) {
  return static_cast<Native>(w.high) << 64 | w.low;
}
constexpr Words FromNative(Native n) {
  return Words{static_cast<std::uint64_t>(n >> 64), static_cast<std::uint64_t>(n)};
}
}  // namespace detail

// The full product of two words.
constexpr Words Multiply(std::uint64_t a, std::uint64_t b) {
  return detail::FromNative(static_cast<detail::Native>(a) * b);
}

// a + b, wrapping modulo 2^128.
constexpr Words Add(Words a, Words b) {
  return detail::FromNative(detail::ToNative(a) + detail::ToNative(b));
}

constexpr bool Less(Words a, Words b) {
  return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// 0..128.
constexpr int BitLength(Words w) {
  return w.high != 0 ? 128 - std::countl_zero(w.high) : 64 - std::countl_zero(w.low);
}

// For 0 <= bits < 128; bits shifted out are lost.
constexpr Words ShiftLeft(Words w, int bits) {
  return detail::FromNative(detail::ToNative(w) << bits);
}
constexpr Words ShiftRight(Words w, int bits) {
  return detail::FromNative(detail::ToNative(w) >> bits);
}

struct QuotientAndRemainder {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

// dividend / divisor for dividend.high < divisor, so the quotient fits a word.
constexpr QuotientAndRemainder Divide(Words dividend, std::uint64_t divisor) {
  const detail::Native n = detail::ToNative(dividend);
  return QuotientAndRemainder{static_cast<std::uint64_t>(n / divisor),
                              static_cast<std::uint64_t>(n % divisor)};
}

}  // namespace console::wide
