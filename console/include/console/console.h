// Console and text output: the one console of a run, its output operations,
// the key wait and the ways a run ends.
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
void ClearScreen();

// Output operations; a statement's text reaches the screen at its CheckIo.
void WriteText(std::string_view text, std::int16_t width = 0);
void WriteInteger(std::int32_t value, std::int16_t width = 0);
void WriteFixed(Ext80 value, std::int16_t width, std::int16_t decimals);
void EndLine();

// Waits for one key press and returns its code: 0 for an extended key, whose
// second code the next call returns.
std::uint8_t WaitKey();

// Ends the statement: its text becomes visible, and a pending input error
// ends the run with the statement's place.
void CheckIo(Place place = PlaceOfLine(__builtin_LINE()));

[[noreturn]] void EndProgram(std::uint8_t code);

}  // namespace console
