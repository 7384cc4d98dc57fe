// Private: the fixed-point text by the plain sequence of Ext80 roundings
// that FormatFixed reproduces in integers, kept for the tests that hold the
// two to the same texts.
#pragma once

#include <cstdint>

#include <console/format_fixed.h>

namespace console {

FixedText FormatFixedByExt80(Ext80 value, std::int16_t decimals);

}  // namespace console
