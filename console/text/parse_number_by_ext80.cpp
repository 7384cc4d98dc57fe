// The plain Ext80 sequence of number reading, kept for the tests that hold
// ParseNumber's integer paths to it; built into the tests' library only.
#include "text/parse_number_by_ext80.h"

#include <cstdint>

#include "text/number_syntax.h"

namespace console {
namespace {

using number_syntax::IsDigit;
using number_syntax::Scanner;

// value := value × 10 + digit, in 64-bit integers while the value stays
// below 2^64, where Ext80 is exact too and gives the very same numbers, then
// in Ext80 itself.
class Ext80Digits {
 public:
  int AddDigits(Scanner& scanner) {
    int count = 0;
    for (; IsDigit(scanner.Peek()); scanner.Skip(), ++count) Add(scanner.Peek() - '0');
    return count;
  }

  Ext80 Value() const { return exact_ ? static_cast<Ext80>(integer_) : value_; }

 private:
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
    value_ = value_ + digit;
  }

  static constexpr std::uint64_t kExactLimit = (~std::uint64_t{0} - 9) / 10;
  bool exact_ = true;
  std::uint64_t integer_ = 0;
  Ext80 value_ = 0;
};

}  // namespace

ParsedNumber ParseNumberByExt80(std::string_view text) {
  Ext80Digits digits;
  const number_syntax::Scanned scanned = number_syntax::Scan(text, digits);
  ParsedNumber result{Ext80{}, scanned.length, false};
  if (scanned.ok) number_syntax::ScaleInExt80(digits.Value(), scanned, result);
  return result;
}

}  // namespace console
