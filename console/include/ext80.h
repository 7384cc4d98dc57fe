// The working format of every real computation: the x87 80-bit
// double-extended format.
#pragma once

#include <limits>

namespace console {

using Ext80 = long double;
static_assert(std::numeric_limits<Ext80>::digits == 64 &&
                  std::numeric_limits<Ext80>::max_exponent == 16384,
              "long double must be the x87 80-bit extended format");

}  // namespace console
