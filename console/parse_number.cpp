#include "parse_number.h"

#include <cstdint>
#include <limits>

#include "arithmetic.h"
#include "decimal.h"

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
  explicit Scanner(std::string_view text) : text_(text) {}
  bool AtEnd() const { return position_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }
  void Skip() { ++position_; }
  std::size_t Left() const { return text_.size() - position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

int DigitValue(char c, int base) {
  if (base == 16) return HexDigitValue(c);
  return IsDigit(c) ? c - '0' : -1;
}

// value := value × 10 + digit, in 64-bit integers while the value stays
// below 2^64, where Ext80 is exact too and gives the very same numbers, then
// in Ext80 itself.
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
    value_ = value_ * 10 + digit;
  }
  Ext80 Value() const { return exact_ ? static_cast<Ext80>(integer_) : value_; }

 private:
  static constexpr std::uint64_t kExactLimit = (~std::uint64_t{0} - 9) / 10;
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

}  // namespace

ParsedNumber ParseNumber(std::string_view text) {
  const ParsedNumber failed{Ext80{}, text.size(), false};
  if (text.empty()) return failed;
  Scanner scanner(text);
  bool negative = false;
  if (scanner.Peek() == '+' || scanner.Peek() == '-' || scanner.Peek() == ' ') {
    negative = scanner.Peek() == '-';
    scanner.Skip();
  }
  DigitAccumulator digits;
  bool consumed = false;
  for (; IsDigit(scanner.Peek()); scanner.Skip()) {
    digits.Add(scanner.Peek() - '0');
    consumed = true;
  }
  int fractionDigits = 0;
  if (scanner.Peek() == '.') {
    scanner.Skip();
    consumed = true;
    for (; IsDigit(scanner.Peek()); scanner.Skip()) {
      digits.Add(scanner.Peek() - '0');
      ++fractionDigits;
    }
  }
  if (!consumed) return failed;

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
    if (!ReadExponentDigits(scanner, base, exponent)) return failed;
    if (exponent >= kExponentLimit) return failed;
    if (exponentNegative) exponent = -exponent;
  }

  // Of the faults only overflow can arise here (the digits and the powers of
  // ten are finite), and it shows as an infinite value: the flag it raised is
  // dropped again, so the program's own arithmetic is judged on its own. The
  // flags are read before the scaling and put back after it, in that order.
  Ext80 value = digits.Value();
  const ArithmeticFlags faultsBefore = arithmetic::RaisedFaultsBefore(value);
  value = ScaleByPowerOfTen(value, exponent - fractionDigits);
  if (!IsFinite(value.Bits())) {
    arithmetic::SetFaultsAfter(faultsBefore, value);
    return failed;
  }
  if (negative) value = -value;
  return ParsedNumber{value, scanner.Left(), true};
}

}  // namespace console
