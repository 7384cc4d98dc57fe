// The arc tangent: its argument reduced to within 1/128 of a sixty-fourth,
// or to its reciprocal above 1, then a short series.
#include "functions/machinery.h"

namespace console::functions {
namespace {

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
std::optional<Ext80Bits> ArcTangentAttempt(const Ext80Parts& x, bool lastAttempt) {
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
  if (e < 0 || (m == kExt80IntegerBit && e == 0)) {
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

}  // namespace

Evaluation EvaluateArcTangent(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts) {
  const Ext80Parts operand = UnpackOperand(x, flags);
  switch (operand.kind) {
    case Ext80Class::kNaN:
      return Direct(PassedOnNaN(x, flags));
    case Ext80Class::kUnsupported:
      return Direct(InvalidOperation(flags));
    case Ext80Class::kZero:
      return Direct(x);
    case Ext80Class::kInfinity:
      flags |= kFlagInexact;
      return Direct(
          RoundToExt80(operand.negative, Truncated<kPreciseWords>(tables::kPiOverTwo), 0));
    case Ext80Class::kSubnormal:
    case Ext80Class::kNormal:
      break;
  }
  flags |= kFlagInexact;
  // Below 2^-33, x − atan x < x³/3 is under a quarter of x's last place: atan x
  // rounds to x.
  if (operand.exponent < -33) {
    if (operand.exponent < kExt80SmallestNormalExponent) flags |= kFlagUnderflow;
    return Direct(PackNumber(operand.negative, operand.exponent, operand.significand));
  }
  return Decided([&]<int N>(bool last) { return ArcTangentAttempt<N>(operand, last); }, attempts);
}

Ext80Bits ArcTangent(Ext80Bits x, ArithmeticFlags& flags) {
  return EvaluateArcTangent(x, flags, Attempts::kFastThenPrecise).result;
}

}  // namespace console::functions
