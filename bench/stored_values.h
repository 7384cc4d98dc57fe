// Stored reals to convert, the same in every benchmark: the programs' range
// (about ±10) and a wide one.
#pragma once

#include <vector>

#include <console/ext80.h>

namespace bench {

const std::vector<console::Ext80>& ProgramRange();
const std::vector<console::Ext80>& WideRange();

}  // namespace bench
