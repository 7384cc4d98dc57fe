#include <cstdio>
#include <cstdlib>
#include <exception>

#include <console/failure.h>

#include "platform/platform.h"
#include "run_end.h"

namespace console {
namespace {

std::uint16_t ioError = 0;
// The run's end has begun: the handlers of the other endings leave it alone.
bool runEnded = false;
std::terminate_handler previousTerminate = nullptr;

// A return from main, exit or quick_exit: the console is closed as EndRun
// closes it. The exit's code cannot be known here, so text that was lost
// ends the run with kExitCodeWriteError whatever code the program gave (a
// code of its own would not say the text is missing); the C streams are
// flushed first, as _Exit leaves them.
void EndRunAtExit() {
  if (runEnded) return;
  runEnded = true;
  platform::CloseConsole();
  if (!platform::ReportLostOutput()) return;
  std::fflush(nullptr);
  std::_Exit(kExitCodeWriteError);
}

// An escaping exception: the console is closed before the handler that was
// in place (the C++ run-time's, which names the exception and aborts).
[[noreturn]] void EndRunAtTerminate() {
  if (!runEnded) {
    runEnded = true;
    platform::CloseConsole();
    platform::ReportLostOutput();
  }
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

}  // namespace

bool RunHasEnded() {
  return runEnded;
}

void CloseConsoleAtEveryEnd() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(EndRunAtExit);
// Emscripten's C library and Windows' msvcrt have no quick_exit.
#if !defined(__EMSCRIPTEN__) && !defined(__MINGW32__)
  std::at_quick_exit(EndRunAtExit);
#endif
  previousTerminate = std::set_terminate(EndRunAtTerminate);
}

std::uint16_t PendingIoError() {
  return ioError;
}
void RaiseIoError(std::uint16_t code) {
  ioError = code;
}

ErrorLine FormatErrorLine(std::uint16_t code, Place place) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  ErrorLine line{};
  auto put = [&line](char c) { line.chars[line.length++] = c; };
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
  runEnded = true;
  platform::CloseConsole();
  if (report.errorLine != nullptr) {
    platform::WriteStandardOutput(report.errorLine->chars.data(), report.errorLine->length);
  }
  if (report.readFailed) platform::ReportReadError();
  const bool textLost = platform::ReportLostOutput();
  return textLost && code == 0 ? kExitCodeWriteError : code;
}

void EndRun(std::uint8_t code, const RunEndReport& report) {
  platform::ExitProcess(CloseAndReport(code, report));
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
