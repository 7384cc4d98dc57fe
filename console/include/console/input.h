// Typed input: the line editor and the reading of one number from a line.
#pragma once

#include <cstdint>

#include <console/ext80.h>
#include <console/failure.h>

namespace console {

// Each read statement first ends the run with 207, 200 or 205 at its place if
// the working arithmetic raised a fault before it (as the output statements
// of <console/console.h> do).

// Refills the input buffer with one line, CR LF included: typed through the
// line editor, or taken from plain input as it is, 126 characters at a time.
// At the input's end what came of its last line is stored without CR LF (a
// line still being typed when a terminal goes: nothing), and nothing follows.
void ReadLine(Place place = PlaceOfLine(__builtin_LINE()));

// Reads one real: skips codes up to 32 across lines, takes the token of up
// to 126 characters above 32 and converts it. A malformed number gives 0,
// discards the rest of its line and leaves error 106 pending; the input's
// end before a token gives 0 with 106 pending too. A Ctrl+Z where a token
// would start gives 0. Does nothing and gives 0 while an error is pending.
Ext80 ReadNumber(Place place = PlaceOfLine(__builtin_LINE()));

// Reads one integer as ReadNumber reads a real, its token an optional sign
// and decimal digits only; a point, an exponent, any other character or a
// value outside [-2^31, 2^31 - 1] gives 0 and leaves error 106 pending.
std::int32_t ReadInteger(Place place = PlaceOfLine(__builtin_LINE()));

// Discards input up to and including the next line end.
void SkipRestOfLine(Place place = PlaceOfLine(__builtin_LINE()));

}  // namespace console
