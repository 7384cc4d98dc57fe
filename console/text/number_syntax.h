// Private: the syntax of a number's text, shared by ParseNumber and the plain
// Ext80 sequence kept for the tests: a scanner, the sign, the point and the
// exponent. The digits go to an accumulator of the caller's.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <console/parse_number.h>

#include "ext80/encoding.h"

namespace console {
namespace number_syntax {

inline constexpr int kExponentLimit = 4999;  // exclusive, both ways

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A cursor over the text being parsed.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : next_(text.data()), end_(text.data() + text.size()) {}
  bool AtEnd() const { return next_ == end_; }
  char Peek() const { return AtEnd() ? '\0' : *next_; }
  void Skip() { ++next_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - next_); }

  // Gives each digit at the cursor, as its value, to `step` until one is
  // not a digit or the step refuses it; returns how many were taken. One
  // tight loop over the characters, without a test of the end per Peek.
  template <typename Step>
  std::size_t TakeDigits(Step step) {
    const char* next = next_;
    for (; next != end_; ++next) {
      const unsigned digit = static_cast<unsigned char>(*next) - unsigned{'0'};
      if (digit > 9 || !step(digit)) break;
    }
    const auto count = static_cast<std::size_t>(next - next_);
    next_ = next;
    return count;
  }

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

inline int DigitValue(char c, int base) {
  if (IsDigit(c)) return c - '0';
  if (base != 16) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads digits of the given base; the magnitude saturates at the exponent
// limit so a long exponent cannot overflow on its way in.
inline bool ReadExponentDigits(Scanner& scanner, int base, int& magnitude) {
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

// Fraction digits are counted up to this many, so that the scale stays an
// int for a text of any length. Past it the result is zero in any case: the
// digits' value stays below 10^4933 (more overflows and is refused), the
// exponent below 4999, so the scale is below -10^6 and the scaling divides
// by 10^4096 more than 250 times, where three take any value below the
// smallest subnormal and a zero stays zero.
inline constexpr std::size_t kCountedFractionDigits = std::size_t{1} << 20;

// A number's text apart from its digits' value.
struct Scanned {
  bool ok;
  bool negative;
  int scale;                   // the exponent less the count of fraction digits
  std::size_t charactersLeft;  // after the exponent, or the whole text when not ok
  std::size_t length;          // of the whole text
};

// The sign, the digits around the point (given to `digits`, whose AddDigits
// takes them from the scanner and says how many it took) and the exponent.
template <typename Digits>
Scanned Scan(std::string_view text, Digits& digits) {
  Scanned scanned{false, false, 0, text.size(), text.size()};
  if (text.empty()) return scanned;
  Scanner scanner(text);
  if (scanner.Peek() == '+' || scanner.Peek() == '-' || scanner.Peek() == ' ') {
    scanned.negative = scanner.Peek() == '-';
    scanner.Skip();
  }
  bool consumed = digits.AddDigits(scanner) > 0;
  std::size_t fractionDigits = 0;
  if (scanner.Peek() == '.') {
    scanner.Skip();
    consumed = true;
    fractionDigits = digits.AddDigits(scanner);
  }
  if (!consumed) return scanned;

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
    if (!ReadExponentDigits(scanner, base, exponent)) return scanned;
    if (exponent >= kExponentLimit) return scanned;
    if (exponentNegative) exponent = -exponent;
  }
  scanned.ok = true;
  scanned.scale = exponent - static_cast<int>(std::min(fractionDigits, kCountedFractionDigits));
  scanned.charactersLeft = scanner.Left();
  return scanned;
}

// The digits' value scaled by 10^scale in Ext80, the power built from exact
// factors and multiplied in, into `result`; a result that overflows (an
// infinite value of the digits included) fails, and the fault flags are put
// back to `faultsBefore`, read before any arithmetic that made `value`.
// Filled in place: a returned copy would keep the caller from building its
// own result where it returns it.
void ScaleInExt80(Ext80 value, ArithmeticFlags faultsBefore, const Scanned& scanned,
                  ParsedNumber& result);

}  // namespace number_syntax
}  // namespace console
