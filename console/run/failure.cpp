#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <console/failure.h>

#include "platform/platform.h"
#include "run/run_end.h"

namespace console {
namespace {

// The run's end as the handlers of its endings share it.
struct RunEnd {
  // The run's end has begun: the handlers of the other endings leave it alone.
  bool begun = false;
  bool handlersInstalled = false;  // CloseConsoleAtEveryEnd's, once per run
  std::terminate_handler previousTerminate = nullptr;
};
RunEnd runEnd;

// A return from main, exit or quick_exit: the console is closed as EndRun
// closes it. The exit's code cannot be known here, so text that was lost
// ends the run with kExitCodeWriteError whatever code the program gave (a
// code of its own would not say the text is missing); the C streams are
// flushed first, as _Exit leaves them.
void EndRunAtExit() {
  if (runEnd.begun) return;
  runEnd.begun = true;
  platform::CloseConsole();
  if (!platform::ReportLostOutput()) return;
  std::fflush(nullptr);
  std::_Exit(kExitCodeWriteError);
}

// An escaping exception: the console is closed before the handler that was
// in place (the C++ run-time's, which names the exception and aborts).
[[noreturn]] void EndRunAtTerminate() {
  if (!runEnd.begun) {
    runEnd.begun = true;
    platform::CloseConsole();
    platform::ReportLostOutput();
  }
  if (runEnd.previousTerminate != nullptr) runEnd.previousTerminate();
  std::abort();
}

}  // namespace

bool RunHasEnded() {
  return runEnd.begun;
}

void CloseConsoleAtEveryEnd() {
  if (runEnd.handlersInstalled) return;
  runEnd.handlersInstalled = true;
  std::atexit(EndRunAtExit);
// Emscripten's C library and Windows' msvcrt have no quick_exit.
#if !defined(__EMSCRIPTEN__) && !defined(__MINGW32__)
  std::at_quick_exit(EndRunAtExit);
#endif
  runEnd.previousTerminate = std::set_terminate(EndRunAtTerminate);
}

ErrorLine FormatErrorLine(std::uint16_t code, Place place) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  ErrorLine line{};
  auto put = [&line](char c) {
    assert(line.length < line.chars.size());
    line.chars[line.length++] = c;
  };
  for (const char c : std::string_view("Runtime error ")) put(c);
  put(static_cast<char>('0' + code / 100 % 10));
  put(static_cast<char>('0' + code / 10 % 10));
  put(static_cast<char>('0' + code % 10));
  for (const char c : std::string_view(" at ")) put(c);
  for (int shift = 12; shift >= 0; shift -= 4) put(kHex[(place.segment >> shift) & 0xF]);
  put(':');
  for (int shift = 12; shift >= 0; shift -= 4) put(kHex[(place.offset >> shift) & 0xF]);
  for (const char c : std::string_view(".\r\n")) put(c);
  return line;
}

// What the console still holds is shown first: closing it flushes it. Text
// that could not be written is named after everything else was tried, and
// turns a clean end into kExitCodeWriteError; any other code says more.
// Gives the exit code.
std::uint8_t CloseAndReport(std::uint8_t code, const RunEndReport& report) {
  runEnd.begun = true;
  platform::CloseConsole();
  if (report.errorLine != nullptr) {
    platform::WriteStandardOutput(report.errorLine->chars.data(), report.errorLine->length);
  }
  if (report.readFailed) platform::ReportReadError();
  const bool textLost = platform::ReportLostOutput();
  return textLost && code == 0 ? kExitCodeWriteError : code;
}

void EndRun(std::uint8_t code, const RunEndReport& report) {
  platform::EndProcess(CloseAndReport(code, report));
}

// Inside an exit handler exit may not be called again: _Exit ends the
// process, after the C streams are flushed as exit would have.
void EndRunWithinExit(std::uint8_t code, const RunEndReport& report) {
  const std::uint8_t exitCode = CloseAndReport(code, report);
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

void FailRun(std::uint16_t code, Place place) {
  // A code that is no failing exit code (0, or beyond 255, whose low byte
  // could read as 0) would report a failure as something else: it is itself
  // the caller's invalid operation.
  if (code == 0 || code > 255) code = kErrorInvalidOperation;
  const ErrorLine line = FormatErrorLine(code, place);
  EndRun(static_cast<std::uint8_t>(code & 0xFF), RunEndReport{.errorLine = &line});
}

}  // namespace console
