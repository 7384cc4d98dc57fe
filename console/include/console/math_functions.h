// The mathematical functions of the programs, in Ext80. The conditions they
// meet (the logarithm of a number that is not positive is an invalid
// operation) are raised in the working arithmetic, as its own operations'.
#pragma once

#include <console/ext80.h>

namespace console {

Ext80 AbsoluteValue(Ext80 x);
Ext80 ArcTangent(Ext80 x);  // in radians, in (-pi/2, pi/2)
Ext80 Cosine(Ext80 x);      // of radians
Ext80 NaturalLogarithm(Ext80 x);

}  // namespace console
