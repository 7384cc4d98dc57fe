#include "functions/machinery.h"

#include <array>
#include <bit>

namespace console::functions {
namespace {

// The weight of a denormal's last bit: 2^-16445.
constexpr int kDenormalUnitExponent = kExt80SmallestNormalExponent - 63;

using tables::kInverseFactorials;
using tables::kReciprocals;
using tables::SeriesCoefficients;

// Every series below is in a variable z with |z| ≤ 2^-14 (give or take a few
// units of error) and coefficients at most 1, alternating and decreasing, so
// its remainder is below its first omitted term; the term counts keep that
// under 2^-(F+2), a quarter unit.
constexpr int kSeriesVariableBits = 14;

constexpr int TermsWithCoefficientsAtMostOne(int fractionBits) {
  return (fractionBits + 2 + kSeriesVariableBits - 1) / kSeriesVariableBits;
}

// A lower bound on log2 k!.
constexpr int FloorLog2Factorial(int k) {
  int bits = 0;
  for (int i = 2; i <= k; ++i) bits += std::bit_width(static_cast<unsigned>(i)) - 1;
  return bits;
}

// Terms of Σ (-1)^n z^n / (2n + offset)!.
constexpr int TermsWithFactorials(int fractionBits, int offset) {
  int terms = 1;
  while (kSeriesVariableBits * terms + FloorLog2Factorial(2 * terms + offset) < fractionBits + 2) {
    ++terms;
  }
  return terms;
}

static_assert(2 * TermsWithCoefficientsAtMostOne(32 * (kPreciseWords - 1)) - 1 <
              tables::kSeriesCoefficientCount);
static_assert(2 * TermsWithFactorials(32 * (kPreciseWords - 1), 1) - 1 <
              tables::kSeriesCoefficientCount);

// Σ_{n < terms} (-1)^n z^n coefficients[first + step n], by Horner's rule:
// within 2 units plus 1.001 times z's error, as z·(partial sum) is small.
// Called, not expanded, from the four series below.
template <int N>
[[gnu::noinline]] Fixed<N> AlternatingSeries(const Fixed<N>& z,
                                             const SeriesCoefficients& coefficients, int first,
                                             int step, int terms) {
  Fixed<N> sum = Truncated<N>(coefficients[first + step * (terms - 1)]);
  for (int n = terms - 2; n >= 0; --n) {
    sum = Subtract(Truncated<N>(coefficients[first + step * n]), Multiply(z, sum));
  }
  return sum;
}

// Newton's iterations from a first estimate within 2^-29 of 1/d, each
// squaring the relative error, until it is below 2^-(F+4).
constexpr int ReciprocalIterations(int fractionBits) {
  int iterations = 0;
  for (int bits = 29; bits < fractionBits + 4; bits *= 2) ++iterations;
  return iterations;
}

// ---------------------------------------------------------------------------
// Rounding to Ext80

template <int N>
Ext80Bits RoundToExt80At(bool negative, const Fixed<N>& magnitude, int scale) {
  constexpr int kFractionBits = Fixed<N>::kFractionBits;
  const int top = HighestBit(magnitude);
  const int exponent = top - kFractionBits + scale;
  int unitExponent = exponent - 63 > kDenormalUnitExponent ? exponent - 63 : kDenormalUnitExponent;
  const int lowest = unitExponent + kFractionBits - scale;
  std::uint64_t kept = BitsFrom(magnitude, lowest);
  const bool half = BitAt(magnitude, lowest - 1);
  const bool rest = AnyBitBelow(magnitude, lowest - 1);
  if (half && (rest || (kept & 1) != 0)) {
    ++kept;
    if (kept == 0) {
      kept = kExt80IntegerBit;
      ++unitExponent;
    }
  }
  if ((kept & kExt80IntegerBit) == 0) return MakeExt80Bits(negative, 0, kept);  // denormal or zero
  const int field = unitExponent + 63 + kExt80ExponentBias;
  if (field >= kExt80SpecialExponent) return Ext80Infinity(negative);
  return MakeExt80Bits(negative, field, kept);
}

template <int N>
std::optional<Ext80Bits> RoundedIfDecidedAt(bool negative, const Fixed<N>& value, int scale,
                                            int errorUnits, bool lastAttempt) {
  if (IsNegative(value)) negative = !negative;
  const Fixed<N> magnitude = Magnitude(value);
  if (lastAttempt) return RoundToExt80At(negative, magnitude, scale);
  const Fixed<N> low = AddUnits(magnitude, -errorUnits);
  if (IsNegative(low) || IsZero(low)) return std::nullopt;
  const Fixed<N> high = AddUnits(magnitude, errorUnits);
  const Ext80Bits rounded = RoundToExt80At(negative, low, scale);
  if (!(RoundToExt80At(negative, high, scale) == rounded)) return std::nullopt;
  return rounded;
}

// ---------------------------------------------------------------------------
// Series

template <int N>
Fixed<N> ArcTangentOverArgumentAt(const Fixed<N>& tSquared) {
  return AlternatingSeries(tSquared, kReciprocals, 1, 2,
                           TermsWithCoefficientsAtMostOne(Fixed<N>::kFractionBits));
}

template <int N>
Fixed<N> CosineSeriesAt(const Fixed<N>& dSquared) {
  return AlternatingSeries(dSquared, kInverseFactorials, 0, 2,
                           TermsWithFactorials(Fixed<N>::kFractionBits, 0));
}

template <int N>
Fixed<N> SineOverArgumentAt(const Fixed<N>& dSquared) {
  return AlternatingSeries(dSquared, kInverseFactorials, 1, 2,
                           TermsWithFactorials(Fixed<N>::kFractionBits, 1));
}

template <int N>
Fixed<N> LogOnePlusOverArgumentAt(const Fixed<N>& t) {
  return AlternatingSeries(t, kReciprocals, 1, 1,
                           TermsWithCoefficientsAtMostOne(Fixed<N>::kFractionBits));
}

// ---------------------------------------------------------------------------
// Reciprocal

template <int N>
Fixed<N> ReciprocalAt(const Fixed<N>& d) {
  // floor(2^31 d) in [2^31, 2^32]; 2^62 / (that + 1) is 2^31/d less at most 2^-29 of it.
  const std::uint64_t top = (std::uint64_t{d.words[0]} << 31) | (d.words[1] >> 1);
  const std::uint64_t estimate = (std::uint64_t{1} << 62) / (top + 1);
  Fixed<N> r = FixedFromScaled<N>(estimate, -31);
  const Fixed<N> one = FixedFromInteger<N>(1);
  for (int i = 0; i < ReciprocalIterations(Fixed<N>::kFractionBits); ++i) {
    r = Add(r, Multiply(r, Subtract(one, Multiply(d, r))));
  }
  return r;
}

}  // namespace

// The fast attempt's routines, compiled for speed.
Ext80Bits RoundToExt80(bool negative, const FastFixed& magnitude, int scale) {
  return RoundToExt80At(negative, magnitude, scale);
}
std::optional<Ext80Bits> RoundedIfDecided(bool negative, const FastFixed& value, int scale,
                                          int errorUnits, bool lastAttempt) {
  return RoundedIfDecidedAt(negative, value, scale, errorUnits, lastAttempt);
}
FastFixed ArcTangentOverArgument(const FastFixed& tSquared) {
  return ArcTangentOverArgumentAt(tSquared);
}
FastFixed CosineSeries(const FastFixed& dSquared) {
  return CosineSeriesAt(dSquared);
}
FastFixed SineOverArgument(const FastFixed& dSquared) {
  return SineOverArgumentAt(dSquared);
}
FastFixed LogOnePlusOverArgument(const FastFixed& t) {
  return LogOnePlusOverArgumentAt(t);
}
FastFixed Reciprocal(const FastFixed& d) {
  return ReciprocalAt(d);
}

std::optional<Ext80Bits> RoundedIfDecided(bool negative, UInt128 w, int unitExponent,
                                          std::uint64_t errorUnits) {
  const int leading = CountLeadingZeros(w);
  // The exponent of w's leading bit, as the result's unless rounding carries.
  int exponent = 127 - leading + unitExponent;
  if (leading <= 8 && exponent >= kExt80SmallestNormalExponent && exponent <= kExt80ExponentBias) {
    // w's top 64 bits are the significand before rounding, the 64 below it
    // the rest, in which the error now counts 2^leading times.
    const UInt128 normalized = ShiftLeft(w, leading);
    const std::uint64_t error = errorUnits << leading;
    const std::uint64_t rest = normalized.low;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    // Every number within the error keeps the same significand and the same
    // side of the half: no carry, borrow or tie between.
    const bool decided =
        rest >= error && rest <= ~error && (rest < kHalf - error || rest > kHalf + error);
    if (!decided) return std::nullopt;
    std::uint64_t kept = normalized.high;
    if (rest > kHalf && ++kept == 0) {
      kept = kExt80IntegerBit;
      ++exponent;
    }
    if (exponent <= kExt80ExponentBias) {
      return MakeExt80Bits(negative, exponent + kExt80ExponentBias, kept);
    }
  }
  FastFixed wide;  // w × 2^-128
  wide.words = {0, static_cast<std::uint32_t>(w.high >> 32), static_cast<std::uint32_t>(w.high),
                static_cast<std::uint32_t>(w.low >> 32), static_cast<std::uint32_t>(w.low)};
  return RoundedIfDecided(negative, wide, unitExponent + 128, static_cast<int>(errorUnits), false);
}

// The precise attempt's, as rare as it is: compiled for size.
[[gnu::cold]] Ext80Bits RoundToExt80(bool negative, const PreciseFixed& magnitude, int scale) {
  return RoundToExt80At(negative, magnitude, scale);
}
[[gnu::cold]] std::optional<Ext80Bits> RoundedIfDecided(bool negative, const PreciseFixed& value,
                                                        int scale, int errorUnits,
                                                        bool lastAttempt) {
  return RoundedIfDecidedAt(negative, value, scale, errorUnits, lastAttempt);
}
[[gnu::cold]] PreciseFixed ArcTangentOverArgument(const PreciseFixed& tSquared) {
  return ArcTangentOverArgumentAt(tSquared);
}
[[gnu::cold]] PreciseFixed CosineSeries(const PreciseFixed& dSquared) {
  return CosineSeriesAt(dSquared);
}
[[gnu::cold]] PreciseFixed SineOverArgument(const PreciseFixed& dSquared) {
  return SineOverArgumentAt(dSquared);
}
[[gnu::cold]] PreciseFixed LogOnePlusOverArgument(const PreciseFixed& t) {
  return LogOnePlusOverArgumentAt(t);
}
[[gnu::cold]] PreciseFixed Reciprocal(const PreciseFixed& d) {
  return ReciprocalAt(d);
}

}  // namespace console::functions
