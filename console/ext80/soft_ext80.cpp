// The x87 double-extended arithmetic in software. Every operation takes its
// operands apart into a normalised significand and an unbounded exponent,
// computes the exact result or one carried with enough guard bits and a
// sticky bit in a 128-bit significand, then rounds it once, as the x87 does.
#include "ext80/soft_ext80.h"

#include <bit>
#include <cassert>
#include <utility>

#include "ext80/uint128.h"

namespace console::soft {
namespace {

// The lower word of a 128-bit significand holding exactly half a unit in the last place.
constexpr std::uint64_t kHalfUnit = std::uint64_t{1} << 63;

// An operand taken apart: a number has its integer bit set and an exponent
// that may go below the normal range, so denormals are ordinary values here.
using Operand = Ext80Parts;

bool IsNaNOrUnsupported(const Operand& x) {
  return x.kind == Ext80Class::kNaN || x.kind == Ext80Class::kUnsupported;
}

// The x87's answer when at least one operand is a NaN or unsupported: an
// unsupported encoding gives the indefinite; of two NaNs the one with the
// larger significand wins, and of two equal ones the positive.
Ext80Bits PropagateNaN(Ext80Bits aBits, const Operand& a, Ext80Bits bBits, const Operand& b,
                       ArithmeticFlags& flags) {
  if (a.kind == Ext80Class::kUnsupported || b.kind == Ext80Class::kUnsupported) {
    return InvalidOperation(flags);
  }
  if (IsSignalingNaN(aBits) || IsSignalingNaN(bBits)) flags |= kFlagInvalid;
  if (a.kind != Ext80Class::kNaN) return Quieted(bBits);
  if (b.kind != Ext80Class::kNaN) return Quieted(aBits);
  if (aBits.significand != bBits.significand) {
    return Quieted(aBits.significand > bBits.significand ? aBits : bBits);
  }
  return Quieted(a.negative ? bBits : aBits);
}

void NoteDenormalOperands(const Operand& a, const Operand& b, ArithmeticFlags& flags) {
  if (a.kind == Ext80Class::kSubnormal || b.kind == Ext80Class::kSubnormal) {
    flags |= kFlagDenormalOperand;
  }
}

// Shifts right, ORing every bit shifted out into the lowest bit, so that
// rounding still sees that the discarded part was not zero.
UInt128 ShiftRightJamming(UInt128 value, int count) {
  if (count == 0) return value;
  if (count >= 128) return {0, value == UInt128{0, 0} ? 0u : 1u};
  UInt128 shifted = ShiftRight(value, count);
  if (ShiftLeft(shifted, count) != value) shifted.low |= 1;
  return shifted;
}

// Round to nearest, ties to even, on the bits below the kept 64.
bool RoundsUp(std::uint64_t kept, std::uint64_t discarded) {
  return discarded > kHalfUnit || (discarded == kHalfUnit && (kept & 1) != 0);
}

// Below the normal range: denormalise, then round once at the fixed
// exponent. Underflow is tininess after rounding to 64 bits with an
// unbounded exponent, together with an inexact denormal result.
Ext80Bits RoundTiny(bool negative, int biasedExponent, UInt128 significand,
                    ArithmeticFlags& flags) {
  const bool reachesNormalRange = biasedExponent == 0 && significand.high == ~std::uint64_t{0} &&
                                  RoundsUp(significand.high, significand.low);
  const UInt128 denormal = ShiftRightJamming(significand, 1 - biasedExponent);
  std::uint64_t result = denormal.high;
  if (RoundsUp(result, denormal.low)) ++result;
  if (denormal.low != 0) {
    flags |= kFlagInexact;
    if (!reachesNormalRange) flags |= kFlagUnderflow;
  }
  // Rounding up into the integer bit makes the smallest normal, exponent 1.
  return MakeExt80Bits(negative, (result & kExt80IntegerBit) != 0 ? 1 : 0, result);
}

// `significand` has its integer bit at bit 127; the value is
// significand / 2^127 × 2^exponent, before rounding to 64 bits.
Ext80Bits RoundAndEncode(bool negative, int exponent, UInt128 significand, ArithmeticFlags& flags) {
  assert(significand.high >> 63 == 1);
  int biased = exponent + kExt80ExponentBias;
  if (biased < 1) return RoundTiny(negative, biased, significand, flags);
  std::uint64_t result = significand.high;
  if (RoundsUp(result, significand.low)) {
    ++result;
    if (result == 0) {  // carried out of the integer bit
      result = kExt80IntegerBit;
      ++biased;
    }
  }
  if (biased >= kExt80SpecialExponent) {
    flags |= kFlagOverflow | kFlagInexact;
    return Ext80Infinity(negative);
  }
  if (significand.low != 0) flags |= kFlagInexact;
  return MakeExt80Bits(negative, biased, result);
}

// A number operand, re-encoded: a pseudo-denormal becomes normal.
Ext80Bits Reencode(const Operand& x) {
  return PackNumber(x.negative, x.exponent, x.significand);
}

// Both operands numbers; signs as they enter the sum.
Ext80Bits AddNumbers(Operand a, Operand b, ArithmeticFlags& flags) {
  if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) {
    std::swap(a, b);
  }
  // 64 guard bits and a sticky bit keep every sum and difference exactly
  // rounded: a cancellation of more than one bit only happens when the
  // smaller operand was shifted by at most one place, which loses nothing.
  const UInt128 larger{a.significand, 0};
  const UInt128 smaller = ShiftRightJamming({b.significand, 0}, a.exponent - b.exponent);
  if (a.negative == b.negative) {
    UInt128 sum = Add(larger, smaller);
    int exponent = a.exponent;
    if (IsLess(sum, larger)) {  // carried past bit 127
      const std::uint64_t lost = sum.low & 1;
      sum = ShiftRight(sum, 1);
      sum.high |= kExt80IntegerBit;
      sum.low |= lost;
      ++exponent;
    }
    return RoundAndEncode(a.negative, exponent, sum, flags);
  }
  const UInt128 difference = Subtract(larger, smaller);
  if (difference == UInt128{0, 0}) return Ext80Zero(false);  // x − x is +0 when rounding to nearest
  const int shift = CountLeadingZeros(difference);
  return RoundAndEncode(a.negative, a.exponent - shift, ShiftLeft(difference, shift), flags);
}

Ext80Bits AddWithSignOfB(Ext80Bits aBits, Ext80Bits bBits, bool flipSignOfB,
                         ArithmeticFlags& flags) {
  const Operand a = Unpack(aBits);
  Operand b = Unpack(bBits);
  // A NaN subtrahend keeps its sign.
  if (IsNaNOrUnsupported(a) || IsNaNOrUnsupported(b))
    return PropagateNaN(aBits, a, bBits, b, flags);
  b.negative = b.negative != flipSignOfB;
  NoteDenormalOperands(a, b, flags);
  if (a.kind == Ext80Class::kInfinity && b.kind == Ext80Class::kInfinity &&
      a.negative != b.negative) {
    return InvalidOperation(flags);
  }
  if (a.kind == Ext80Class::kInfinity) return Ext80Infinity(a.negative);
  if (b.kind == Ext80Class::kInfinity) return Ext80Infinity(b.negative);
  if (a.kind == Ext80Class::kZero && b.kind == Ext80Class::kZero) {
    return Ext80Zero(a.negative && b.negative);
  }
  if (a.kind == Ext80Class::kZero) return Reencode(b);
  if (b.kind == Ext80Class::kZero) return Reencode(a);
  return AddNumbers(a, b, flags);
}

// Quotient and remainder steps of long division, 64 bits at a time; the
// second step supplies the guard bits, the last remainder the sticky bit.
UInt128 DivideSignificands(std::uint64_t dividend, std::uint64_t divisor) {
  // Both normalised, so the quotient's integer bit lands on bit 127.
  assert(dividend >> 63 == 1 && divisor >> 63 == 1);
  const UInt128 scaled =
      dividend < divisor ? UInt128{dividend, 0} : UInt128{dividend >> 1, dividend << 63};
  const Quotient64 upper = DivideBy64(scaled, divisor);
  const Quotient64 lower = DivideBy64({upper.remainder, 0}, divisor);
  return {upper.quotient, lower.quotient | (lower.remainder != 0 ? 1u : 0u)};
}

struct IeeeFormat {
  int fractionBits;
  int exponentBits;
  int bias;
};

Ext80Bits FromIeeeBits(std::uint64_t bits, IeeeFormat format, ArithmeticFlags& flags) {
  const bool negative = ((bits >> (format.fractionBits + format.exponentBits)) & 1) != 0;
  const std::uint64_t maxExponentField = (std::uint64_t{1} << format.exponentBits) - 1;
  const std::uint64_t exponentField = (bits >> format.fractionBits) & maxExponentField;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << format.fractionBits) - 1);
  const int alignment = 63 - format.fractionBits;  // puts the fraction just below the integer bit
  if (exponentField == maxExponentField) {
    if (fraction == 0) return Ext80Infinity(negative);
    return PassedOnNaN(
        MakeExt80Bits(negative, kExt80SpecialExponent, kExt80IntegerBit | (fraction << alignment)),
        flags);
  }
  if (exponentField == 0) {
    if (fraction == 0) return Ext80Zero(negative);
    flags |= kFlagDenormalOperand;
    // value = fraction × 2^(1 − bias − fractionBits), exact in 64 bits
    const int shift = std::countl_zero(fraction);
    return MakeExt80Bits(negative,
                         kExt80ExponentBias + (63 - shift) + 1 - format.bias - format.fractionBits,
                         fraction << shift);
  }
  return MakeExt80Bits(negative, static_cast<int>(exponentField) - format.bias + kExt80ExponentBias,
                       kExt80IntegerBit | (fraction << alignment));
}

}  // namespace

