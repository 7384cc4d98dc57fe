// The plain Ext80 sequence FormatFixed reproduces in integers: scale by a
// power of ten in Ext80, round to an integer, write the digits. Kept for the
// tests that hold the two to the same texts, and built for them alone.
#include "text/format_fixed_by_ext80.h"

#include "ext80/arithmetic.h"
#include "ext80/encoding.h"
#include "text/decimal.h"
#include "text/format_fixed_digits.h"

namespace console {
namespace {

using fixed_text::LeadingInteger;

// |value| × 10^(17 - E) rounded in Ext80, then to an integer, ties to even.
LeadingInteger LeadingIntegerByExt80(Ext80 magnitude, Ext80Bits bits) {
  const int exponent = DecimalExponent(bits);
  const std::int64_t scaled = arithmetic::RoundToInt64(
      ScaleByPowerOfTen(magnitude, fixed_text::kSignificantDigits - 1 - exponent));
  return fixed_text::WithCarry(fixed_text::ClampedToEighteenDigits(scaled), exponent);
}

}  // namespace

// No fault flag needs guarding here: encodings that are not numbers never
// reach the arithmetic, and scaling a finite value towards [10^17, 10^18]
// neither overflows nor divides by zero.
FixedText FormatFixedByExt80(Ext80 value, std::int16_t decimals) {
  FixedText text;
  const Ext80Bits bits = value.Bits();
  const bool negative = IsNegative(bits);
  if (!IsFinite(bits)) {
    fixed_text::NotFiniteForm(ClassOf(bits), negative, text);
    return text;
  }
  const bool zero = bits.significand == 0;
  const LeadingInteger leading =
      zero ? LeadingInteger{0, 0, 0} : LeadingIntegerByExt80(negative ? -value : value, bits);
  fixed_text::TextFromLeadingDigits(negative, leading, zero, decimals, text);
  return text;
}

}  // namespace console
