// The cosine: its argument reduced modulo π/2 (exactly, by as many bits of
// 2/π as the argument needs: half_pi_reduction.cpp), then to within 1/128 of
// a sixty-fourth, and the sine or cosine series.
#include "functions/machinery.h"

namespace console::functions {
namespace {

constexpr Ext80Bits kOne = Ext80BitsOfInteger(false, 1);

// For 2^-33 ≤ |x| < 2^16384.
template <int N>
std::optional<Ext80Bits> CosineAttempt(const Ext80Parts& x, bool lastAttempt) {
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

}  // namespace

Evaluation EvaluateCosine(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts) {
  const Ext80Parts operand = UnpackOperand(x, flags);
  switch (operand.kind) {
    case Ext80Class::kNaN:
      return Direct(PassedOnNaN(x, flags));
    case Ext80Class::kUnsupported:
    case Ext80Class::kInfinity:
      return Direct(InvalidOperation(flags));
    case Ext80Class::kZero:
      return Direct(kOne);
    case Ext80Class::kSubnormal:
    case Ext80Class::kNormal:
      break;
  }
  flags |= kFlagInexact;
  // Below 2^-33, 1 − cos x < x²/2 < 2^-67 is under a quarter of the last place
  // below 1: cos x rounds to 1.
  if (operand.exponent < -33) return Direct(kOne);
  return Decided([&]<int N>(bool last) { return CosineAttempt<N>(operand, last); }, attempts);
}

Ext80Bits Cosine(Ext80Bits x, ArithmeticFlags& flags) {
  return EvaluateCosine(x, flags, Attempts::kFastThenPrecise).result;
}

}  // namespace console::functions
