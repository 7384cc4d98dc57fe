#include <console/math_functions.h>

#include "ext80/arithmetic.h"
#include "functions/functions.h"

namespace console {
namespace {

// The functions are computed on the bit pattern, the same on either back end;
// the conditions they meet join the working arithmetic's flags.
Ext80 WithConditionsRaised(Ext80Bits (*function)(Ext80Bits, ArithmeticFlags&), Ext80 x) {
  ArithmeticFlags flags = 0;
  const Ext80 result = Ext80::FromBits(function(x.Bits(), flags));
  arithmetic::RaiseFlags(flags);
  return result;
}

}  // namespace

Ext80 AbsoluteValue(Ext80 x) {
  return arithmetic::Absolute(x);
}
Ext80 ArcTangent(Ext80 x) {
  return WithConditionsRaised(functions::ArcTangent, x);
}
Ext80 Cosine(Ext80 x) {
  return WithConditionsRaised(functions::Cosine, x);
}
// The x87 takes the logarithm of 0 as a division by zero; here, as for any
// number that is not positive, it is an invalid operation.
Ext80 NaturalLogarithm(Ext80 x) {
  return WithConditionsRaised(functions::NaturalLogarithm, x);
}

}  // namespace console
