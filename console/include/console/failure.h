// The one road by which every failure ends a run: the run-time error codes,
// the place of the failing statement, the pending input/output error, and
// the run-time error end itself. A leaf: everything may include it.
#pragma once

#include <cstdint>

namespace console {

// Run-time error codes (exit codes as well).
inline constexpr std::uint16_t kErrorInvalidNumber = 106;
inline constexpr std::uint16_t kErrorDivisionByZero = 200;
inline constexpr std::uint16_t kErrorOverflow = 205;
inline constexpr std::uint16_t kErrorInvalidOperation = 207;
// Ctrl+Break's exit code; it ends a run without an error line.
inline constexpr std::uint8_t kExitCodeBreak = 255;

// Two 16-bit groups, printed as SSSS:OOOO. They name the statement's source
// line, so the place is the same in every run and every build of a program.
struct Place {
  std::uint16_t segment;
  std::uint16_t offset;
};

constexpr Place PlaceOfLine(unsigned line) {
  return Place{0, static_cast<std::uint16_t>(line)};
}

// The pending input/output error code, 0 when there is none.
std::uint16_t PendingIoError();

// "Runtime error CCC at SSSS:OOOO." on standard output, after the console is
// closed; exit code CCC. A code of 0 or above 255, which no exit code could
// carry, ends the run with 207 instead.
[[noreturn]] void FailRun(std::uint16_t code, Place place);

}  // namespace console
