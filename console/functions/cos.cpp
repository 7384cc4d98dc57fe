// The cosine and the sine: the argument reduced modulo π/2 (exactly, by as
// many bits of 2/π as the argument needs: half_pi_reduction.cpp), then to
// within 1/128 of a sixty-fourth, and the sine or cosine series. The fast
// attempt does the same on two 64-bit words, with a quicker reduction for
// arguments below 2^21.
#include <bit>
#include <optional>

#include "functions/machinery.h"

namespace console::functions {
namespace {

constexpr Ext80Bits kOne = Ext80BitsOfInteger(false, 1);

enum class Wanted { kCosine, kSine };

// For 2^-33 ≤ |x| < 2^16384.
template <int N>
std::optional<Ext80Bits> CosineOrSineAttempt(const Ext80Parts& x, Wanted wanted, bool lastAttempt) {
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
  // cos(kπ/2 + r) = cos r, −sin r, −cos r, sin r for k = 0, 1, 2, 3 (mod 4);
  // sin y = cos(y − π/2), one quadrant less, and sin(−y) = −sin y.
  const int quadrant = wanted == Wanted::kSine ? (r.quadrant + 3) % 4 : r.quadrant;
  const bool wantSine = (quadrant & 1) != 0;
  const bool negative = (quadrant == 2 || (quadrant == 1 && !r.negative) ||
                         (quadrant == 3 && r.negative)) != (wanted == Wanted::kSine && x.negative);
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
// The fast attempt, in two-word fixed point, on the same reduction.

// 1 − cos d = z C(z), C(z) = Σ (-1)^n z^n / (2n + 2)!, and 1 − sin d / d =
// z S(z), S(z) = Σ (-1)^n z^n / (2n + 3)!, for z = d² ≤ 2^-13.9: six terms
// of C leave z^7/14! < 2^-133 out; seven of S leave z^8/17! out, under 2^-131
// even relative to d.
constexpr int kCosineTerms = 6;
constexpr int kSineTerms = 7;

// Of the sine (or cosine) wanted, and the sign of the result.
struct Quadrant {
  bool wantSine;
  bool negative;
};

Quadrant QuadrantOf(int reducedQuadrant, bool reducedNegative, Wanted wanted, bool xNegative) {
  const int quadrant = wanted == Wanted::kSine ? (reducedQuadrant + 3) % 4 : reducedQuadrant;
  return {(quadrant & 1) != 0,
          (quadrant == 2 || (quadrant == 1 && !reducedNegative) ||
           (quadrant == 3 && reducedNegative)) != (wanted == Wanted::kSine && xNegative)};
}

// a × 2^-shift for a five-word a, below 1 after the shift, as two words:
// its first 128 fraction bits, floored.
UInt128 TwoWordsOf(const FastFixed& a, int shift) {
  const FastFixed shifted = ShiftRight(a, shift);
  return {(std::uint64_t{shifted.words[1]} << 32) | shifted.words[2],
          (std::uint64_t{shifted.words[3]} << 32) | shifted.words[4]};
}

// |r| < 1/128 + 6.2 units (or |x| itself), kept relative to r: ρ in [1/2,
// 2) with 127 fraction bits within 3.6 of their units (ρ's 5.2 halved, and
// the shift's floor), r = ρ 2^scale, scale ≤ −6.
std::optional<Ext80Bits> FastNearZero(UInt128 rho, int scale, bool wantSine, bool negative) {
  // z = r² with 128 fraction bits: ρ² with 126 (under 3 units low, plus 2ρ
  // × 3.6 units of 2^-127: within 10.2 units of 2^-126), shifted at least 10
  // bits down and floored: within 1.01 units.
  const int shift = -2 - 2 * scale;
  const UInt128 rhoSquared = MultiplyFractions(rho, rho);
  const UInt128 z = shift >= 128 ? UInt128{0, 0} : ShiftRight(rhoSquared, shift);
  if (wantSine) {
    // ρ (1 − z S): S within 3.001 + 1.01/6, z S within 3 + 0.001 + 0.17, and
    // ρ z S within 3 + 2 × 3.2 units of 2^-127; with ρ's 3.6, within 13.1 of
    // those units.
    const UInt128 zS = MultiplyFractions(z, AlternatingFactorialSeries<kSineTerms>(z, 3));
    return RoundedIfDecided(negative, console::Subtract(rho, MultiplyFractions(rho, zS)),
                            scale - 127, 28);
  }
  // 1 − z C with 127 fraction bits: C within 3.001 + 1.01/2, z C within
  // 3 + 0.001 + 0.51, halved and floored: within 2.8 units of 2^-127.
  const UInt128 zC = MultiplyFractions(z, AlternatingFactorialSeries<kCosineTerms>(z, 2));
  const UInt128 one{std::uint64_t{1} << 63, 0};
  return RoundedIfDecided(negative, console::Subtract(one, ShiftRight(zC, 1)), -127, 8);
}

// |x| = k π/2 + r for 25/32 ≤ |x| < 2^21 in four words, the reduction's
// quick way where the argument is moderate: k = round(|x| 2/π) from 2/π's
// first 64 bits (off by 2^(e−63) ≤ 2^-43, so |r| ≤ π/4 (1 + 2^-42)); |x|
// 2^224 = m 2^(161 + e) exactly and k π/2 2^224 from π/2's first 224
// fraction bits, floored: |r| 2^224 within k < 2^21 units. Nothing when |r|
// < 2^-40, where that error could matter relative to r; else |r| within 1.001
// units of 2^-128 and ρ within 1.001 of 2^-127: inside the bounds below.
struct ModeratelyReduced {
  UInt128 magnitude;  // |r| with 128 fraction bits
  UInt128 rho;        // ρ in [1, 2) with 127 fraction bits
  int scale;          // |r| = ρ 2^scale
  int quadrant;       // k mod 4
  bool negative;      // r < 0
};

std::optional<ModeratelyReduced> ReducedModerately(std::uint64_t m, int e) {
  const std::uint64_t twoOverPi =
      (std::uint64_t{tables::kTwoOverPi[0]} << 32) | tables::kTwoOverPi[1];
  const UInt128 product = MultiplyWide(m, twoOverPi);  // |x| 2/π × 2^(127 − e)
  const std::uint64_t k = ((ShiftRight(product, 126 - e).low) + 1) >> 1;
  const int shift = 161 + e;
  FourWords scaledX{};
  scaledX[shift / 64] = m << (shift % 64);
  if (shift % 64 != 0) scaledX[shift / 64 + 1] = m >> (64 - shift % 64);
  const auto& piOverTwo = tables::kPiOverTwo;
  const std::uint64_t piOverTwoWords[4] = {(std::uint64_t{piOverTwo[6]} << 32) | piOverTwo[7],
                                           (std::uint64_t{piOverTwo[4]} << 32) | piOverTwo[5],
                                           (std::uint64_t{piOverTwo[2]} << 32) | piOverTwo[3],
                                           (std::uint64_t{piOverTwo[0]} << 32) | piOverTwo[1]};
  FourWords multiple{};
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const UInt128 t = console::Add(MultiplyWide(k, piOverTwoWords[i]), UInt128{0, carry});
    multiple[i] = t.low;
    carry = t.high;
  }
  FourWords difference = SubtractFourWords(scaledX, multiple);
  const bool negative = (difference[3] >> 63) != 0;
  if (negative) difference = NegatedFourWords(difference);
  int word = 3;
  while (word > 0 && difference[word] == 0) --word;
  const int top = 64 * word + 63 - std::countl_zero(difference[word]);  // -1 for 0
  if (top < 184) return std::nullopt;                                   // |r| < 2^-40
  return ModeratelyReduced{ShiftedFourWords(difference, 96),
                           ShiftedFourWords(difference, top - 127), top - 224,
                           static_cast<int>(k & 3), negative};
}

// For 2^-33 ≤ |x| < 2^16384.
std::optional<Ext80Bits> FastCosineOrSineAttempt(const Ext80Parts& x, Wanted wanted) {
  const std::uint64_t m = x.significand;
  const int e = x.exponent;
  UInt128 magnitude;  // |r| with 128 fraction bits, within 6.2 units
  UInt128 rho;        // ρ with 127 fraction bits, within 3.6 units
  int scale = 0;
  Quadrant quadrant;
  if (e < -1 || (e == -1 && m < 0xC800000000000000)) {
    // |x| < 25/32 < π/4: r = |x| exactly.
    magnitude = ShiftLeft(UInt128{0, m}, 65 + e);
    rho = UInt128{m >> 1, m << 63};
    scale = e + 1;
    quadrant = QuadrantOf(0, false, wanted, x.negative);
  } else if (e <= 20) {
    const std::optional<ModeratelyReduced> r = ReducedModerately(m, e);
    if (!r) return std::nullopt;
    magnitude = r->magnitude;
    rho = r->rho;
    scale = r->scale;
    quadrant = QuadrantOf(r->quadrant, r->negative, wanted, x.negative);
  } else {
    const ReducedArgument<kFastWords> r = ReduceModuloHalfPi<kFastWords>(m, e);
    if (!r.precise) return std::nullopt;
    magnitude = r.scale <= -8 ? UInt128{0, 0} : TwoWordsOf(r.rho, -r.scale);
    rho = TwoWordsOf(r.rho, 1);  // ρ/2 with 128 fraction bits
    scale = r.scale;
    quadrant = QuadrantOf(r.quadrant, r.negative, wanted, x.negative);
  }
  // The nearest sixty-fourth j = round(64 |r|).
  const int j = scale <= -8 ? 0 : static_cast<int>(((magnitude.high >> 57) + 1) >> 1);
  if (j == 0) return FastNearZero(rho, scale, quadrant.wantSine, quadrant.negative);
  // r = c + d, c = j/64, |d| ≤ 1/128 within 6.2 units, z = d² within 3 +
  // 2^-6 × 6.2 < 3.1.
  const UInt128 c{static_cast<std::uint64_t>(j) << 58, 0};
  const bool dNegative = IsLess(magnitude, c);
  const UInt128 d = dNegative ? console::Subtract(c, magnitude) : console::Subtract(magnitude, c);
  const UInt128 z = MultiplyFractions(d, d);
  // 1 − cos d = z C within 3 + 0.001 + 3.1/2 < 4.56 units; sin d = d (1 −
  // z S): z S within 3 + 0.001 + 3.1/6 < 3.52, d z S within 3.03, and with
  // d's 6.2, sin d within 9.25.
  const UInt128 oneMinusCosD = MultiplyFractions(z, AlternatingFactorialSeries<kCosineTerms>(z, 2));
  const UInt128 zS = MultiplyFractions(z, AlternatingFactorialSeries<kSineTerms>(z, 3));
  const UInt128 sinD = console::Subtract(d, MultiplyFractions(d, zS));
  // sin(c ± |d|) = sin c cos d ± cos c sin d, cos(c ± |d|) = cos c cos d ∓
  // sin c sin d, each table value under a unit low: the first product (a − a
  // (1 − cos d)) within 1 + 3 + 4.56, the second within 3 + 9.25 + 1, the
  // result (at least sin(1/128 − 2^-120) > 2^-7.01) within 20.9 units.
  const UInt128 sinC = FractionBitsOf(tables::kSineOfSixtyFourths[j]);
  const UInt128 cosC = FractionBitsOf(tables::kCosineOfSixtyFourths[j]);
  const UInt128 first = quadrant.wantSine ? sinC : cosC;
  const UInt128 second = quadrant.wantSine ? cosC : sinC;
  const UInt128 cosDPart = console::Subtract(first, MultiplyFractions(first, oneMinusCosD));
  const UInt128 sinDPart = MultiplyFractions(second, sinD);
  const bool add = quadrant.wantSine != dNegative;
  const UInt128 value =
      add ? console::Add(cosDPart, sinDPart) : console::Subtract(cosDPart, sinDPart);
  return RoundedIfDecided(quadrant.negative, value, -128, 48);
}

// The operands both functions settle without a series: a NaN passed on, an
// infinity or an unsupported encoding invalid, a zero giving `ofZero`; none
// for a number.
std::optional<Evaluation> OfSpecialOperand(Ext80Bits x, const Ext80Parts& operand, Ext80Bits ofZero,
                                           ArithmeticFlags& flags) {
  switch (operand.kind) {
    case Ext80Class::kNaN:
      return Direct(PassedOnNaN(x, flags));
    case Ext80Class::kUnsupported:
    case Ext80Class::kInfinity:
      return Direct(InvalidOperation(flags));
    case Ext80Class::kZero:
      return Direct(ofZero);
    case Ext80Class::kSubnormal:
    case Ext80Class::kNormal:
      break;
  }
  return std::nullopt;
}

// The wanted function of a number by the two attempts.
Evaluation DecidedCosineOrSine(const Ext80Parts& operand, Wanted wanted, Attempts attempts) {
  return Decided(
      [&]<int N>(bool last) {
        if constexpr (N == kFastWords) {
          return FastCosineOrSineAttempt(operand, wanted);
        } else {
          return CosineOrSineAttempt<N>(operand, wanted, last);
        }
      },
      attempts);
}

}  // namespace

Evaluation EvaluateCosine(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts) {
  const Ext80Parts operand = UnpackOperand(x, flags);
  if (const auto special = OfSpecialOperand(x, operand, kOne, flags)) return *special;
  flags |= kFlagInexact;
  // Below 2^-33, 1 − cos x < x²/2 < 2^-67 is under a quarter of the last place
  // below 1: cos x rounds to 1.
  if (operand.exponent < -33) return Direct(kOne);
  return DecidedCosineOrSine(operand, Wanted::kCosine, attempts);
}

Ext80Bits Cosine(Ext80Bits x, ArithmeticFlags& flags) {
  return EvaluateCosine(x, flags, Attempts::kFastThenPrecise).result;
}

Evaluation EvaluateSine(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts) {
  const Ext80Parts operand = UnpackOperand(x, flags);
  if (const auto special = OfSpecialOperand(x, operand, x, flags)) return *special;
  flags |= kFlagInexact;
  // Below 2^-33, |x| − |sin x| < |x|³/6 < |x| 2^-66/6 is under a 24th of x's
  // last place (x < 2^64 of them), a 12th of the one below a power of two:
  // sin x rounds to x, a tiny result when x is denormal.
  if (operand.exponent < -33) {
    if (operand.exponent < kExt80SmallestNormalExponent) flags |= kFlagUnderflow;
    return Direct(PackNumber(operand.negative, operand.exponent, operand.significand));
  }
  return DecidedCosineOrSine(operand, Wanted::kSine, attempts);
}

Ext80Bits Sine(Ext80Bits x, ArithmeticFlags& flags) {
  return EvaluateSine(x, flags, Attempts::kFastThenPrecise).result;
}

}  // namespace console::functions
