// The natural logarithm: its argument split into a power of two and μ near
// 1, μ brought within 2^-15 of 1 by two short factors with tabled
// logarithms, then the series of ln(1 + t).
#include "functions/machinery.h"

namespace console::functions {
namespace {

// √2 × 2^63, rounded up: significands from here on are taken as μ/2 × 2.
constexpr std::uint64_t kSquareRootOfTwoSignificand = 0xB504F333F9DE6485;

// For positive finite x other than 1.
template <int N>
std::optional<Ext80Bits> LogarithmAttempt(const Ext80Parts& x, bool lastAttempt) {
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

}  // namespace

Evaluation EvaluateNaturalLogarithm(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts) {
  const Ext80Parts operand = UnpackOperand(x, flags);
  switch (operand.kind) {
    case Ext80Class::kNaN:
      return Direct(PassedOnNaN(x, flags));
    case Ext80Class::kUnsupported:
    case Ext80Class::kZero:
      return Direct(InvalidOperation(flags));
    case Ext80Class::kInfinity:
      return Direct(operand.negative ? InvalidOperation(flags) : Ext80Infinity(false));
    case Ext80Class::kSubnormal:
    case Ext80Class::kNormal:
      break;
  }
  if (operand.negative) return Direct(InvalidOperation(flags));
  if (operand.significand == kExt80IntegerBit && operand.exponent == 0)
    return Direct(Ext80Zero(false));
  flags |= kFlagInexact;
  return Decided([&]<int N>(bool last) { return LogarithmAttempt<N>(operand, last); }, attempts);
}

Ext80Bits NaturalLogarithm(Ext80Bits x, ArithmeticFlags& flags) {
  return EvaluateNaturalLogarithm(x, flags, Attempts::kFastThenPrecise).result;
}

}  // namespace console::functions
