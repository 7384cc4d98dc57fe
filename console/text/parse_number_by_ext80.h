// Private: number reading by the plain sequence of Ext80 roundings that
// ParseNumber reproduces in integers where it can, kept for the tests that
// hold the two to the same results.
#pragma once

#include <string_view>

#include <console/parse_number.h>

namespace console {

ParsedNumber ParseNumberByExt80(std::string_view text);

}  // namespace console
