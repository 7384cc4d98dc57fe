// Number reading: the syntax, then the Ext80 sequence value := value × 10 +
// digit and the scaling by a power of ten, reproduced by integer paths
// wherever they give the very same bits, and run in Ext80 elsewhere.
#include <cstdint>

#include <console/parse_number.h>

#include "ext80/arithmetic.h"
#include "ext80/encoding.h"
#include "ext80/uint128.h"
#include "text/decimal.h"
#include "text/number_syntax.h"

namespace console {
namespace {

using number_syntax::IsDigit;
using number_syntax::Scanned;
using number_syntax::Scanner;

// value × 10 rounded to 64 bits, ties to even, as the x87 rounds the
// product: a significand times ten has 67 or 68 bits. Its branches are
// better than arithmetic without them here: each step of the chain of
// products waits on the one before, and a branch the processor guesses
// lets the next step start before this one's rounding is known.
decimal::Binary TimesTen(decimal::Binary value) {
  const UInt128 product = MultiplyWide(value.significand, 10);  // high word 5..9
  const int dropped = product.high >= 8 ? 4 : 3;
  const std::uint64_t kept = product.high << (64 - dropped) | product.low >> dropped;
  const bool up = decimal::binary_detail::RoundsUpToEven(kept, product.low, dropped);
  return decimal::binary_detail::RoundedUp(kept, value.scale + dropped, up);
}

// value + digit rounded to 64 bits, ties to even, the exact sum taken whole:
// for a sum that reaches 2^64 it has 65 to 69 bits.
decimal::Binary AddDigitAtLength(decimal::Binary value, int digit) {
  const UInt128 sum = Add(ShiftLeft(UInt128{0, value.significand}, value.scale),
                          UInt128{0, static_cast<std::uint64_t>(digit)});
  const int dropped = BitLength(sum) - 64;  // 1 to 5
  const std::uint64_t kept = ShiftRight(sum, dropped).low;
  const bool up = decimal::binary_detail::RoundsUpToEven(kept, sum.low, dropped);
  return decimal::binary_detail::RoundedUp(kept, dropped, up);
}

// value + digit for a value below 2^68 that its first product by ten made:
// at least ten times 2^64 / 10 less a unit, so within six of 2^64 or above,
// and its scale s is 0 to 4. The digit's units of 2^s join the significand
// and the rest decides the rounding, unless the sum reaches the next binade;
// at scale 0 the sum is whole and nothing is dropped.
decimal::Binary AddDigit(decimal::Binary value, int digit) {
  const int s = value.scale;
  const auto d = static_cast<std::uint64_t>(digit);
  const std::uint64_t kept = value.significand + (d >> s);
  if (kept < value.significand) return AddDigitAtLength(value, digit);
  if (s == 0) return decimal::Binary{kept, 0};
  const bool up = decimal::binary_detail::RoundsUpToEven(kept, d, s);
  return decimal::binary_detail::RoundedUp(kept, s, up);
}

// The digits' value as value := value × 10 + digit in Ext80 makes it, by
// integers: exact in 64 bits while it fits there, where Ext80 is exact too;
// then each product and sum rounded as the x87 rounds it, on a significand
// and its scale. From 2^68 on the product's last place is 2^5 or more, so a
// digit, below half of it, leaves the rounded sum as it was: only the
// products are left. A product whose rounded value passes the largest Ext80
// is the x87's overflow to infinity, and infinity × 10 + digit stays
// infinite: the digits after it are only counted.
class Digits {
 public:
  std::size_t AddDigits(Scanner& scanner) {
    std::size_t count = 0;
    if (exact_) {
      count = AddExactly(scanner);
      if (!IsDigit(scanner.Peek())) return count;
      exact_ = false;
      value_ = decimal::BinaryOfInteger(integer_);  // above 10^18: not zero
    }
    return count + scanner.TakeDigits([this](unsigned digit) {
      if (overflowed_) return true;
      value_ = TimesTen(value_);
      overflowed_ = value_.scale > kLargestFiniteScale;
      if (value_.scale < kScaleFrom2To68) value_ = AddDigit(value_, static_cast<int>(digit));
      return true;
    });
  }

  // Whether every digit so far went into the 64-bit integer.
  bool Exact() const { return exact_; }
  // Whether the value reached infinity on its way.
  bool Overflowed() const { return overflowed_; }
  std::uint64_t Integer() const { return integer_; }
  decimal::Binary Rounded() const { return value_; }  // when neither