Ext80Bits Add(Ext80Bits a, Ext80Bits b, ArithmeticFlags& flags) {
  return AddWithSignOfB(a, b, false, flags);
}

Ext80Bits Subtract(Ext80Bits a, Ext80Bits b, ArithmeticFlags& flags) {
  return AddWithSignOfB(a, b, true, flags);
}

Ext80Bits Multiply(Ext80Bits aBits, Ext80Bits bBits, ArithmeticFlags& flags) {
  const Operand a = Unpack(aBits);
  const Operand b = Unpack(bBits);
  if (IsNaNOrUnsupported(a) || IsNaNOrUnsupported(b))
    return PropagateNaN(aBits, a, bBits, b, flags);
  NoteDenormalOperands(a, b, flags);
  const bool negative = a.negative != b.negative;
  if (a.kind == Ext80Class::kInfinity || b.kind == Ext80Class::kInfinity) {
    if (a.kind == Ext80Class::kZero || b.kind == Ext80Class::kZero) return InvalidOperation(flags);
    return Ext80Infinity(negative);
  }
  if (a.kind == Ext80Class::kZero || b.kind == Ext80Class::kZero) return Ext80Zero(negative);
  // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128): exact.
  UInt128 product = MultiplyWide(a.significand, b.significand);
  int exponent = a.exponent + b.exponent + 1;
  if ((product.high & kExt80IntegerBit) == 0) {
    product = ShiftLeft(product, 1);
    --exponent;
  }
  return RoundAndEncode(negative, exponent, product, flags);
}

