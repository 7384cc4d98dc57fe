// The working arithmetic's start-up settings and the check of its faults.
#pragma once

#include <cstdint>

#include <console/failure.h>

#include "ext80/arithmetic.h"

namespace console {

// Start-up arithmetic settings: round to nearest even, 64-bit precision, the
// three fault conditions cleared.
void StartArithmetic();

// The run-time error of the given faults, 0 for none: invalid operation (207)
// before division by zero (200) before overflow (205), the x87's own order.
std::uint16_t ErrorOfFaults(ArithmeticFlags faults);

// The run-time error of the faults raised since start-up, 0 for none.
inline std::uint16_t PendingArithmeticError() {
  return ErrorOfFaults(arithmetic::RaisedFaults());
}

// The rare end of CheckArithmetic, kept out of its callers' way.
[[noreturn]] void FailByArithmetic(ArithmeticFlags faults, Place place);

// Ends the run at `place` if an invalid operation, division by zero or
// overflow has been raised by the working arithmetic since start-up. Every
// public statement calls it first (one read of the flags), so a fault raised
// by an operator, which cannot know its place, surfaces at the next statement.
inline void CheckArithmetic(Place place = PlaceOfLine(__builtin_LINE())) {
  const ArithmeticFlags faults = arithmetic::RaisedFaults();
  if (faults != 0) [[unlikely]]
    FailByArithmetic(faults, place);
}

// A function's own conditions, computed apart from the working flags: a
// fault among them ends the run at the function's `place` at once, the
// others (inexact, underflow, denormal operand) join the working flags.
inline void RaiseConditions(ArithmeticFlags conditions, Place place) {
  if ((conditions & kFlagFaults) != 0) [[unlikely]]
    FailByArithmetic(conditions & kFlagFaults, place);
  arithmetic::RaiseFlags(conditions);
}

}  // namespace console
