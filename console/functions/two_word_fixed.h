// Private to the functions: the fast attempt's arithmetic, on nonnegative
// 128-bit fixed-point numbers held as two 64-bit words (ext80/uint128.h: the
// compiler's 128-bit integer where it has one, 32-bit halves elsewhere, with
// the same results). A value below 1 has 128 fraction bits, and one unit of
// the error bounds is 2^-128 unless said otherwise; no sign is carried, each
// caller keeps its terms positive.
#pragma once

#include <array>
#include <cstdint>

#include "ext80/uint128.h"
#include "functions/function_tables.h"

namespace console::functions {

// a × b for a, b < 1, truncated: the high product and the high halves of the
// two cross products, each floored, so less than 3 units below a × b.
inline UInt128 MultiplyFractions(UInt128 a, UInt128 b) {
  const UInt128 high = MultiplyWide(a.high, b.high);
  const std::uint64_t crossAB = MultiplyWide(a.high, b.low).high;
  const std::uint64_t crossBA = MultiplyWide(a.low, b.high).high;
  return console::Add(console::Add(high, UInt128{0, crossAB}), UInt128{0, crossBA});
}

// A table constant's first 128 fraction bits (its integer word left out):
// less than one unit below its fraction part.
inline UInt128 FractionBitsOf(const tables::Constant& c) {
  return {(std::uint64_t{c[1]} << 32) | c[2], (std::uint64_t{c[3]} << 32) | c[4]};
}

// Σ_{n < terms} (-1)^n z^n c_n, c_n = inverseFactorials[first + 2n] < 1,
// each term less than the one before, z ≤ 2^-13.9, by Horner's rule on
// positive partial sums: each step s = c − z s takes c less than a unit low
// and z s less than 3 units low, so within 3 units plus z times the earlier
// error: within 3.001 units for an exact z. A z within ε adds ε s ≤ ε c_0.
// A 256-bit two's complement integer, least significant word first.
using FourWords = std::array<std::uint64_t, 4>;

inline FourWords NegatedFourWords(const FourWords& a) {
  FourWords negated{};
  std::uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t word = 0 - a[i] - borrow;
    borrow = (a[i] != 0 || borrow != 0) ? 1 : 0;
    negated[i] = word;
  }
  return negated;
}

inline FourWords SubtractFourWords(const FourWords& a, const FourWords& b) {
  FourWords difference{};
  std::uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t word = a[i] - b[i] - borrow;
    borrow = (a[i] < b[i] || (a[i] == b[i] && borrow != 0)) ? 1 : 0;
    difference[i] = word;
  }
  return difference;
}

// a × 2^-shift, floored, for a nonnegative a and a shift that leaves it
// below 2^128.
inline UInt128 ShiftedFourWords(const FourWords& a, int shift) {
  const int words = shift / 64;
  const int bits = shift % 64;
  const auto at = [&](int i) { return i < 4 ? a[i] : std::uint64_t{0}; };
  const auto word = [&](int i) {
    return bits == 0 ? at(i + words) : (at(i + words) >> bits) | (at(i + words + 1) << (64 - bits));
  };
  return {word(1), word(0)};
}

template <int Terms>
inline UInt128 AlternatingFactorialSeries(UInt128 z, int first) {
  UInt128 sum = FractionBitsOf(tables::kInverseFactorials[first + 2 * (Terms - 1)]);
  for (int n = Terms - 2; n >= 0; --n) {
    sum = console::Subtract(FractionBitsOf(tables::kInverseFactorials[first + 2 * n]),
                            MultiplyFractions(z, sum));
  }
  return sum;
}

}  // namespace console::functions