Ext80Bits Divide(Ext80Bits aBits, Ext80Bits bBits, ArithmeticFlags& flags) {
  const Operand a = Unpack(aBits);
  const Operand b = Unpack(bBits);
  if (IsNaNOrUnsupported(a) || IsNaNOrUnsupported(b))
    return PropagateNaN(aBits, a, bBits, b, flags);
  const bool negative = a.negative != b.negative;
  // A zero divisor is judged before denormal operands are noted.
  if (b.kind == Ext80Class::kZero) {
    if (a.kind == Ext80Class::kZero) return InvalidOperation(flags);
    if (IsNumber(a.kind)) flags |= kFlagZeroDivide;
    return Ext80Infinity(negative);
  }
  NoteDenormalOperands(a, b, flags);
  if (a.kind == Ext80Class::kInfinity) {
    if (b.kind == Ext80Class::kInfinity) return InvalidOperation(flags);
    return Ext80Infinity(negative);
  }
  if (a.kind == Ext80Class::kZero || b.kind == Ext80Class::kInfinity) return Ext80Zero(negative);
  const int exponent = a.exponent - b.exponent - (a.significand < b.significand ? 1 : 0);
  return RoundAndEncode(negative, exponent, DivideSignificands(a.significand, b.significand),
                        flags);
}

