// Number reading as it is defined, worked out afresh in MPFR: every step one
// Ext80 operation, rounded to 64 bits with the format's subnormals and its
// overflow to infinity, for digit strings of any length.
#pragma once

#include <string_view>

#include <console/ext80.h>

namespace model {

struct DefinedNumber {
  bool ok;               // false when the digits or the scaled value overflow
  console::Ext80 value;  // 0 when not ok
};

// The digits gathered as value := value × 10 + digit, each product and sum
// rounded, then scaled by 10^scale: factors 10^4096 while more than 4096 is
// left, then one power 10^m, the correctly rounded 10^m for m < 32 and
// otherwise the exact 10^(m mod 8) times the correctly rounded 10^8, 10^16,
// …, 10^4096 its bits call for, multiplied in from the smallest, each
// product rounded; a product or quotient for a positive or negative scale.
// The sign goes on last.
DefinedNumber NumberByDefinition(bool negative, std::string_view digits, long scale);

}  // namespace model
