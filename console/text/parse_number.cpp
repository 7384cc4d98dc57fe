#include "parse_number.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ext80/arithmetic.h"
#include "text/decimal.h"
#include "ext80_bits.h"
#include "text/parse_number_by_ext80.h"

namespace console {
namespace {

constexpr int kExponentLimit = 4999;  // exclusive, both ways

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A cursor over the text being parsed.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : next_(text.data()), end_(text.data() + text.size()) {}
  bool AtEnd() const { return next_ == end_; }
  char Peek() const { return AtEnd() ? '\0' : *next_; }
  void Skip() { ++next_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - next_); }

  // The next eight characters' number if all of them are digits, taken.
  bool TakeEightDigits(std::uint32_t& value) {
    // The first character in the lowest byte: little-endian loads only.
    if (std::endian::native != std::endian::little || Left() < kChunk) return false;
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, next_, kChunk);
    // Each byte 0x30..0x39: high nibble 3, and low nibble + 6 without a carry.
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0;
    constexpr std::uint64_t kLow = 0x0F0F0F0F0F0F0F0F;
    if ((chunk & kHigh) != 0x3030303030303030 ||
        (((chunk & kLow) + 0x0606060606060606) & kHigh) != 0) {
      return false;
    }
    // Digit values, the first in the lowest byte; then pairs, fours, eight,
    // each lane's product staying below the lane's width.
    std::uint64_t x = chunk & kLow;
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FF;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFF;
    x = (x * 10000 + (x >> 32)) & 0xFFFFFFFF;
    value = static_cast<std::uint32_t>(x);
    next_ += kChunk;
    return true;
  }

 private:
  static constexpr std::size_t kChunk = 8;
  const char* next_;
  const char* end_;
};

int DigitValue(char c, int base) {
  if (base == 16) return HexDigitValue(c);
  return IsDigit(c) ? c - '0' : -1;
}

// value := value × 10 + digit, in 64-bit integers while the value stays
// below 2^64, where Ext80 is exact too and gives the very same numbers, then
// in Ext80 itself. The fast form takes eight digits at a time while that
// stays exact, and drops additions that cannot change the value.
enum class Accumulation { kPlain, kFast };

template <Accumulation kind>
class DigitAccumulator {
 public:
  void Add(int digit) {
    if (exact_) {
      if (integer_ <= kExactLimit) {
        integer_ = integer_ * 10 + static_cast<std::uint64_t>(digit);
        return;
      }
      exact_ = false;
      value_ = static_cast<Ext80>(integer_);
    }
    value_ = value_ * 10;
    // From 2^68 on the product's last place is 2^5 or more, so a digit, below
    // half of it, leaves the rounded sum as it was.
    if (kind == Accumulation::kPlain || value_ < kDigitsStopMattering) value_ = value_ + digit;
  }

  // Digits from the scanner; returns how many.
  int AddDigits(Scanner& scanner) {
    int count = 0;
    if constexpr (kind == Accumulation::kFast) {
      // integer × 10^8 + chunk stays below 10^19 < 2^64, and so does every
      // step of the digit-by-digit sum it stands for.
      constexpr std::uint64_t kChunkable = 100000000000;  // 10^11
      constexpr std::uint64_t kTenToThe8 = 100000000;
      std::uint32_t chunk = 0;
      while (exact_ && integer_ < kChunkable && scanner.TakeEightDigits(chunk)) {
        integer_ = integer_ * kTenToThe8 + chunk;
        count += 8;
      }
    }
    for (; IsDigit(scanner.Peek()); scanner.Skip(), ++count) {
      if (kind == Accumulation::kFast && !exact_ && !(value_ < kDigitsStopMattering)) break;
      Add(scanner.Peek() - '0');
    }
    // From 2^68 on only the products by ten are left, each rounded.
    for (; IsDigit(scanner.Peek()); scanner.Skip(), ++count) value_ = value_ * 10;
    return count;
  }

  Ext80 Value() const { return exact_ ? static_cast<Ext80>(integer_) : value_; }
  // Whether every digit so far went into the integer, which is then the
  // value itself.
  bool Exact() const { return exact_; }
  std::uint64_t Integer() const { return integer_; }

 private:
  static constexpr std::uint64_t kExactLimit = (~std::uint64_t{0} - 9) / 10;
  static constexpr Ext80 kDigitsStopMattering =
      Ext80::FromBits({kExt80IntegerBit, kExt80ExponentBias + 68});  // 2^68
  bool exact_ = true;
  std::uint64_t integer_ = 0;
  Ext80 value_ = 0;
};

