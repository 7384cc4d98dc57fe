// The mathematical functions of the programs, in Ext80. Each is a statement
// of its own: a fault the working arithmetic raised before the call ends the
// run at `place` (the line of the call), and so does a fault the function
// meets itself (the logarithm of a number that is not positive is an invalid
// operation); its other conditions join the working arithmetic's flags.
#pragma once

#include <cstdint>

#include <console/ext80.h>
#include <console/failure.h>

namespace console {

Ext80 AbsoluteValue(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));
// In radians, in (-pi/2, pi/2).
Ext80 ArcTangent(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));
// Of radians.
Ext80 Cosine(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));
Ext80 NaturalLogarithm(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));

// e^x. From about 11356.5 on it overflows (error 205 at the call); below
// about -11355 it underflows to the rounded tiny value, or 0, with no fault.
Ext80 Exponential(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));
// Of radians, over the whole range.
Ext80 Sine(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));

// Correctly rounded; √−0 = −0. Of a negative number or −∞, an invalid
// operation (error 207 at the call).
Ext80 SquareRoot(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));
// π rounded to nearest: 0xC90FDAA22168C235 × 2^-62.
constexpr Ext80 Pi() {
  return Ext80::FromBits(Ext80Bits{0xC90FDAA22168C235, 0x4000});
}
// x toward zero and x less that, both exact and with x's sign:
// IntegerPart(-2.5) = -2, FractionalPart(-2.5) = -0.5, IntegerPart(-0.5) = -0.
// IntegerPart of an infinity is itself; FractionalPart of one is an invalid
// operation (error 207 at the call).
Ext80 IntegerPart(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));
Ext80 FractionalPart(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));
// x as a 64-bit integer, toward zero, or to nearest with halves away from
// zero (2.5 gives 3, -2.5 gives -3). A NaN, an infinity or a result outside
// the int64 range is an invalid operation: the run ends with error 207 at
// the call, so nothing is returned then.
std::int64_t Truncate(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));
std::int64_t Round(Ext80 x, Place place = PlaceOfLine(__builtin_LINE()));

}  // namespace console
