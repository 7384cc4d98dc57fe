// Private to the Ext80 functions: a signed fixed-point number of a few
// hundred bits, in portable integer code, for the wider working precision the
// functions are computed in before they are rounded to Ext80.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace console::functions {

// N 32-bit words, most significant first: word 0 is the integer part in two's
// complement (so |value| < 2^31), words 1..N-1 are 32(N-1) fraction bits.
// One unit in the last place, 2^-32(N-1), is the "unit" of the error bounds.
template <int N>
struct Fixed {
  static_assert(N >= 2);
  static constexpr int kFractionBits = 32 * (N - 1);
  static constexpr int kBits = 32 * N;
  std::array<std::uint32_t, N> words{};
};

template <int N>
constexpr Fixed<N> FixedFromInteger(std::int32_t value) {
  Fixed<N> result;
  result.words[0] = static_cast<std::uint32_t>(value);
  return result;
}

// The first N words of a longer number: the same value truncated (floored) to
// N words, less than one unit below it.
template <int N, std::size_t M>
constexpr Fixed<N> Truncated(const std::array<std::uint32_t, M>& words) {
  static_assert(static_cast<std::size_t>(N) <= M);
  Fixed<N> result;
  for (int i = 0; i < N; ++i) result.words[i] = words[i];
  return result;
}

template <int N>
constexpr bool IsNegative(const Fixed<N>& a) {
  return (a.words[0] >> 31) != 0;
}

template <int N>
constexpr bool IsZero(const Fixed<N>& a) {
  for (std::uint32_t word : a.words) {
    if (word != 0) return false;
  }
  return true;
}