// Reads digits of the given base; the magnitude saturates at the exponent
// limit so a long exponent cannot overflow on its way in.
bool ReadExponentDigits(Scanner& scanner, int base, int& magnitude) {
  bool any = false;
  for (;;) {
    const int digit = DigitValue(scanner.Peek(), base);
    if (digit < 0) return any;
    any = true;
    magnitude = magnitude * base + digit;
    if (magnitude > kExponentLimit) magnitude = kExponentLimit;
    scanner.Skip();
  }
}

// The Ext80 sequence below for a value whose digits all went into the 64-bit
// integer, by the integer paths of the decimal conversions: the same
// roundings as 64-bit products and quotients, wherever the result (and so
// every step, each moving the same way) is a normal number; elsewhere
// (overflow, the subnormals) nothing, and the Ext80 sequence runs.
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
bool ScaledByIntegers(std::uint64_t integer, int scale, bool negative, Ext80Bits& bits) {
  if (integer == 0) {  // 0 × 10^k is 0 at any scale
    bits = MakeExt80Bits(negative, 0, 0);
    return true;
  }
  const decimal::Binary exact = decimal::BinaryOfInteger(integer);
  // A whole number needs no scaling (a product by 10^0 would not round).
  const decimal::Binary scaled = scale == 0 ? exact : decimal::ScaleByPowerOfTen(exact, scale);
  if (!decimal::IsNormalRange(scaled)) return false;
  bits = decimal::BitsOfBinary(scaled);
  if (negative) bits.signAndExponent |= kExt80SignBit;
  return true;
}

enum class Scaling { kIntegersWherePossible, kExt80Only };

// One result, built in place: a copy of an Ext80 would pass through the x87.
template <Scaling scaling>
ParsedNumber Parse(std::string_view text) {
  ParsedNumber result{Ext80{}, text.size(), false};
  if (text.empty()) return result;
  Scanner scanner(text);
  bool negative = false;
  if (scanner.Peek() == '+' || scanner.Peek() == '-' || scanner.Peek() == ' ') {
    negative = scanner.Peek() == '-';
    scanner.Skip();
  }
  DigitAccumulator<scaling == Scaling::kIntegersWherePossible ? Accumulation::kFast
                                                              : Accumulation::kPlain>
      digits;
  bool consumed = digits.AddDigits(scanner) > 0;
  int fractionDigits = 0;
  if (scanner.Peek() == '.') {
    scanner.Skip();
    consumed = true;
    fractionDigits = digits.AddDigits(scanner);
  }
  if (!consumed) return result;

  int exponent = 0;
  if (scanner.Peek() == 'E' || scanner.Peek() == 'e') {
    scanner.Skip();
    bool exponentNegative = false;
    if (scanner.Peek() == '+' || scanner.Peek() == '-') {
      exponentNegative = scanner.Peek() == '-';
      scanner.Skip();
    }
    int base = 10;
    if (scanner.Peek() == '$') {
      base = 16;
      scanner.Skip();
    }
    if (!ReadExponentDigits(scanner, base, exponent)) return result;
    if (exponent >= kExponentLimit) return result;
    if (exponentNegative) exponent = -exponent;
  }

  const int scale = exponent - fractionDigits;
  Ext80Bits bits;
  if (scaling == Scaling::kIntegersWherePossible && digits.Exact() &&
      ScaledByIntegers(digits.Integer(), scale, negative, bits)) {
    result.value.AssignBits(bits);
    result.charactersLeft = scanner.Left();
    result.ok = true;
    return result;
  }

  // Of the faults only overflow can arise here (the digits and the powers of
  // ten are finite), and it shows as an infinite value: the flag it raised is
  // dropped again, so the program's own arithmetic is judged on its own. The
  // flags are read before the scaling and put back after it, in that order.
  Ext80 value = digits.Value();
  const ArithmeticFlags faultsBefore = arithmetic::RaisedFaultsBefore(value);
  value = ScaleByPowerOfTen(value, scale);
  if (!IsFinite(value.Bits())) {
    arithmetic::SetFaultsAfter(faultsBefore, value);
    return result;
  }
  result.value = negative ? -value : value;
  result.charactersLeft = scanner.Left();
  result.ok = true;
  return result;
}

}  // namespace

ParsedNumber ParseNumber(std::string_view text) {
  return Parse<Scaling::kIntegersWherePossible>(text);
}

ParsedNumber ParseNumberByExt80(std::string_view text) {
  return Parse<Scaling::kExt80Only>(text);
}

}  // namespace console
