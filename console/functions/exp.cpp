// The exponential: its argument split into n multiples of ln 2/64 and a
// remainder r within ln 2/128, e^x = 2^(n div 64) × 2^((n mod 64)/64) × e^r,
// the middle factor tabled and e^r a short series. The fast attempt splits
// finer (ln 2/4096, two tables) and works on two 64-bit words.
#include <cstdint>

#include "functions/machinery.h"

namespace console::functions {
namespace {

constexpr Ext80Bits kOne = Ext80BitsOfInteger(false, 1);

// From 11357 on, e^x > 2^16384.6 rounds to +∞; up to -11400, e^x <
// 2^-16446.8 is under half the smallest denormal and rounds to +0. Both
// bounds have exponent 13: x = m 2^-50 there.
constexpr std::uint64_t kOverflowSignificand = std::uint64_t{11357} << 50;
constexpr std::uint64_t kUnderflowSignificand = std::uint64_t{11400} << 50;

// Below 2^-65, |e^x − 1| < |x| + x² is under half the last place on either
// side of 1 (2^-64 above, 2^-65 below): e^x rounds to 1.
constexpr int kLowestSeriesExponent = -65;

// round(2^30 / ln 2): 64/ln 2 with 24 fraction bits.
constexpr std::int64_t kSixtyFourOverLn2 = 1549082005;

// n = round(64 x / ln 2) give or take 2^-9, for 2^-65 ≤ |x| < 11400: x
// truncated to 16 fraction bits (off by under 2^-16 × 92.4) times the
// constant (off by under 2^-25 × 11400), in 64-bit integers, as every
// platform computes them alike. So |x − n ln 2/64| ≤ (1/2 + 2^-9) ln 2/64
// < 0.00544.
std::int64_t NearestSixtyFourthOfLn2(const Ext80Parts& x) {
  const int shift = 47 - x.exponent;  // to 16 fraction bits; at least 34
  const std::int64_t truncated =
      shift >= 64 ? 0 : static_cast<std::int64_t>(x.significand >> shift);
  const std::int64_t scaled = truncated * kSixtyFourOverLn2;  // below 2^61
  const std::int64_t n = (scaled + (std::int64_t{1} << 39)) >> 40;
  return x.negative ? -n : n;
}

// The terms of Σ r^i / i! for |r| < 0.00545 (r's error included) that
// leave a remainder under a quarter unit: the remainder is at most 1.01
// times its first term.
constexpr int ExponentialTerms(int fractionBits) {
  double quarterUnit = 1;
  for (int i = 0; i < fractionBits + 2; ++i) quarterUnit /= 2;
  double firstOmitted = 1;  // 0.00545^terms / terms!
  int terms = 0;
  while (1.01 * firstOmitted > quarterUnit) {
    ++terms;
    firstOmitted *= 0.00545 / terms;
  }
  return terms;
}

static_assert(ExponentialTerms(32 * (kPreciseWords - 1)) <= tables::kSeriesCoefficientCount);

// e^r = Σ r^i / i! by Horner's rule. Each step adds a coefficient floored
// (under 1 unit) to a truncated product (1 unit) and carries r's error
// times the partial sum (≤ 1.0055) and the earlier steps' error times |r|:
// within (2 + 1.0055 ε) / (1 − 0.0055) units for r within ε, plus the
// remainder's quarter.
template <int N>
Fixed<N> ExponentialSeries(const Fixed<N>& r) {
  constexpr int kTerms = ExponentialTerms(Fixed<N>::kFractionBits);
  Fixed<N> sum = Truncated<N>(tables::kInverseFactorials[kTerms - 1]);
  for (int i = kTerms - 2; i >= 0; --i) {
    sum = Add(Truncated<N>(tables::kInverseFactorials[i]), Multiply(r, sum));
  }
  return sum;
}

// For 2^-65 ≤ |x|, -11400 < x < 11357, and n as above.
template <int N>
std::optional<Ext80Bits> ExponentialAttempt(const Ext80Parts& x, std::int64_t n, bool lastAttempt) {
  // 64x exact: 63 − e ≤ 128 fraction bits, |64x| < 2^20.
  Fixed<N> sixtyFourX = FixedFromScaled<N>(x.significand, x.exponent - 57);
  if (x.negative) sixtyFourX = Negate(sixtyFourX);
  // n ln 2, |n| < 2^21: ln 2 truncated to N words times n (exact), plus n
  // times ln 2's next word, floored, where there is one: within 1 + 2^-11
  // units. The precise attempt has no next word: within |n| units there.
  Fixed<N> nLn2 = MultiplyBySmall(Truncated<N>(tables::kLn2), n);
  if constexpr (N < tables::kWords) {
    nLn2 = AddUnits(nLn2, (n * static_cast<std::int64_t>(tables::kLn2[N])) >> 32);
  }
  // r = (64x − n ln 2)/64, floored: within 1.02 units (fast), 1 + |n|/64
  // (precise). |r| < 0.00545.
  const Fixed<N> r = ShiftRight(Subtract(sixtyFourX, nLn2), 6);
  // e^r within 3.3 units (fast); times 2^(j/64) < 2, itself within 1: the
  // product within 1 + 2 × 3.3 + 1.0055 < 8.7 units (fast). In the precise
  // attempt e^r is within 2.3 + 1.01 (1 + |n|/64) units, the product within
  // 9 + |n|/31 < 2^16.1 units, 2^-495 of its value, which no result of an
  // Ext80 argument comes near a rounding boundary by: the attempt decides.
  const int j = static_cast<int>(n & 63);
  const int k = static_cast<int>(n >> 6);  // floor(n / 64)
  const Fixed<N> value =
      Multiply(Truncated<N>(tables::kTwoToSixtyFourths[j]), ExponentialSeries(r));
  return RoundedIfDecided(false, value, k, 32, lastAttempt);
}

// ---------------------------------------------------------------------------
// The fast attempt, in two-word fixed point: e^x = 2^k × 2^(j1/64) ×
// 2^(j2/4096) × e^r, n = 4096k + 64 j1 + j2 and r in [0, ln 2/4096), so that
// every term is positive and the series is short.

// floor(2^63 / ln 2): 4096/ln 2 with 51 fraction bits.
constexpr std::uint64_t kFourThousandNinetySixOverLn2 = 0xB8AA3B295C17F0BB;

// An n with 4096 x/ln 2 − n in (−2^-37, 1 + 2^-37): y = 4096 |x|/ln 2 is
// m × the constant × 2^(e − 114), which the constant's truncation leaves
// under 2^(e − 50) ≤ 2^-37 low, floored; n = ⌊y⌋ for x > 0, −⌊y⌋ − 1 for
// x < 0.
std::int64_t MultiplesOfLn2Over4096(const Ext80Parts& x) {
  const UInt128 product = MultiplyWide(x.significand, kFourThousandNinetySixOverLn2);
  const int shift = 114 - x.exponent;  // at least 101
  const auto magnitude =
      shift >= 128 ? std::int64_t{0} : static_cast<std::int64_t>(ShiftRight(product, shift).low);
  return x.negative ? -magnitude - 1 : magnitude;
}

// r × 2^128 = (4096 x − n ln 2) 2^116 = ±(4096 |x| 2^116 − |n| ln 2 2^116)
// (n has x's sign, or is 0), or nothing when negative. The difference is
// below 2^117 in magnitude, so both terms are taken modulo 2^128: 4096 |x|
// 2^116 = m 2^(65 + e) (e in [−65, 13]) exactly, |n| ln 2 2^116 as |n| times
// ln 2's first 116 fraction bits plus |n| < 2^27 times its next 64 bits,
// floored: under 1 + 2^-37 units low. r within 1 + 2^-37 units.
std::optional<UInt128> ExponentialRemainder(const Ext80Parts& x, std::int64_t n) {
  const auto& ln2 = tables::kLn2;
  const std::uint64_t first = (std::uint64_t{ln2[1]} << 32) | ln2[2];
  const std::uint64_t second = (std::uint64_t{ln2[3]} << 32) | ln2[4];
  const std::uint64_t third = (std::uint64_t{ln2[5]} << 32) | ln2[6];
  const UInt128 ln2Bits{first >> 12, (first << 52) | (second >> 12)};  // ⌊ln 2 2^116⌋
  const std::uint64_t ln2Next = (second << 52) | (third >> 12);        // the next 64 bits
  const std::uint64_t count =
      n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  UInt128 multiple = MultiplyWide(count, ln2Bits.low);
  multiple.high += count * ln2Bits.high;
  multiple = console::Add(multiple, UInt128{0, MultiplyWide(count, ln2Next).high});
  const UInt128 scaledX = ShiftLeft(UInt128{0, x.significand}, 65 + x.exponent);
  const UInt128 r =
      x.negative ? console::Subtract(multiple, scaledX) : console::Subtract(scaledX, multiple);
  if ((r.high >> 63) != 0) return std::nullopt;
  return r;
}

// e^r − 1 = r + r² Σ_{k=2..8} r^(k−2)/k! for 0 ≤ r < 2^-12.55 (within a
// unit above ln 2/4096), leaving r^9/9! < 2^-131.4 out, by Estrin's scheme
// for a short chain of products: the sum is a + z b + z² (c + z/8!), z = r²,
// a = 1/2 + r/3!, b = 1/4! + r/5!, c = 1/6! + r/7!. Each coefficient is under
// a unit low and each product under 3 units plus the errors carried in
// times the other factor: z within 3, a, b and c within 4, z b within 3.14,
// z² within 3.001, c + z/8! within 7.01, its product with z² within 3.01, the
// sum within 10.15 and e^r − 1 = r + z × sum within 3 + 1.5 + 0.001 + the
// remainder: 4.6 units, all low.
UInt128 ExponentialMinusOne(UInt128 r) {
  const auto coefficient = [](int k) { return FractionBitsOf(tables::kInverseFactorials[k]); };
  const UInt128 z = MultiplyFractions(r, r);
  const UInt128 a = console::Add(coefficient(2), MultiplyFractions(r, coefficient(3)));
  const UInt128 b = console::Add(coefficient(4), MultiplyFractions(r, coefficient(5)));
  const UInt128 c = console::Add(coefficient(6), MultiplyFractions(r, coefficient(7)));
  const UInt128 zSquared = MultiplyFractions(z, z);
  const UInt128 high = console::Add(c, MultiplyFractions(z, coefficient(8)));
  const UInt128 sum =
      console::Add(console::Add(a, MultiplyFractions(z, b)), MultiplyFractions(zSquared, high));
  return console::Add(r, MultiplyFractions(z, sum));
}

// For 2^-65 ≤ |x|, -11400 < x < 11357.
std::optional<Ext80Bits> FastExponentialAttempt(const Ext80Parts& x) {
  std::int64_t n = MultiplesOfLn2Over4096(x);
  std::optional<UInt128> r = ExponentialRemainder(x, n);
  if (!r) {
    // 4096 x/ln 2 − n was in (−2^-37, 2^-115): one more multiple below
    // leaves it in (1 − 2^-37, 1 + 2^-115), and r positive by far.
    --n;
    r = ExponentialRemainder(x, n);
    if (!r) return std::nullopt;
  }
  // e^r − 1 within 4.6 units, plus 1.0003 times r's error: 5.61.
  const UInt128 p = ExponentialMinusOne(*r);
  const int k = static_cast<int>(n >> 12);  // floor(n / 4096)
  const int j1 = static_cast<int>((n >> 6) & 63);
  const int j2 = static_cast<int>(n & 63);
  // 2^(j1/64) 2^(j2/4096) − 1 = u = t1 + t2 + t1 t2 < 1, t1 and t2 each under
  // a unit low, their product under 3 + 1.02: u within 6.02 units.
  const UInt128 t1 = FractionBitsOf(tables::kTwoToSixtyFourths[j1]);
  const UInt128 t2 = FractionBitsOf(tables::kTwoToFourThousandNinetySixths[j2]);
  const UInt128 u = console::Add(console::Add(t1, t2), MultiplyFractions(t1, t2));
  // (1 + u)(1 + p) − 1 = v = u + p + u p: u p within 3 + 5.61 + 0.01, v within
  // 20.25 units. v reaches 1 only where r's error crosses 2^(k+1): left to
  // the precise attempt.
  const UInt128 sum = console::Add(u, p);
  const UInt128 v = console::Add(sum, MultiplyFractions(u, p));
  if (IsLess(sum, u) || IsLess(v, sum)) return std::nullopt;
  // 1 + v with 127 fraction bits: within 20.25/2 + 1 < 11.2 of its units.
  const UInt128 w{(std::uint64_t{1} << 63) | (v.high >> 1), (v.high << 63) | (v.low >> 1)};
  return RoundedIfDecided(false, w, k - 127, 24);
}

}  // namespace

Evaluation EvaluateExponential(Ext80Bits x, ArithmeticFlags& flags, Attempts attempts) {
  const Ext80Parts operand = UnpackOperand(x, flags);
  switch (operand.kind) {
    case Ext80Class::kNaN:
      return Direct(PassedOnNaN(x, flags));
    case Ext80Class::kUnsupported:
      return Direct(InvalidOperation(flags));
    case Ext80Class::kZero:
      return Direct(kOne);
    case Ext80Class::kInfinity:
      return Direct(operand.negative ? Ext80Zero(false) : Ext80Infinity(false));
    case Ext80Class::kSubnormal:
    case Ext80Class::kNormal:
      break;
  }
  flags |= kFlagInexact;
  if (operand.exponent < kLowestSeriesExponent) return Direct(kOne);
  const bool beyondBounds =
      operand.exponent > 13 ||
      (operand.exponent == 13 &&
       operand.significand >= (operand.negative ? kUnderflowSignificand : kOverflowSignificand));
  if (beyondBounds && operand.negative) {
    flags |= kFlagUnderflow;
    return Direct(Ext80Zero(false));
  }
  if (beyondBounds) {
    flags |= kFlagOverflow;
    return Direct(Ext80Infinity(false));
  }
  const Evaluation evaluation = Decided(
      [&]<int N>(bool last) {
        if constexpr (N == kFastWords) {
          return FastExponentialAttempt(operand);
        } else {
          return ExponentialAttempt<N>(operand, NearestSixtyFourthOfLn2(operand), last);
        }
      },
      attempts);
  // Near the bounds the rounding itself overflows to +∞ or goes below the
  // normal range, as the x87 counts overflow and underflow (tiny after
  // rounding, and inexact).
  if (ClassOf(evaluation.result) == Ext80Class::kInfinity) flags |= kFlagOverflow;
  if (BiasedExponentOf(evaluation.result) == 0) flags |= kFlagUnderflow;
  return evaluation;
}

Ext80Bits Exponential(Ext80Bits x, ArithmeticFlags& flags) {
  return EvaluateExponential(x, flags, Attempts::kFastThenPrecise).result;
}

}  // namespace console::functions
