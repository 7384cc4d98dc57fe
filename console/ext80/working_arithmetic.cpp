#include "ext80/working_arithmetic.h"

#include "ext80/arithmetic.h"

namespace console {

void StartArithmetic() {
  arithmetic::Start();
}

void CheckArithmetic(Place place) {
  const ArithmeticFlags faults = arithmetic::RaisedFaults();
  if (faults == 0) return;
  // The x87's own priority: invalid operation before zero divide before overflow.
  if (faults & kFlagInvalid) FailRun(kErrorInvalidOperation, place);
  if (faults & kFlagZeroDivide) FailRun(kErrorDivisionByZero, place);
  FailRun(kErrorOverflow, place);
}

}  // namespace console
