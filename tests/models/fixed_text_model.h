// An exact model of the fixed-point text of a real, on GMP rationals: the
// value rounded first to 18 significant digits, ties to even, then half away
// from zero to the decimals asked for.
#pragma once

#include <gmpxx.h>

#include <string>

#include <console/ext80.h>

namespace model {

// The text of sign × magnitude with `decimals` places (at most 18; a negative
// count rounds to tens, hundreds…, the integer part keeping its places), the
// sign kept apart so that −0 has one; with decimals >= 0, a magnitude of
// 10^36 or more in scientific form.
std::string FixedText(const mpq_class& magnitude, bool negative, int decimals);
// The same for the exact value of a finite Ext80.
std::string FixedText(console::Ext80 value, int decimals);

// Whether the text stays the same when the 18-digit rounding starts from any
// value within relativeError of the exact one, as it does in a formatter
// that scales in binary with at most that error.
bool FixedTextIsSettled(console::Ext80 value, int decimals, double relativeError);

}  // namespace model
