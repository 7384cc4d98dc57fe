// Private: powers of ten in Ext80, shared by the decimal conversions.
#pragma once

#include "real48.h"

namespace console {

// value × 10^exponent (or value / 10^-exponent), the power built from exact
// factors 10^0..10^7 and the correctly rounded 10^8, 10^16, …, 10^4096; a
// magnitude above 4096 is first brought down by a factor 10^4096.
Ext80 ScaleByPowerOfTen(Ext80 value, int exponent);

// E with 10^E <= magnitude < 10^(E+1), decided exactly; magnitude finite, > 0.
int DecimalExponent(Ext80 magnitude);

}  // namespace console
