// The Ext80 functions' constants computed afresh in MPFR, word for word as
// the committed tables hold them: shared by the table generator and the test
// that checks the tables.
#pragma once

#include <array>
#include <cstdint>

#include "functions/function_tables.h"

namespace model {

using console::functions::tables::Constant;

enum class Function { kArcTangent, kSine, kCosine };

Constant PiOverTwo();
Constant Ln2();
// f(j/64).
Constant OfSixtyFourths(Function f, int j);
// 2^(j/64).
Constant TwoToSixtyFourths(int j);
// 2^(j/4096).
Constant TwoToFourThousandNinetySixths(int j);
// -ln(multiplier × 2^-bits).
Constant MinusLogOf(std::uint32_t multiplier, int bits);
std::array<std::uint32_t, console::functions::tables::kTwoOverPiWordCount> TwoOverPiWords();
// floor(2^512 / k) and floor(2^512 / k!), exactly.
Constant FloorOfReciprocal(int k);
Constant FloorOfInverseFactorial(int k);

}  // namespace model
