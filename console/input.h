// Typed input: the line editor and the reading of one number from a line.
#pragma once

#include <cstddef>
#include <string_view>

#include "real48.h"

namespace console {

// Outcome of converting a text to a number.
struct ParsedNumber {
  Ext80 value;
  std::size_t charactersLeft;  // after the last character used
  bool ok;
};

// Sign, digits with an optional point, an optional E or e exponent (decimal,
// or hexadecimal after $) strictly between -4999 and 4999. Pure: the working
// arithmetic's fault flags are as they were when it returns.
ParsedNumber ParseNumber(std::string_view text);

// Runs the line editor and refills the input buffer with one line, CR LF
// included (at the end of plain input, Ctrl+Z instead).
void ReadLine();

// Reads one real: skips codes up to 32 across lines, takes a token of up to
// 64 characters and converts it. A malformed number gives 0 and leaves error
// 106 pending. Does nothing and gives 0 while an error is pending.
Ext80 ReadNumber();

// Discards input up to and including the next line end.
void SkipRestOfLine();

// The input buffer's current line, for tests.
std::string_view BufferedInput();

// Empties the buffer and the recall mark, as at start-up.
void ResetInputBuffer();

}  // namespace console
