/*
 * Maps raised arithmetic fault flags to a single run-time error and ends the run with it.
 */
#include "ext80/working_arithmetic.h"

namespace console {

void StartArithmetic() {
  arithmetic::Start();
}

std::uint16_t ErrorOfFaults(ArithmeticFlags faults) {
  if (faults & kFlagInvalid) return kErrorInvalidOperation;
  if (faults & kFlagZeroDivide) return kErrorDivisionByZero;
  if (faults & kFlagOverflow) return kErrorOverflow;
  return 0;
}

void FailByArithmetic(ArithmeticFlags faults, Place place) {
  // With no fault bit set the code is 0, which FailRun reports as kErrorInvalidOperation.
  FailRun(ErrorOfFaults(faults), place);
}

}  // namespace console