template <int N>
constexpr Fixed<N> Add(const Fixed<N>& a, const Fixed<N>& b) {
  Fixed<N> sum;
  std::uint64_t carry = 0;
  for (int i = N - 1; i >= 0; --i) {
    const std::uint64_t t = std::uint64_t{a.words[i]} + b.words[i] + carry;
    sum.words[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  return sum;
}

template <int N>
constexpr Fixed<N> Subtract(const Fixed<N>& a, const Fixed<N>& b) {
  Fixed<N> difference;
  std::uint64_t borrow = 0;
  for (int i = N - 1; i >= 0; --i) {
    const std::uint64_t t = std::uint64_t{a.words[i]} - b.words[i] - borrow;
    difference.words[i] = static_cast<std::uint32_t>(t);
    borrow = (t >> 32) & 1;
  }
  return difference;
}

template <int N>
constexpr Fixed<N> Negate(const Fixed<N>& a) {
  return Subtract(Fixed<N>{}, a);
}

template <int N>
constexpr Fixed<N> Magnitude(const Fixed<N>& a) {
  return IsNegative(a) ? Negate(a) : a;
}

// Adds a small whole number of units (an error bound) to a value.
template <int N>
constexpr Fixed<N> AddUnits(const Fixed<N>& a, std::int64_t units) {
  Fixed<N> offset;
  const std::uint64_t bits = static_cast<std::uint64_t>(units);
  const std::uint32_t fill = units < 0 ? 0xFFFFFFFFu : 0;
  for (int i = 0; i < N; ++i) offset.words[i] = fill;
  offset.words[N - 1] = static_cast<std::uint32_t>(bits);
  if (N >= 2) offset.words[N - 2] = static_cast<std::uint32_t>(bits >> 32);
  return Add(a, offset);
}

// The product of two nonnegative numbers, truncated: less than one unit below
// the exact product, which must stay below 2^31.
template <int N>
constexpr Fixed<N> MultiplyMagnitudes(const Fixed<N>& a, const Fixed<N>& b) {
  // Word k of the double-length product weighs 2^-32(k-1).
  std::array<std::uint32_t, 2 * N> product{};
  for (int i = N - 1; i >= 0; --i) {
    std::uint64_t carry = 0;
    const std::uint64_t ai = a.words[i];
    if (ai == 0) continue;
    for (int j = N - 1; j >= 0; --j) {
      const std::uint64_t t = ai * b.words[j] + product[i + j + 1] + carry;
      product[i + j + 1] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    product[i] = static_cast<std::uint32_t>(carry);
  }
  Fixed<N> result;
  for (int k = 0; k < N; ++k) result.words[k] = product[k + 1];
  return result;
}

// The signed product, its magnitude truncated: within one unit of the exact one.
template <int N>
constexpr Fixed<N> Multiply(const Fixed<N>& a, const Fixed<N>& b) {
  const Fixed<N> magnitude = MultiplyMagnitudes(Magnitude(a), Magnitude(b));
  return IsNegative(a) != IsNegative(b) ? Negate(magnitude) : magnitude;
}

// a × factor, exact (the caller keeps the product below 2^31).
template <int N>
constexpr Fixed<N> MultiplyBySmall(const Fixed<N>& a, std::int64_t factor) {
  const Fixed<N> magnitude = Magnitude(a);
  const std::uint64_t factorMagnitude =
      factor < 0 ? 0 - static_cast<std::uint64_t>(factor) : static_cast<std::uint64_t>(factor);
  const std::uint64_t low = factorMagnitude & 0xFFFFFFFFu;
  const std::uint64_t high = factorMagnitude >> 32;
  Fixed<N> product;
  std::uint64_t carry = 0;
  for (int i = N - 1; i >= 0; --i) {
    const std::uint64_t t = magnitude.words[i] * low + carry;
    product.words[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (high != 0) {
    carry = 0;
    for (int i = N - 2; i >= 0; --i) {
      const std::uint64_t t = magnitude.words[i + 1] * high + product.words[i] + carry;
      product.words[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }
  return IsNegative(a) != (factor < 0) ? Negate(product) : product;
}

// a × 2^-bits, floored (arithmetic shift): less than one unit below the exact value.
template <int N>
constexpr Fixed<N> ShiftRight(const Fixed<N>& a, int bits) {
  const std::uint32_t fill = IsNegative(a) ? 0xFFFFFFFFu : 0;
  Fixed<N> result;
  const int wordShift = bits / 32;
  const int bitShift = bits % 32;
  for (int i = N - 1; i >= 0; --i) {
    const int source = i - wordShift;
    const std::uint32_t word = source >= 0 ? a.words[source] : fill;
    const std::uint32_t above = source - 1 >= 0 ? a.words[source - 1] : fill;
    result.words[i] = bitShift == 0 ? word : (word >> bitShift) | (above << (32 - bitShift));
  }
  return result;
}

// a × 2^bits, exact (the caller keeps the value below 2^31).
template <int N>
constexpr Fixed<N> ShiftLeft(const Fixed<N>& a, int bits) {
  Fixed<N> result;
  const int wordShift = bits / 32;
  const int bitShift = bits % 32;
  for (int i = 0; i < N; ++i) {
    const int source = i + wordShift;
    const std::uint32_t word = source < N ? a.words[source] : 0;
    const std::uint32_t below = source + 1 < N ? a.words[source + 1] : 0;
    result.words[i] = bitShift == 0 ? word : (word << bitShift) | (below >> (32 - bitShift));
  }
  return result;
}

// Bits are indexed from the least significant (0) up; bit b weighs 2^(b - F).
template <int N>
constexpr bool BitAt(const Fixed<N>& a, int index) {
  if (index < 0 || index >= Fixed<N>::kBits) return false;
  return ((a.words[N - 1 - index / 32] >> (index % 32)) & 1) != 0;
}

// The 32-bit word holding bits 32k..32k+31, zero beyond either end.
template <int N>
constexpr std::uint32_t WordFromBottom(const Fixed<N>& a, int k) {
  return k >= 0 && k < N ? a.words[N - 1 - k] : 0;
}

// The 64 bits from `lowest` up, zeros beyond either end.
template <int N>
constexpr std::uint64_t BitsFrom(const Fixed<N>& a, int lowest) {
  const int base = lowest >= 0 ? lowest / 32 : -((31 - lowest) / 32);
  const int offset = lowest - 32 * base;
  const std::uint64_t low =
      (std::uint64_t{WordFromBottom(a, base + 1)} << 32) | WordFromBottom(a, base);
  std::uint64_t bits = low >> offset;
  if (offset != 0) bits |= std::uint64_t{WordFromBottom(a, base + 2)} << (64 - offset);
  return bits;
}

// Whether any bit below `index` is set.
template <int N>
constexpr bool AnyBitBelow(const Fixed<N>& a, int index) {
  if (index <= 0) return false;
  const int fullWords = index / 32;
  for (int w = 0; w < fullWords && w < N; ++w) {
    if (a.words[N - 1 - w] != 0) return true;
  }
  if (fullWords >= N) return false;
  const int rest = index % 32;
  return rest != 0 && (a.words[N - 1 - fullWords] & ((std::uint32_t{1} << rest) - 1)) != 0;
}

// The index of the highest set bit of a nonnegative number, -1 for zero.
template <int N>
constexpr int HighestBit(const Fixed<N>& a) {
  for (int i = 0; i < N; ++i) {
    if (a.words[i] != 0) return 32 * (N - i) - 1 - std::countl_zero(a.words[i]);
  }
  return -1;
}

// m × 2^exponent, truncated to the fraction bits (the caller keeps it below 2^31).
template <int N>
constexpr Fixed<N> FixedFromScaled(std::uint64_t m, int exponent) {
  Fixed<N> result;
  result.words[N - 1] = static_cast<std::uint32_t>(m);
  result.words[N - 2] = static_cast<std::uint32_t>(m >> 32);
  const int shift = exponent + Fixed<N>::kFractionBits;
  return shift >= 0 ? ShiftLeft(result, shift) : ShiftRight(result, -shift);
}

}  // namespace console::functions
