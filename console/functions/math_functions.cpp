#include <console/math_functions.h>

#include "ext80/arithmetic.h"
#include "ext80/working_arithmetic.h"
#include "functions/functions.h"
#include "functions/integer_parts.h"
#include "functions/square_root.h"

namespace console {
namespace {

// The functions are computed on the bit pattern, the same on either back end;
// a fault already raised ends the run before, one met here at once, both at
// the call's place.
Ext80 Evaluated(Ext80Bits (*function)(Ext80Bits, ArithmeticFlags&), Ext80 x, Place place) {
  CheckArithmetic(place);
  ArithmeticFlags conditions = 0;
  const Ext80 result = Ext80::FromBits(function(x.Bits(), conditions));
  RaiseConditions(conditions, place);
  return result;
}

// A conversion to an integer is a statement too: a fault raised before
// ends the run at its place, and so does its own refusal (invalid).
std::int64_t Converted(std::int64_t (*conversion)(Ext80Bits, ArithmeticFlags&), Ext80 x,
                       Place place) {
  CheckArithmetic(place);
  ArithmeticFlags conditions = 0;
  const std::int64_t result = conversion(x.Bits(), conditions);
  RaiseConditions(conditions, place);
  return result;
}

}  // namespace

Ext80 AbsoluteValue(Ext80 x, Place place) {
  CheckArithmetic(place);
  return arithmetic::Absolute(x);
}
Ext80 ArcTangent(Ext80 x, Place place) {
  return Evaluated(functions::ArcTangent, x, place);
}
Ext80 Cosine(Ext80 x, Place place) {
  return Evaluated(functions::Cosine, x, place);
}
// The x87 takes the logarithm of 0 as a division by zero; here, as for any
// number that is not positive, it is an invalid operation.
Ext80 NaturalLogarithm(Ext80 x, Place place) {
  return Evaluated(functions::NaturalLogarithm, x, place);
}
Ext80 Exponential(Ext80 x, Place place) {
  return Evaluated(functions::Exponential, x, place);
}
Ext80 Sine(Ext80 x, Place place) {
  return Evaluated(functions::Sine, x, place);
}

// On the x87, fsqrt itself for a positive number: at 64-bit precision it is
// correctly rounded and can meet no fault there, and its other flags land
// where the native arithmetic keeps them. Anything else (a fault, or a
// NaN passed on) takes the portable code, which gives the same bits and
// flags (the tests hold it to fsqrt).
Ext80 SquareRoot(Ext80 x, Place place) {
#if !defined(CONSOLE_SOFT_EXT80)
  const Ext80Bits bits = x.Bits();
  const Ext80Class kind = ClassOf(bits);
  if (!IsNegative(bits) && (kind == Ext80Class::kNormal || kind == Ext80Class::kSubnormal)) {
    using ext80_detail::LayerAccess;
    CheckArithmetic(place);
    long double value = LayerAccess::NativeValue(x);
    __asm__("fsqrt" : "+t"(value));
    return LayerAccess::Native(value);
  }
#endif
  return Evaluated(functions::SquareRoot, x, place);
}
Ext80 IntegerPart(Ext80 x, Place place) {
  return Evaluated(functions::IntegerPart, x, place);
}
Ext80 FractionalPart(Ext80 x, Place place) {
  return Evaluated(functions::FractionalPart, x, place);
}
std::int64_t Truncate(Ext80 x, Place place) {
  return Converted(functions::TruncateToInt64, x, place);
}
std::int64_t Round(Ext80 x, Place place) {
  return Converted(functions::RoundHalfAwayToInt64, x, place);
}

}  // namespace console
