#include "functions/functions.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "functions/wide_fixed.h"
#include "functions/function_tables.h"

// Each function is evaluated in fixed point at a working precision well beyond
// Ext80's, with a bound on its error in units of the working precision's last
// place; the result is rounded only when the approximation less and plus that
// bound round alike (Ziv's test). The first attempt works with 128 fraction
// bits; the rare value too close to a rounding boundary for it is computed
// again with 512. No argument reaches a boundary exactly: apart from the exact
// cases handled first (atan 0, cos 0, ln 1) the results are transcendental
// (Lindemann–Weierstrass), while the boundaries are rational.
//
// The error bounds count, per operation, one unit for a truncated product or
// shift, one for a truncated constant (rounded to 512 bits, then truncated),
// the errors carried in by the operands times the other operand's size, and a
// quarter unit for each truncated series (its first omitted term). Each bound
// written below is at least twice the sum so derived.

namespace console::functions {
namespace {

constexpr int kFastWords = 5;
constexpr int kPreciseWords = tables::kWords;

constexpr int kExponentBias = 16383;
constexpr int kSmallestNormalExponent = 1 - kExponentBias;
// The weight of a denormal's last bit: 2^-16445.
constexpr int kDenormalUnitExponent = kSmallestNormalExponent - 63;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
constexpr Ext80Bits kRealIndefinite{0xC000000000000000, 0xFFFF};
constexpr Ext80Bits kOne{kIntegerBit, kExponentBias};
constexpr Ext80Bits kPositiveInfinity{kIntegerBit, kExt80ExponentMask};

// ---------------------------------------------------------------------------
// Operands

struct Operand {
  enum class Kind { kZero, kFinite, kInfinity, kNaN, kUnsupported };
  Kind kind = Kind::kUnsupported;
  bool negative = false;
  // Finite: value = significand × 2^(exponent − 63), integer bit set.
  std::uint64_t significand = 0;
  int exponent = 0;
};

Operand Decode(Ext80Bits x, ArithmeticFlags& flags) {
  Operand operand;
  operand.negative = (x.signAndExponent & kExt80SignBit) != 0;
  const int field = x.signAndExponent & kExt80ExponentMask;
  const std::uint64_t significand = x.significand;
  const bool integerBit = (significand & kIntegerBit) != 0;
  using Kind = Operand::Kind;
  if (field == kExt80ExponentMask) {
    if (!integerBit) {
      operand.kind = Kind::kUnsupported;
    } else {
      operand.kind = significand == kIntegerBit ? Kind::kInfinity : Kind::kNaN;
    }
    return operand;
  }
  if (field == 0) {
    if (significand == 0) {
      operand.kind = Kind::kZero;
      return operand;
    }
    // Denormals and pseudo-denormals alike weigh their significand by 2^-16445.
    flags |= kFlagDenormalOperand;
    const int shift = std::countl_zero(significand);
    operand.kind = Kind::kFinite;
    operand.significand = significand << shift;
    operand.exponent = kSmallestNormalExponent - shift;
    return operand;
  }
  if (!integerBit) return operand;  // an unnormal
  operand.kind = Kind::kFinite;
  operand.significand = significand;
  operand.exponent = field - kExponentBias;
  return operand;
}

Ext80Bits QuietNaN(Ext80Bits x, ArithmeticFlags& flags) {
  if ((x.significand & kQuietBit) == 0) flags |= kFlagInvalid;
  return {x.significand | kQuietBit, x.signAndExponent};
}

Ext80Bits Invalid(ArithmeticFlags& flags) {
  flags |= kFlagInvalid;
  return kRealIndefinite;
}

Ext80Bits WithSign(Ext80Bits x, bool negative) {
  return {x.significand, static_cast<std::uint16_t>((x.signAndExponent & kExt80ExponentMask) |
                                                    (negative ? kExt80SignBit : 0))};
}

// A finite operand written back in its canonical encoding.
Ext80Bits Encoded(const Operand& x) {
  if (x.exponent >= kSmallestNormalExponent) {
    return WithSign({x.significand, static_cast<std::uint16_t>(x.exponent + kExponentBias)},
                    x.negative);
  }
  return WithSign({x.significand >> (kSmallestNormalExponent - x.exponent), 0}, x.negative);
}

// ---------------------------------------------------------------------------
// Rounding to Ext80

// value = magnitude × 2^scale, magnitude > 0 (its unit weighs 2^(scale − F)).
template <int N>
Ext80Bits RoundToExt80(bool negative, const Fixed<N>& magnitude, int scale) {
  constexpr int kFractionBits = Fixed<N>::kFractionBits;
  const int top = HighestBit(magnitude);
  const int exponent = top - kFractionBits + scale;
  int unitExponent = std::max(exponent - 63, kDenormalUnitExponent);
  const int lowest = unitExponent + kFractionBits - scale;
  std::uint64_t kept = BitsFrom(magnitude, lowest);
  const bool half = BitAt(magnitude, lowest - 1);
  const bool rest = AnyBitBelow(magnitude, lowest - 1);
  if (half && (rest || (kept & 1) != 0)) {
    ++kept;
    if (kept == 0) {
      kept = kIntegerBit;
      ++unitExponent;
    }
  }
  if ((kept & kIntegerBit) == 0) return WithSign({kept, 0}, negative);  // denormal or zero
  const int field = unitExponent + 63 + kExponentBias;
  if (field >= kExt80ExponentMask) return WithSign(kPositiveInfinity, negative);
  return WithSign({kept, static_cast<std::uint16_t>(field)}, negative);
}

// Ziv's test: the rounding of value × 2^scale if every number within
// `errorUnits` units of it rounds the same; on the last attempt, the rounding
// of the value itself.
template <int N>
std::optional<Ext80Bits> RoundedIfDecided(bool negative, const Fixed<N>& value, int scale,
                                          int errorUnits, bool lastAttempt) {
  if (IsNegative(value)) negative = !negative;
  const Fixed<N> magnitude = Magnitude(value);
  if (lastAttempt) return RoundToExt80(negative, magnitude, scale);
  const Fixed<N> low = AddUnits(magnitude, -errorUnits);
  if (IsNegative(low) || IsZero(low)) return std::nullopt;
  const Fixed<N> high = AddUnits(magnitude, errorUnits);
  const Ext80Bits rounded = RoundToExt80(negative, low, scale);
  if (!(RoundToExt80(negative, high, scale) == rounded)) return std::nullopt;
  return rounded;
}

// ---------------------------------------------------------------------------
// Series

// Coefficients for k = 0..80, more than the longest series takes; both tables
// have one length so that one series routine reads either.
constexpr std::size_t kSeriesCoefficients = 81;
using SeriesCoefficients = std::array<tables::Constant, kSeriesCoefficients>;

// floor(2^512 / k) for k = 1..80: the coefficients 1/k.
constexpr SeriesCoefficients kReciprocals = [] {
  SeriesCoefficients reciprocals{};
  for (std::uint32_t k = 1; k < reciprocals.size(); ++k) {
    reciprocals[k] = DivideMagnitudeBySmall(FixedFromInteger<tables::kWords>(1), k).words;
  }
  return reciprocals;
}();

// floor(2^512 / k!) for k = 0..80, each the floor of the one before over k,
// which is the floor of 2^512 / k! itself.
constexpr SeriesCoefficients kInverseFactorials = [] {
  SeriesCoefficients inverses{};
  Fixed<tables::kWords> current = FixedFromInteger<tables::kWords>(1);
  inverses[0] = current.words;
  for (std::uint32_t k = 1; k < inverses.size(); ++k) {
    current = DivideMagnitudeBySmall(current, k);
    inverses[k] = current.words;
  }
  return inverses;
}();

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
              static_cast<int>(kReciprocals.size()));
static_assert(2 * TermsWithFactorials(32 * (kPreciseWords - 1), 1) - 1 <
              static_cast<int>(kInverseFactorials.size()));

// Σ_{n < terms} (-1)^n z^n coefficients[first + step n], by Horner's rule:
// within 2 units plus 1.001 times z's error, as z·(partial sum) is small.
template <int N>
Fixed<N> AlternatingSeries(const Fixed<N>& z, const SeriesCoefficients& coefficients, int first,
                           int step, int terms) {
  Fixed<N> sum = Truncated<N>(coefficients[first + step * (terms - 1)]);
  for (int n = terms - 2; n >= 0; --n) {
    sum = Subtract(Truncated<N>(coefficients[first + step * n]), Multiply(z, sum));
  }
  return sum;
}

// atan t / t = Σ (-1)^n t^2n / (2n + 1).
template <int N>
Fixed<N> ArcTangentOverArgument(const Fixed<N>& tSquared) {
  return AlternatingSeries(tSquared, kReciprocals, 1, 2,
                           TermsWithCoefficientsAtMostOne(Fixed<N>::kFractionBits));
}

// cos d = Σ (-1)^n d^2n / (2n)!.
template <int N>
Fixed<N> CosineSeries(const Fixed<N>& dSquared) {
  return AlternatingSeries(dSquared, kInverseFactorials, 0, 2,
                           TermsWithFactorials(Fixed<N>::kFractionBits, 0));
}

// sin d / d = Σ (-1)^n d^2n / (2n + 1)!.
template <int N>
Fixed<N> SineOverArgument(const Fixed<N>& dSquared) {
  return AlternatingSeries(dSquared, kInverseFactorials, 1, 2,
                           TermsWithFactorials(Fixed<N>::kFractionBits, 1));
}

// ln(1 + t) / t = Σ (-1)^n t^n / (n + 1).
template <int N>
Fixed<N> LogOnePlusOverArgument(const Fixed<N>& t) {
  return AlternatingSeries(t, kReciprocals, 1, 1,
                           TermsWithCoefficientsAtMostOne(Fixed<N>::kFractionBits));
}

// ---------------------------------------------------------------------------
// Reciprocal

// Newton's iterations from a first estimate within 2^-29 of 1/d, each
// squaring the relative error, until it is below 2^-(F+4).
constexpr int ReciprocalIterations(int fractionBits) {
  int iterations = 0;
  for (int bits = 29; bits < fractionBits + 4; bits *= 2) ++iterations;
  return iterations;
}

// 1/d for d in [1, 2], within 3 units: each iteration r + r(1 − d r) adds at
// most 2 units to the exact iteration's result, and the next one squares them
// away.
template <int N>
Fixed<N> Reciprocal(const Fixed<N>& d) {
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

// round(a × 2^bits) for a small a, halves up.
template <int N>
int RoundedScaled(const Fixed<N>& a, int bits) {
  const Fixed<N> scaled = Add(ShiftLeft(a, bits), FixedFromScaled<N>(1, -1));
  return static_cast<std::int32_t>(scaled.words[0]);
}

// ---------------------------------------------------------------------------
// Arc tangent

// atan y = atan c + atan t with c = j/64 near y and t = (y − c)/(1 + yc),
// |t| ≤ 1/128 (a little more when y carries an error); yc is exact when y's
// bits end within the fraction words, truncated otherwise.
template <int N>
Fixed<N> ArcTangentNearSixtyFourth(const Fixed<N>& y, int j) {
  const Fixed<N> c = FixedFromScaled<N>(static_cast<std::uint64_t>(j), -6);
  const Fixed<N> numerator = Subtract(y, c);
  const Fixed<N> denominator = Add(FixedFromInteger<N>(1), ShiftRight(MultiplyBySmall(y, j), 6));
  const Fixed<N> t = Multiply(numerator, Reciprocal(denominator));
  const Fixed<N> atanT = Multiply(t, ArcTangentOverArgument(Multiply(t, t)));
  return Add(Truncated<N>(tables::kArcTangentOfSixtyFourths[j]), atanT);
}

// For 2^-33 ≤ |x| < ∞.
template <int N>
std::optional<Ext80Bits> ArcTangentAttempt(const Operand& x, bool lastAttempt) {
  const std::uint64_t m = x.significand;
  const int e = x.exponent;
  if (e <= -8) {
    // |x| < 2^-7: x (atan x / x), relative to x = μ 2^(e+1), μ = m/2^64 exact.
    // μ² and its shift: 2 units; the series: 4.01; the product: 5.01.
    const Fixed<N> mu = FixedFromScaled<N>(m, -64);
    const int scale = e + 1;
    const Fixed<N> xSquared = ShiftRight(Multiply(mu, mu), -2 * scale);
    return RoundedIfDecided(x.negative, Multiply(mu, ArcTangentOverArgument(xSquared)), scale, 16,
                            lastAttempt);
  }
  if (e < 0 || (m == kIntegerBit && e == 0)) {
    // 2^-7 ≤ |x| ≤ 1, exact in fixed point, as are y − c and 1 + yc: 1/(1 + yc)
    // within 3 units, t within 1.1, t² within 1.02, the series within 3.03,
    // atan t within 2.13, plus the table's entry: 4.2.
    const Fixed<N> y = FixedFromScaled<N>(m, e - 63);
    const int j = static_cast<int>(((m >> (56 - e)) + 1) >> 1);
    return RoundedIfDecided(x.negative, ArcTangentNearSixtyFourth(y, j), 0, 16, lastAttempt);
  }
  // |x| > 1: atan |x| = π/2 − atan y with y = 1/|x| = (2^63/m) 2^-e within 4
  // units. atan y: from |x| ≥ 128 on, y·(atan y / y) within 3.1 units; below,
  // at y's value within 5.2 (yc truncated, 1/(1 + yc) within 4), plus 4 for
  // y's own error; π/2 adds 1: 10.2.
  const Fixed<N> y = ShiftRight(Reciprocal(FixedFromScaled<N>(m, -63)), e);
  Fixed<N> atanY;
  if (e >= 7) {
    atanY = Multiply(y, ArcTangentOverArgument(Multiply(y, y)));
  } else {
    atanY = ArcTangentNearSixtyFourth(y, RoundedScaled(y, 6));
  }
  return RoundedIfDecided(x.negative, Subtract(Truncated<N>(tables::kPiOverTwo), atanY), 0, 32,
                          lastAttempt);
}

// ---------------------------------------------------------------------------
// Cosine

// A reduced argument: x = k π/2 + r with |r| ≤ π/4 (and a few units), r = ±ρ
// 2^scale, ρ in [1/2, 2).
template <int N>
struct ReducedArgument {
  Fixed<N> rho;
  int scale = 0;
  int quadrant = 0;  // k mod 4
  bool negative = false;
  bool precise = true;  // ρ within 5.2 units
};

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

// x = m 2^(e−63) ≥ 25/32 reduced modulo π/2 (Payne and Hanek): y = x·2/π
// modulo 4 from the words of 2/π whose product with m is not a multiple of 4,
// as many as leave F bits beyond the leading bit of y − k, k the nearest
// integer, and 64 more for the words left out; then r = (y − k) π/2.
template <int N>
ReducedArgument<N> ReduceModuloHalfPi(std::uint64_t m, int e) {
  constexpr int kFractionBits = Fixed<N>::kFractionBits;
  // Word j weighs m's last bit by 2^(e − 95 − 32j): a multiple of 4 below this.
  const int first = e >= 97 ? (e - 97) / 32 + 1 : 0;
  const int available = std::min(kMostTwoOverPiWords, tables::kTwoOverPiWordCount - first);
  int wantedFractionBits = 64 + kFractionBits + 32;  // y − k foreseen above 2^-32
  for (;;) {
    // The product's fraction bits: 63 + 32(first + count) − e.
    const int count = std::clamp((wantedFractionBits + e - 63 + 31) / 32 - first, 3, available);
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
    wantedFractionBits = fractionBits + (63 + kFractionBits - std::max(top, 0)) + 32;
  }
}

// For 2^-33 ≤ |x| < 2^16384.
template <int N>
std::optional<Ext80Bits> CosineAttempt(const Operand& x, bool lastAttempt) {
  const std::uint64_t m = x.significand;
  const int e = x.exponent;
  ReducedArgument<N> r;
  if (e < -1 || (e == -1 && m < 0xC800000000000000)) {
    // |x| < 25/32 < π/4: r = |x| exactly.
    r.rho = FixedFromScaled<N>(m, -64);
    r.scale = e + 1;
  } else {
    // ρ = μ π/2: μ within 2 units, the product within 5.2.
    r = ReduceModuloHalfPi<N>(m, e);
    if (!r.precise && !lastAttempt) return std::nullopt;
  }
  // cos(kπ/2 + r) = cos r, −sin r, −cos r, sin r for k = 0, 1, 2, 3 (mod 4).
  const bool wantSine = (r.quadrant & 1) != 0;
  const bool negative =
      r.quadrant == 2 || (r.quadrant == 1 && !r.negative) || (r.quadrant == 3 && r.negative);
  // |r| as fixed point (within 6.2 units) and its nearest sixty-fourth j.
  const Fixed<N> magnitude = r.scale <= -8 ? Fixed<N>{} : ShiftRight(r.rho, -r.scale);
  const int j = r.scale <= -8 ? 0 : RoundedScaled(magnitude, 6);
  if (j == 0) {
    // |r| < 1/128, kept relative to r: r² within 1.01 units, the series within 3.02,
    // ρ·(sin r / r) within 10.9 units of ρ 2^scale.
    const Fixed<N> rSquared = ShiftRight(Multiply(r.rho, r.rho), -2 * r.scale);
    if (wantSine) {
      return RoundedIfDecided(negative, Multiply(r.rho, SineOverArgument(rSquared)), r.scale, 32,
                              lastAttempt);
    }
    return RoundedIfDecided(negative, CosineSeries(rSquared), 0, 16, lastAttempt);
  }
  // r = c + d, c = j/64, |d| ≤ 1/128 within 6.2 units: cos d within 3.1, d·(sin d / d)
  // within 7.2, and the sum of the two products within 13.3 (sin r ≥ sin(1/128)).
  const Fixed<N> d = Subtract(magnitude, FixedFromScaled<N>(static_cast<std::uint64_t>(j), -6));
  const Fixed<N> dSquared = Multiply(d, d);
  const Fixed<N> cosD = CosineSeries(dSquared);
  const Fixed<N> sinD = Multiply(d, SineOverArgument(dSquared));
  const Fixed<N> sinC = Truncated<N>(tables::kSineOfSixtyFourths[j]);
  const Fixed<N> cosC = Truncated<N>(tables::kCosineOfSixtyFourths[j]);
  const Fixed<N> value = wantSine ? Add(Multiply(sinC, cosD), Multiply(cosC, sinD))
                                  : Subtract(Multiply(cosC, cosD), Multiply(sinC, sinD));
  return RoundedIfDecided(negative, value, 0, 32, lastAttempt);
}

// ---------------------------------------------------------------------------
// Natural logarithm

// √2 × 2^63, rounded up: significands from here on are taken as μ/2 × 2.
constexpr std::uint64_t kSquareRootOfTwoSignificand = 0xB504F333F9DE6485;

// For positive finite x other than 1.
template <int N>
std::optional<Ext80Bits> LogarithmAttempt(const Operand& x, bool lastAttempt) {
  const std::uint64_t m = x.significand;
  // x = μ 2^E, μ in [√2/2, √2), exact in fixed point.
  const bool halve = m >= kSquareRootOfTwoSignificand;
  const int exponent = halve ? x.exponent + 1 : x.exponent;
  const Fixed<N> mu = FixedFromScaled<N>(m, halve ? -64 : -63);
  const Fixed<N> one = FixedFromInteger<N>(1);
  // μ r1 = 1 + t1 and (1 + t1) r2 = 1 + t2, both products exact (76 and 104
  // fraction bits), |t2| < 2^-14.99.
  const int i = static_cast<int>(((m >> (halve ? 56 : 55)) + 1) >> 1);
  const Fixed<N> t1 = Subtract(
      ShiftRight(MultiplyBySmall(mu, tables::LogStep1Multiplier(i)), tables::kLogStep1Bits), one);
  const int j = RoundedScaled(t1, 14);
  const Fixed<N> t2 =
      Subtract(ShiftRight(MultiplyBySmall(Add(one, t1), tables::LogStep2Multiplier(j)),
                          tables::kLogStep2Bits),
               one);
  if (exponent == 0 && i == 128 && j == 0) {
    // x within 2^-15 of 1: ln x = t (ln(1 + t) / t) with t = x − 1 exact, kept
    // relative to t = ±τ 2^scale: the series within 2.01 units, the product 3.01.
    const Fixed<N> tau = Magnitude(t2);
    const int top = HighestBit(tau);
    const int shift = Fixed<N>::kFractionBits - 1 - top;
    return RoundedIfDecided(IsNegative(t2),
                            Multiply(ShiftLeft(tau, shift), LogOnePlusOverArgument(t2)), -shift, 16,
                            lastAttempt);
  }
  // ln x = E ln 2 − ln r1 − ln r2 + t2 (ln(1 + t2) / t2): E ln 2 within |E|
  // units (|E| ≤ 16446, so |ln x| < 11400), the table's entries 1 each, the
  // last term 1.01. |ln x| ≥ 2^-15.01 here.
  Fixed<N> sum = MultiplyBySmall(Truncated<N>(tables::kLn2), exponent);
  sum = Add(sum, Truncated<N>(tables::kMinusLogStep1[i - tables::kLogFirstStep1]));
  sum = Add(sum, Truncated<N>(tables::kMinusLogStep2[j - tables::kLogFirstStep2]));
  sum = Add(sum, Multiply(t2, LogOnePlusOverArgument(t2)));
  const int errorUnits = 2 * (exponent < 0 ? -exponent : exponent) + 16;
  return RoundedIfDecided(false, sum, 0, errorUnits, lastAttempt);
}

template <typename Attempt>
Evaluation Decided(Attempt attempt, Attempts attempts) {
  if (attempts == Attempts::kFastThenPrecise) {
    if (const std::optional<Ext80Bits> fast = attempt.template operator()<kFastWords>(false)) {
      return {*fast, false};
    }
  }
  return {*attempt.template operator()<kPreciseWords>(true), true};
}

// A result settled before any series: a special operand or an exact case.
Evaluation Direct(Ext80Bits result) {
  return {result, false};
}

}  // namespace

Evaluation EvaluateArcTangent(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts) {
  const Operand operand = Decode(x, flags);
  switch (operand.kind) {
    case Operand::Kind::kNaN:
      return Direct(QuietNaN(x, flags));
    case Operand::Kind::kUnsupported:
      return Direct(Invalid(flags));
    case Operand::Kind::kZero:
      return Direct(x);
    case Operand::Kind::kInfinity:
      flags |= kFlagInexact;
      return Direct(
          RoundToExt80(operand.negative, Truncated<kPreciseWords>(tables::kPiOverTwo), 0));
    case Operand::Kind::kFinite:
      break;
  }
  flags |= kFlagInexact;
  // Below 2^-33, x − atan x < x³/3 is under a quarter of x's last place: atan x
  // rounds to x.
  if (operand.exponent < -33) {
    if (operand.exponent < kSmallestNormalExponent) flags |= kFlagUnderflow;
    return Direct(Encoded(operand));
  }
  return Decided([&]<int N>(bool last) { return ArcTangentAttempt<N>(operand, last); }, attempts);
}

Evaluation EvaluateCosine(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts) {
  const Operand operand = Decode(x, flags);
  switch (operand.kind) {
    case Operand::Kind::kNaN:
      return Direct(QuietNaN(x, flags));
    case Operand::Kind::kUnsupported:
    case Operand::Kind::kInfinity:
      return Direct(Invalid(flags));
    case Operand::Kind::kZero:
      return Direct(kOne);
    case Operand::Kind::kFinite:
      break;
  }
  flags |= kFlagInexact;
  // Below 2^-33, 1 − cos x < x²/2 < 2^-67 is under a quarter of the last place
  // below 1: cos x rounds to 1.
  if (operand.exponent < -33) return Direct(kOne);
  return Decided([&]<int N>(bool last) { return CosineAttempt<N>(operand, last); }, attempts);
}

Evaluation EvaluateNaturalLogarithm(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts) {
  const Operand operand = Decode(x, flags);
  switch (operand.kind) {
    case Operand::Kind::kNaN:
      return Direct(QuietNaN(x, flags));
    case Operand::Kind::kUnsupported:
    case Operand::Kind::kZero:
      return Direct(Invalid(flags));
    case Operand::Kind::kInfinity:
      return Direct(operand.negative ? Invalid(flags) : kPositiveInfinity);
    case Operand::Kind::kFinite:
      break;
  }
  if (operand.negative) return Direct(Invalid(flags));
  if (operand.significand == kIntegerBit && operand.exponent == 0) return Direct(Ext80Bits{0, 0});
  flags |= kFlagInexact;
  return Decided([&]<int N>(bool last) { return LogarithmAttempt<N>(operand, last); }, attempts);
}

Ext80Bits ArcTangent(Ext80Bits x, ArithmeticFlags& flags) {
  return EvaluateArcTangent(x, flags, Attempts::kFastThenPrecise).result;
}

Ext80Bits Cosine(Ext80Bits x, ArithmeticFlags& flags) {
  return EvaluateCosine(x, flags, Attempts::kFastThenPrecise).result;
}

Ext80Bits NaturalLogarithm(Ext80Bits x, ArithmeticFlags& flags) {
  return EvaluateNaturalLogarithm(x, flags, Attempts::kFastThenPrecise).result;
}

}  // namespace console::functions
