// The working arithmetic's start-up settings and the check of its faults.
#pragma once

#include <console/failure.h>

namespace console {

// Start-up arithmetic settings: round to nearest even, 64-bit precision, the
// three fault conditions cleared.
void StartArithmetic();

// Ends the run if an invalid operation, division by zero or overflow has been
// raised by the working arithmetic since start-up.
void CheckArithmetic(Place place = PlaceOfLine(__builtin_LINE()));

}  // namespace console
