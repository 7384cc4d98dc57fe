// Typed input and number reading.
#pragma once

#include <cstddef>
#include <string_view>

#include "real48.h"

namespace console {

// Outcome of converting a token to a number.
struct ParsedNumber {
  Ext80 value;
  std::size_t charactersLeft;  // after the last character used
  bool ok;
};

}  // namespace console
