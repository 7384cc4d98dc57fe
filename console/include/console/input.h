// Typed input: the line editor and the reading of one number from a line.
#pragma once

#include <console/ext80.h>

namespace console {

// Runs the line editor and refills the input buffer with one line, CR LF
// included (at the end of plain input, Ctrl+Z instead).
void ReadLine();

// Reads one real: skips codes up to 32 across lines, takes a token of up to
// 64 characters and converts it. A malformed number gives 0 and leaves error
// 106 pending. Does nothing and gives 0 while an error is pending.
Ext80 ReadNumber();

// Discards input up to and including the next line end.
void SkipRestOfLine();

}  // namespace console
