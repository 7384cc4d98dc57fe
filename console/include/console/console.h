// Console and text output: the one console of a run, its output operations,
// the key wait and the ways a run ends.
//
// Each operation after ConsoleStart is a statement with a place, by default
// the line it is called on. It first ends the run if the working arithmetic
// has raised a fault that nothing has met yet (invalid operation 207, division
// by zero 200, overflow 205): an operator or a comparison cannot take a place,
// so a fault raised there ends the run at the next statement, at that
// statement's place and before any of its text.
#pragma once

#include <cstdint>
#include <string_view>

#include <console/ext80.h>
#include <console/failure.h>

namespace console {

// Sets the arithmetic up, opens the console (the controlling terminal or the
// terminal standard input is on, else the plain standard streams) and
// installs Ctrl+Break.
void ConsoleStart();

// Blanks the window and puts the cursor in its top-left cell.
void ClearScreen(Place place = PlaceOfLine(__builtin_LINE()));

// Output operations; a statement's text reaches the screen at its CheckIo.
// A text shorter than `width` gets blanks before it (a width of 0 or less
// adds none); a longer one is written whole, never cut.
// On a terminal, a control code other than CR, LF, BS and BEL, and every byte
// that is not part of a well-formed character, shows as '?'.
void WriteText(std::string_view text, std::int16_t width = 0,
               Place place = PlaceOfLine(__builtin_LINE()));
void WriteInteger(std::int32_t value, std::int16_t width = 0,
                  Place place = PlaceOfLine(__builtin_LINE()));
// FormatFixed's text. A value that is not a finite number, which only a
// value made from bits or from a float infinity can be (a fault has ended the
// run before), ends the run: an infinity with 205, anything else with 207.
void WriteFixed(Ext80 value, std::int16_t width, std::int16_t decimals,
                Place place = PlaceOfLine(__builtin_LINE()));
void EndLine(Place place = PlaceOfLine(__builtin_LINE()));

// Waits for one key press and returns its code: 0 for an extended key, whose
// second code the next call returns.
std::uint8_t WaitKey(Place place = PlaceOfLine(__builtin_LINE()));

// Ends the statement: its text becomes visible, and a pending input error
// ends the run with the statement's place.
void CheckIo(Place place = PlaceOfLine(__builtin_LINE()));

// The normal end, with exit code `code`. A process's exit code has 8 bits: a
// code outside 0..255 is the program's mistake and ends the run with error
// 207 at `place`, not with a code the shell would read otherwise.
[[noreturn]] void EndProgram(int code, Place place = PlaceOfLine(__builtin_LINE()));

}  // namespace console