 private:
  // Eight digits at a time while integer × 10^8 + chunk stays below 10^19 <
  // 2^64, and so does every step of the digit-by-digit sum it stands for;
  // then one by one while the next step fits.
  std::size_t AddExactly(Scanner& scanner) {
    constexpr std::uint64_t kChunkable = 100000000000;  // 10^11
    constexpr std::uint64_t kTenToThe8 = 100000000;
    constexpr std::uint64_t kExactLimit = (~std::uint64_t{0} - 9) / 10;
    std::size_t count = 0;
    std::uint32_t chunk = 0;
    while (integer_ < kChunkable && scanner.TakeEightDigits(chunk)) {
      integer_ = integer_ * kTenToThe8 + chunk;
      count += 8;
    }
    return count + scanner.TakeDigits([this](unsigned digit) {
      if (integer_ > kExactLimit) return false;
      integer_ = integer_ * 10 + digit;
      return true;
    });
  }

  // A significand's scale from which the value is 2^68 or more.
  static constexpr int kScaleFrom2To68 = 68 - 63;
  // The scale of the largest Ext80's binade: 2^16383 <= value < 2^16384.
  static constexpr int kLargestFiniteScale = kExt80SpecialExponent - 1 - kExt80ExponentBias - 63;
  bool exact_ = true;
  bool overflowed_ = false;
  std::uint64_t integer_ = 0;
  decimal::Binary value_{};
};

// The value × 10^scale of the Ext80 sequence, by the integer paths of the
// decimal conversions: the same roundings as 64-bit products and quotients,
// wherever the result (and so every step, each moving the same way) is a
// normal number; elsewhere (overflow, the subnormals) nothing, and the
// Ext80 sequence runs.
//
// Up to 19 digits and a scale of at most 27 the sequence is also the one
// correct rounding of the exact decimal: the integer N of the digits is
// below 10^19 < 2^64, so the accumulation and N's conversion are exact
// (64-bit significand); 10^k = 5^k × 2^k is exact for k <= 27, since
// 5^27 < 2^63; so the one rounding of the sequence is N × 10^k or N / 10^k
// itself, correctly rounded like every Ext80 operation, and 1 <= N < 10^19
// keeps it within [10^-27, 10^46], far from overflow and underflow. From a
// scale of 28 the power is itself rounded, and from 32 a product of rounded
// factors: there the integer paths reproduce each of those roundings.
bool ScaledByIntegers(decimal::Binary value, int scale, bool negative, Ext80Bits& bits) {
  const decimal::Binary scaled = decimal::ScaleByPowerOfTen(value, scale);
  if (!decimal::IsNormalRange(scaled)) return false;
  bits = WithSign(decimal::BitsOfBinary(scaled), negative);
  return true;
}

}  // namespace

namespace number_syntax {

// Of the faults only overflow can arise here (the powers of ten are finite,
// and so are the digits unless they overflowed already), and it shows as an
// infinite value: the flag it raised is dropped again, so the program's own
// arithmetic is judged on its own. The flags were read before the digits'
// arithmetic and are put back after the scaling, in that order.
void ScaleInExt80(Ext80 value, ArithmeticFlags faultsBefore, const Scanned& scanned,
                  ParsedNumber& result) {
  value = ScaleByPowerOfTen(value, scanned.scale);
  if (!IsFinite(value.Bits())) {
    arithmetic::SetFaultsAfter(faultsBefore, value);
    result = ParsedNumber{Ext80{}, scanned.length, false};
    return;
  }
  result.value = scanned.negative ? -value : value;
  result.charactersLeft = scanned.charactersLeft;
  result.ok = true;
}

}  // namespace number_syntax

// One result, built in place: a copy of an Ext80 would pass through the x87.
ParsedNumber ParseNumber(std::string_view text) {
  Digits digits;
  const Scanned scanned = number_syntax::Scan(text, digits);
  ParsedNumber result{Ext80{}, scanned.charactersLeft, scanned.ok};
  if (!scanned.ok) return result;
  if (digits.Overflowed()) {  // as the infinite value's scaling fails
    result = ParsedNumber{Ext80{}, scanned.length, false};
    return result;
  }
  if (digits.Exact() && digits.Integer() == 0) {  // 0 × 10^k is 0 at any scale
    arithmetic::AssignBits(result.value, Ext80Zero(scanned.negative));
    return result;
  }
  const decimal::Binary value =
      digits.Exact() ? decimal::BinaryOfInteger(digits.Integer()) : digits.Rounded();
  Ext80Bits bits;
  if (ScaledByIntegers(value, scanned.scale, scanned.negative, bits)) {
    arithmetic::AssignBits(result.value, bits);
    return result;
  }
  Ext80 start = Ext80::FromBits(decimal::BitsOfBinary(value));
  const ArithmeticFlags faultsBefore = arithmetic::RaisedFaultsBefore(start);
  number_syntax::ScaleInExt80(start, faultsBefore, scanned, result);
  return result;
}

}  // namespace console
