// The plain Ext80 sequence of number reading, kept for the tests that hold
// ParseNumber's integer paths to it; built into the tests' library only.
#include "text/parse_number_by_ext80.h"

#include <cstdint>

#include "ext80/arithmetic.h"
#include "text/number_syntax.h"

namespace console {
namespace {

using number_syntax::Scanner;

// value := value × 10 + digit, in 64-bit integers while the value stays
// below 2^64, where Ext80 is exact too and gives the very same numbers, then
// in Ext80 itself, where a value past the largest becomes infinite and stays
// so. The fault flags are read as the Ext80 arithmetic starts, from the
// exact conversion of the integer, which raises none.
class Ext80Digits {
 public:
  std::size_t AddDigits(Scanner& scanner) {
    return scanner.TakeDigits([this](unsigned digit) {
      Add(static_cast<int>(digit));
      return true;
    });
  }

  // The value, and the fault flags as they were before any arithmetic on it.
  Ext80 Value(ArithmeticFlags& faultsBefore) {
    if (exact_) StartExt80();
    faultsBefore = faultsBefore_;
    return value_;
  }

 private:
  void Add(int digit) {
    if (exact_) {
      if (integer_ <= kExactLimit) {
        integer_ = integer_ * 10 + static_cast<std::uint64_t>(digit);
        return;
      }
      StartExt80();
    }
    value_ = value_ * 10;
    value_ = value_ + digit;
  }

  void StartExt80() {
    exact_ = false;
    value_ = static_cast<Ext80>(integer_);
    faultsBefore_ = arithmetic::RaisedFaultsBefore(value_);
  }

  static constexpr std::uint64_t kExactLimit = (~std::uint64_t{0} - 9) / 10;
  bool exact_ = true;
  std::uint64_t integer_ = 0;
  Ext80 value_ = 0;
  ArithmeticFlags faultsBefore_ = 0;
};

}  // namespace

ParsedNumber ParseNumberByExt80(std::string_view text) {
  Ext80Digits digits;
  const number_syntax::Scanned scanned = number_syntax::Scan(text, digits);
  ParsedNumber result{Ext80{}, scanned.length, false};
  ArithmeticFlags faultsBefore = 0;
  Ext80 value = digits.Value(faultsBefore);
  if (!scanned.ok) {  // the digits may have overflowed before the syntax failed
    arithmetic::SetFaultsAfter(faultsBefore, value);
    return result;
  }
  number_syntax::ScaleInExt80(value, faultsBefore, scanned, result);
  return result;
}

}  // namespace console
