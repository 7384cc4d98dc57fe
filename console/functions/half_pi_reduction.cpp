// The cosine's argument reduced modulo π/2 over the whole exponent range,
// with as many bits of 2/π as the argument needs (Payne and Hanek).
#include <array>

#include "functions/machinery.h"

namespace console::functions {
namespace {

// The most words of 2/π multiplied at once: far beyond any cancellation an
// Ext80 argument can cause (the nearest multiple of π/2 to a 64-bit
// significand is expected some 2^-80 away, not 2^-1400).
constexpr int kMostTwoOverPiWords = 64;

// Little-endian words: bit b of the product at words[b / 32].
struct ReductionProduct {
  std::array<std::uint32_t, kMostTwoOverPiWords + 2> words{};
  int size = 0;

  bool Bit(int b) const { return b >= 0 && b < 32 * size && ((words[b / 32] >> (b % 32)) & 1); }
  // The 32 bits from b up (zeros beyond either end).
  std::uint32_t WordFrom(int b) const {
    const int base = b >= 0 ? b / 32 : -((31 - b) / 32);
    const int offset = b - 32 * base;
    const auto at = [&](int k) { return k >= 0 && k < size ? words[k] : 0u; };
    const std::uint64_t pair = (std::uint64_t{at(base + 1)} << 32) | at(base);
    return static_cast<std::uint32_t>(pair >> offset);
  }
  int HighestBitBelow(int limit) const {
    for (int b = limit - 1; b >= 0; --b) {
      if (b % 32 == 31 && words[b / 32] == 0) {
        b -= 31;
        continue;
      }
      if (Bit(b)) return b;
    }
    return -1;
  }
};

// m × the words [first, first + count) of 2/π, exactly.
ReductionProduct MultiplyByTwoOverPi(std::uint64_t m, int first, int count) {
  ReductionProduct product;
  product.size = count + 2;
  const std::uint64_t halves[2] = {m & 0xFFFFFFFFu, m >> 32};
  for (int h = 0; h < 2; ++h) {
    std::uint64_t carry = 0;
    for (int i = 0; i < count; ++i) {
      const int position = i + h;
      const std::uint64_t word = tables::kTwoOverPi[first + count - 1 - i];
      const std::uint64_t t = halves[h] * word + product.words[position] + carry;
      product.words[position] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    for (int position = count + h; carry != 0 && position < product.size; ++position) {
      const std::uint64_t t = std::uint64_t{product.words[position]} + carry;
      product.words[position] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }
  return product;
}

}  // namespace

// x = m 2^(e−63) ≥ 25/32 reduced modulo π/2 (Payne and Hanek): y = x·2/π
// modulo 4 from the words of 2/π whose product with m is not a multiple of 4,
// as many as leave F bits beyond the leading bit of y − k, k the nearest
// integer, and 64 more for the words left out; then r = (y − k) π/2.
template <int N>
ReducedArgument<N> ReduceModuloHalfPi(std::uint64_t m, int e) {
  constexpr int kFractionBits = Fixed<N>::kFractionBits;
  // Word j weighs m's last bit by 2^(e − 95 − 32j): a multiple of 4 below this.
  const int first = e >= 97 ? (e - 97) / 32 + 1 : 0;
  const int left = tables::kTwoOverPiWordCount - first;
  const int available = left < kMostTwoOverPiWords ? left : kMostTwoOverPiWords;
  int wantedFractionBits = 64 + kFractionBits + 32;  // y − k foreseen above 2^-32
  for (;;) {
    // The product's fraction bits: 63 + 32(first + count) − e.
    const int wantedCount = (wantedFractionBits + e - 63 + 31) / 32 - first;
    const int count = wantedCount < 3 ? 3 : (wantedCount > available ? available : wantedCount);
    const ReductionProduct product = MultiplyByTwoOverPi(m, first, count);
    const int fractionBits = 63 + 32 * (first + count) - e;
    ReducedArgument<N> reduced;
    reduced.quadrant =
        (product.Bit(fractionBits + 1) ? 2 : 0) + (product.Bit(fractionBits) ? 1 : 0);
    ReductionProduct fraction = product;
    if (product.Bit(fractionBits - 1)) {
      // y − k = −(1 − frac y): the fraction's two's complement.
      reduced.negative = true;
      reduced.quadrant = (reduced.quadrant + 1) % 4;
      std::uint64_t borrow = 0;
      for (int i = 0; i < fraction.size; ++i) {
        const std::uint64_t t = 0 - std::uint64_t{fraction.words[i]} - borrow;
        fraction.words[i] = static_cast<std::uint32_t>(t);
        borrow = (t >> 32) & 1;
      }
    }
    const int top = fraction.HighestBitBelow(fractionBits);
    // The words left out add less than 2^64 units of the product's last bit.
    const bool enough = top >= 63 + kFractionBits;
    if (enough || count == available) {
      Fixed<N> mu;  // |y − k| 2^(fractionBits − top − 1), in [1/2, 1)
      for (int i = 1; i < N; ++i) mu.words[i] = fraction.WordFrom(top + 1 - 32 * i);
      reduced.rho = Multiply(mu, Truncated<N>(tables::kPiOverTwo));
      reduced.scale = top + 1 - fractionBits;
      reduced.precise = enough;
      return reduced;
    }
    wantedFractionBits = fractionBits + (63 + kFractionBits - (top > 0 ? top : 0)) + 32;
  }
}

template ReducedArgument<kFastWords> ReduceModuloHalfPi(std::uint64_t m, int e);
template ReducedArgument<kPreciseWords> ReduceModuloHalfPi(std::uint64_t m, int e);

}  // namespace console::functions