namespace {

// Zero, then the numbers, then infinity.
int RankOfMagnitude(Ext80Class kind) {
  return kind == Ext80Class::kZero ? 0 : IsNumber(kind) ? 1 : 2;
}

// Neither operand a NaN nor unsupported.
int CompareMagnitudes(const Operand& a, const Operand& b) {
  const int aRank = RankOfMagnitude(a.kind);
  const int bRank = RankOfMagnitude(b.kind);
  if (aRank != bRank) return aRank < bRank ? -1 : 1;
  if (!IsNumber(a.kind)) return 0;
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  if (a.significand != b.significand) return a.significand < b.significand ? -1 : 1;
  return 0;
}

Ordering CompareOrdered(const Operand& a, const Operand& b) {
  const bool aBelowZero = a.negative && a.kind != Ext80Class::kZero;
  const bool bBelowZero = b.negative && b.kind != Ext80Class::kZero;
  if (aBelowZero != bBelowZero) return aBelowZero ? Ordering::kLess : Ordering::kGreater;
  int magnitudes = CompareMagnitudes(a, b);
  if (aBelowZero) magnitudes = -magnitudes;
  return magnitudes < 0 ? Ordering::kLess : magnitudes > 0 ? Ordering::kGreater : Ordering::kEqual;
}

Ordering Compare(Ext80Bits aBits, Ext80Bits bBits, bool quietNaNIsInvalid, ArithmeticFlags& flags) {
  const Operand a = Unpack(aBits);
  const Operand b = Unpack(bBits);
  if (IsNaNOrUnsupported(a) || IsNaNOrUnsupported(b)) {
    const bool invalid = quietNaNIsInvalid || a.kind == Ext80Class::kUnsupported ||
                         b.kind == Ext80Class::kUnsupported || IsSignalingNaN(aBits) ||
                         IsSignalingNaN(bBits);
    if (invalid) flags |= kFlagInvalid;
    return Ordering::kUnordered;
  }
  NoteDenormalOperands(a, b, flags);
  return CompareOrdered(a, b);
}

}  // namespace

Ordering CompareQuiet(Ext80Bits a, Ext80Bits b, ArithmeticFlags& flags) {
  return Compare(a, b, false, flags);
}

Ordering CompareSignaling(Ext80Bits a, Ext80Bits b, ArithmeticFlags& flags) {
  return Compare(a, b, true, flags);
}

Ext80Bits FromInt16(std::int16_t value) {
  return FromInt64(value);
}

Ext80Bits FromInt32(std::int32_t value) {
  return FromInt64(value);
}

Ext80Bits FromInt64(std::int64_t value) {
  const std::uint64_t bits = static_cast<std::uint64_t>(value);
  return Ext80BitsOfInteger(value < 0, value < 0 ? 0 - bits : bits);
}

Ext80Bits FromUint32(std::uint32_t value) {
  return Ext80BitsOfInteger(false, value);
}

Ext80Bits FromUint64(std::uint64_t value) {
  return Ext80BitsOfInteger(false, value);
}

Ext80Bits FromFloatBits(std::uint32_t bits, ArithmeticFlags& flags) {
  return FromIeeeBits(bits, {23, 8, 127}, flags);
}

Ext80Bits FromDoubleBits(std::uint64_t bits, ArithmeticFlags& flags) {
  return FromIeeeBits(bits, {52, 11, 1023}, flags);
}

std::int64_t ToInt64(Ext80Bits bits, ArithmeticFlags& flags) {
  const Operand x = Unpack(bits);
  if (x.kind == Ext80Class::kZero) return 0;
  if (!IsNumber(x.kind)) {
    flags |= kFlagInvalid;
    return kIntegerIndefinite;
  }
  // The significand's bits above the binary point; more than 64 cannot fit.
  const int integerBits = x.exponent + 1;
  if (integerBits > 64) {
    flags |= kFlagInvalid;
    return kIntegerIndefinite;
  }
  const UInt128 fixedPoint = ShiftRightJamming({x.significand, 0}, 64 - integerBits);
  std::uint64_t magnitude = fixedPoint.high;
  if (RoundsUp(magnitude, fixedPoint.low))
    ++magnitude;  // cannot wrap: the low word is 0 at 64 bits
  const std::uint64_t largest = x.negative ? kExt80IntegerBit : kExt80IntegerBit - 1;
  if (magnitude > largest) {
    flags |= kFlagInvalid;
    return kIntegerIndefinite;
  }
  if (fixedPoint.low != 0) flags |= kFlagInexact;
  return static_cast<std::int64_t>(x.negative ? 0 - magnitude : magnitude);
}

}  // namespace console::soft
