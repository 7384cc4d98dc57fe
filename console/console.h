// Console and text output: the one console of a run, its output operations,
// the key wait and the ways a run ends.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "place.h"
#include "real48.h"

namespace console {

// Run-time error codes besides those of arithmetic.
inline constexpr std::uint16_t kErrorInvalidNumber = 106;
inline constexpr std::uint8_t kExitCodeBreak = 255;

// Sets the arithmetic up, opens the console (the controlling terminal, or the
// plain standard streams when there is none) and installs Ctrl+Break.
void ConsoleStart();

// Blanks the window and puts the cursor in its top-left cell.
void ClearScreen();

// Output operations; a statement's text reaches the screen at its CheckIo.
void WriteText(std::string_view text, std::int16_t width = 0);
void WriteInteger(std::int32_t value, std::int16_t width = 0);
void WriteFixed(Ext80 value, std::int16_t width, std::int16_t decimals);
void EndLine();

// The fixed-point text of a value, in the caller's storage.
struct FixedText {
  static constexpr std::size_t kCapacity = 64;
  std::array<char, kCapacity> chars;
  std::uint8_t length;
  std::string_view View() const { return std::string_view(chars.data(), length); }
};

// Decimal text with the given number of decimals (at most 18), rounded half
// away from zero; 10^36 and more in scientific form. No I/O.
FixedText FormatFixed(Ext80 value, std::int16_t decimals);

// Waits for one key press and returns its code: 0 for an extended key, whose
// second code the next call returns.
std::uint8_t WaitKey();

// Ends the statement: its text becomes visible, and a pending input error
// ends the run with the statement's place.
void CheckIo(Place place = PlaceOfLine(__builtin_LINE()));

// The pending input/output error code, 0 when there is none.
std::uint16_t PendingIoError();
void RaiseIoError(std::uint16_t code);

[[noreturn]] void EndProgram(std::uint8_t code);

// "Runtime error CCC at SSSS:OOOO." on standard output, exit code CCC.
[[noreturn]] void FailRun(std::uint16_t code, Place place);

// The error line FailRun writes, CR LF included, for a caller's buffer.
struct ErrorLine {
  std::array<char, 40> chars;
  std::uint8_t length;
  std::string_view View() const { return std::string_view(chars.data(), length); }
};
ErrorLine FormatErrorLine(std::uint16_t code, Place place);

}  // namespace console
