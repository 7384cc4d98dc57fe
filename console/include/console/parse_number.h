// Text to number: a pure conversion.
#pragma once

#include <cstddef>
#include <string_view>

#include <console/ext80.h>

namespace console {

// Outcome of converting a text to a number.
struct ParsedNumber {
  Ext80 value;
  std::size_t charactersLeft;  // after the last character used
  bool ok;
};

// Sign, digits with an optional point, an optional E or e exponent (decimal,
// or hexadecimal after $) strictly between -4999 and 4999; any other byte
// ends the number. A text of any length: digits whose value overflows as
// they are gathered are refused, as a value that overflows is. Pure: the
// working arithmetic's fault flags are as they were when it returns.
ParsedNumber ParseNumber(std::string_view text);

}  // namespace console
