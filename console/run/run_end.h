// The end of a run as the layer carries it out: the exit codes of a run
// whose streams failed, the pending error raised, the error line and the one
// way every run ends.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <console/failure.h>

namespace console {

// A run whose text could not be written (EX_IOERR of sysexits.h); it takes
// the place of 0 only, the other exit codes say more about the run.
inline constexpr std::uint8_t kExitCodeWriteError = 74;
// A run whose input could not be read (neither its end nor a hang-up): the
// same EX_IOERR, in place of any other code, as the run could not go on.
inline constexpr std::uint8_t kExitCodeReadError = 74;

// Leaves an input/output error pending for the statement's CheckIo.
void RaiseIoError(std::uint16_t code);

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
// Whether the run's end has begun (EndRun, or an exit handler's end).
bool RunHasEnded();
// The same from within an exit handler (atexit), where exit may not be
// called again.
[[noreturn]] void EndRunWithinExit(std::uint8_t code, const RunEndReport& report);
// Makes the run's other endings close the console too: a return from main,
// exit, quick_exit and an escaping exception (std::terminate). Once per run.
void CloseConsoleAtEveryEnd();

}  // namespace console
