// The soft back end of Ext80: every operator is one soft operation, and the
// conditions it raises collect in one flags word, as in the x87's status word.
#include <console/ext80.h>

#if defined(CONSOLE_SOFT_EXT80)

#include <cstdint>
#include <limits>

#include "ext80/arithmetic.h"
#include "ext80/soft_ext80.h"

namespace console {
namespace {

ArithmeticFlags raisedFlags = 0;

// A double nearest to a finite, non-zero value: the significand rounded to
// the bits the double keeps at that magnitude, ties to even.
double NearestDouble(Ext80Bits bits) {
  const Ext80Parts parts = Unpack(bits);
  const std::uint64_t significand = parts.significand;
  const int exponent = parts.exponent;  // of the leading bit
  if (exponent > 1023)
    return parts.negative ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
  // Bits kept: 53, fewer below 2^-1022, none below 2^-1075.
  const int kept = exponent >= -1022 ? 53 : 53 - (-1022 - exponent);
  if (kept <= 0) {
    const bool aboveHalf = kept == 0 && significand > kExt80IntegerBit;
    const double tiny = aboveHalf ? 0x1p-1074 : 0.0;
    return parts.negative ? -tiny : tiny;
  }
  const int dropped = 64 - kept;
  std::uint64_t rounded = significand >> dropped;
  const std::uint64_t rest = significand & ((std::uint64_t{1} << dropped) - 1);
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  if (rest > half || (rest == half && (rounded & 1) != 0)) ++rounded;
  double value = static_cast<double>(rounded);  // exact: at most 2^53
  int scale = exponent - (kept - 1);
  for (; scale > 0; --scale) value *= 2;
  for (; scale < 0; ++scale) value /= 2;  // exact: the result is representable
  return parts.negative ? -value : value;
}

}  // namespace

Ext80 operator+(Ext80 a, Ext80 b) {
  return Ext80::FromBits(soft::Add(a.Bits(), b.Bits(), raisedFlags));
}
Ext80 operator-(Ext80 a, Ext80 b) {
  return Ext80::FromBits(soft::Subtract(a.Bits(), b.Bits(), raisedFlags));
}
Ext80 operator*(Ext80 a, Ext80 b) {
  return Ext80::FromBits(soft::Multiply(a.Bits(), b.Bits(), raisedFlags));
}
Ext80 operator/(Ext80 a, Ext80 b) {
  return Ext80::FromBits(soft::Divide(a.Bits(), b.Bits(), raisedFlags));
}
bool operator==(Ext80 a, Ext80 b) {
  return soft::CompareQuiet(a.Bits(), b.Bits(), raisedFlags) == soft::Ordering::kEqual;
}
bool operator<(Ext80 a, Ext80 b) {
  return soft::CompareSignaling(a.Bits(), b.Bits(), raisedFlags) == soft::Ordering::kLess;
}
bool operator<=(Ext80 a, Ext80 b) {
  const soft::Ordering order = soft::CompareSignaling(a.Bits(), b.Bits(), raisedFlags);
  return order == soft::Ordering::kLess || order == soft::Ordering::kEqual;
}
bool operator>(Ext80 a, Ext80 b) {
  return soft::CompareSignaling(a.Bits(), b.Bits(), raisedFlags) == soft::Ordering::kGreater;
}
bool operator>=(Ext80 a, Ext80 b) {
  const soft::Ordering order = soft::CompareSignaling(a.Bits(), b.Bits(), raisedFlags);
  return order == soft::Ordering::kGreater || order == soft::Ordering::kEqual;
}

Ext80::operator double() const {
  const Ext80Bits bits = Bits();
  switch (ClassOf(bits)) {
    case Ext80Class::kZero:
      return IsNegative(bits) ? -0.0 : 0.0;
    case Ext80Class::kInfinity:
      return IsNegative(bits) ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity();
    case Ext80Class::kNaN:
    case Ext80Class::kUnsupported:
      return __builtin_nan("");
    case Ext80Class::kSubnormal:
    case Ext80Class::kNormal:
      break;
  }
  return NearestDouble(bits);
}

namespace arithmetic {

void Start() {
  raisedFlags = 0;
}
ArithmeticFlags RaisedFaults() {
  return raisedFlags & kFlagFaults;
}
void RaiseFlags(ArithmeticFlags flags) {
  raisedFlags |= flags;
}
void SetFaults(ArithmeticFlags faults) {
  raisedFlags = static_cast<ArithmeticFlags>((raisedFlags & ~kFlagFaults) | faults);
}
std::int64_t RoundToInt64(Ext80 x) {
  return soft::ToInt64(x.Bits(), raisedFlags);
}

}  // namespace arithmetic
}  // namespace console

#endif
