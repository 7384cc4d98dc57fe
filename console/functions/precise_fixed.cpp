// The precise attempt's 17-word arithmetic, compiled once here and called
// from the three functions (see machinery.h).
#include "functions/machinery.h"

namespace console::functions {

// Each definition here answers an extern template declaration in machinery.h, which keeps other
// files from instantiating the function implicitly, so the two lists must change together: one
// declared there but dropped here can leave calls unresolved at link time.
template bool IsNegative(const PreciseFixed&);
template bool IsZero(const PreciseFixed&);
template PreciseFixed Add(const PreciseFixed&, const PreciseFixed&);
template PreciseFixed Subtract(const PreciseFixed&, const PreciseFixed&);
template PreciseFixed Negate(const PreciseFixed&);
template PreciseFixed Magnitude(const PreciseFixed&);
// RoundedIfDecidedAt returns before its AddUnits calls when lastAttempt is true, as
// DecidedPrecisely passes it, yet those calls are still compiled at this width and need a
// definition.
template PreciseFixed AddUnits(const PreciseFixed&, std::int64_t);
template PreciseFixed MultiplyMagnitudes(const PreciseFixed&, const PreciseFixed&);
template PreciseFixed Multiply(const PreciseFixed&, const PreciseFixed&);
template PreciseFixed MultiplyBySmall(const PreciseFixed&, std::int64_t);
template PreciseFixed ShiftRight(const PreciseFixed&, int);
template PreciseFixed ShiftLeft(const PreciseFixed&, int);
template bool BitAt(const PreciseFixed&, int);
template std::uint32_t WordFromBottom(const PreciseFixed&, int);
template std::uint64_t BitsFrom(const PreciseFixed&, int);
template bool AnyBitBelow(const PreciseFixed&, int);
template int HighestBit(const PreciseFixed&);
// The word count appears only in the return type here and in FixedFromInteger, so callers must
// name it, as in FixedFromInteger<N>(1).
template PreciseFixed FixedFromScaled<kPreciseWords>(std::uint64_t, int);
template PreciseFixed FixedFromInteger<kPreciseWords>(std::int32_t);

}  // namespace console::functions
