// The one road by which every failure ends a run: the run-time error codes,
// the place of the failing statement, the pending input/output error, and
// the run-time error end itself. A leaf: everything may include it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace console {

// Run-time error codes (exit codes as well).
inline constexpr std::uint16_t kErrorInvalidNumber = 106;
inline constexpr std::uint16_t kErrorDivisionByZero = 200;
inline constexpr std::uint16_t kErrorOverflow = 205;
inline constexpr std::uint16_t kErrorInvalidOperation = 207;
// Ctrl+Break's exit code; it ends a run without an error line.
inline constexpr std::uint8_t kExitCodeBreak = 255;
// A run whose text could not be written (EX_IOERR of sysexits.h); it takes
// the place of 0 only, the other exit codes say more about the run.
inline constexpr std::uint8_t kExitCodeWriteError = 74;
// A run whose input could not be read (neither its end nor a hang-up): the
// same EX_IOERR, in place of any other code, as the run could not go on.
inline constexpr std::uint8_t kExitCodeReadError = 74;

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
void RaiseIoError(std::uint16_t code);

// "Runtime error CCC at SSSS:OOOO." on standard output, after the console is
// closed; exit code CCC (its low 8 bits).
[[noreturn]] void FailRun(std::uint16_t code, Place place);

// The error line FailRun writes, CR LF included, for a caller's buffer.
struct ErrorLine {
  std::array<char, 40> chars;
  std::uint8_t length;
  std::string_view View() const { return std::string_view(chars.data(), length); }
};
ErrorLine FormatErrorLine(std::uint16_t code, Place place);

// What a run's end reports besides its exit code.
struct RunEndReport {
  const ErrorLine* errorLine = nullptr;  // on standard output, after the console is closed
  bool readFailed = false;               // why the input failed, on standard error
};
// The one way every run ends, normal, failed, broken off or unreadable: the
// console closed and its settings put back, the report written, the exit.
[[noreturn]] void EndRun(std::uint8_t code, const RunEndReport& report = {});

}  // namespace console
