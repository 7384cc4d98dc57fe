// The terminal seam in a web page. The page's terminal takes the console's
// bytes and hands over the bytes an xterm sends for keys; the page gives the
// module a `consoleHost` for that (web/site/console_page.js). A key wait
// suspends the program through Asyncify, so the page keeps running while it
// waits: a worker blocked in Atomics.wait would need shared memory, which
// only cross-origin-isolated pages get and a plain static host cannot give.
#include <emscripten.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/system_console.h"

namespace console::platform {
namespace {

// What the host answers besides a byte; the seam's own values, so that a
// wait's answer passes up unchanged.
constexpr int kNoByte = kTimedOut;

// The calls into the page, in JavaScript (which clang-format would mangle).
// clang-format off

// A byte the page already holds (or a break pressed), without waiting.
EM_JS(int, HostTakeByte, (), { return Module.consoleHost.takeByte(); });

// Suspends the program until a byte, a break, or the end of timeoutMs
// (forever when negative).
EM_ASYNC_JS(int, HostWaitForByte, (int timeoutMs),
            { return await Module.consoleHost.waitForByte(timeoutMs); });

// The bytes are copied: the page's terminal parses them later, and the
// module's memory may have changed by then.
EM_JS(void, HostWriteScreen, (const char* bytes, std::size_t count),
      { Module.consoleHost.writeScreen(HEAPU8.slice(bytes, bytes + count)); });

EM_JS(void, HostWriteStandardOutput, (const char* bytes, std::size_t count),
      { Module.consoleHost.writeStandardOutput(HEAPU8.slice(bytes, bytes + count)); });

EM_JS(void, HostDiscardTypeAhead, (), { Module.consoleHost.discardTypeAhead(); });

// For the page's status line; a scripted run under node has no page.
EM_JS(void, HostNoteInputWait, (int wait), {
  if (Module.consoleHost && Module.consoleHost.noteInputWait) Module.consoleHost.noteInputWait(wait);
});

EM_JS(int, HostColumns, (), { return Module.consoleHost.columns(); });
EM_JS(int, HostRows, (), { return Module.consoleHost.rows(); });

// The page's own clock, local time; one reading for all four parts.
EM_JS(void, PageTimeOfDay, (unsigned* parts), {
  const now = new Date();
  HEAPU32[parts >> 2] = now.getHours();
  HEAPU32[(parts >> 2) + 1] = now.getMinutes();
  HEAPU32[(parts >> 2) + 2] = now.getSeconds();
  HEAPU32[(parts >> 2) + 3] = Math.floor(now.getMilliseconds() / 10);
});

// Tells the page the run has ended, then never resumes the program: a page
// has no process to end, and an exit from a resumed program would surface
// in the page as an uncaught exception.
EM_ASYNC_JS(void, HostEnd, (int code), {
  Module.consoleHost.end(code);
  await new Promise(() => {});
});

// clang-format on

// The page's terminal, measured when the console opens.
WindowSize window{80, 25};

}  // namespace

namespace system_console {

// The page has nothing to hand back.
bool IsOpen() {
  return false;
}

void Open() {
  window = WindowSize{HostColumns(), HostRows()};
}

void Close() {}

ConsoleKind Kind() {
  return ConsoleKind::kTerminal;
}

// The page's terminal keeps its size for the whole run.
WindowSize Window() {
  return window;
}
bool WindowChanged() {
  return false;
}

int ReadByte(int timeoutMs) {
  if (BreakRequested()) return kInterrupted;
  int byte = HostTakeByte();
  if (byte == kNoByte && timeoutMs != 0) byte = HostWaitForByte(timeoutMs);
  // A wait without end ends only with a byte or a break: no key was pressed.
  while (byte == kNoByte && timeoutMs < 0) byte = HostWaitForByte(timeoutMs);
  if (byte == kInterrupted) RequestBreak();
  return byte;
}

void DiscardTypeAhead() {
  HostDiscardTypeAhead();
}

void Write(const char* bytes, std::size_t count) {
  HostWriteScreen(bytes, count);
}

// The page's break wakes nothing that would stay awake.
void BreakCleared() {}

}  // namespace system_console

void WriteStandardOutput(const char* bytes, std::size_t count) {
  HostWriteStandardOutput(bytes, count);
}

// The page's description is the help of the program as it is on POSIX.
HelpConventions Help() {
  return {"man ", "", false};
}

// The page shows whatever it is given; nothing is lost on the way.
bool ReportLostOutput() {
  return false;
}

// The page's keys never fail to arrive.
void ReportReadError() {}

// xterm.js takes and sends UTF-8.
CharacterEncoding TerminalEncoding() {
  return CharacterEncoding::kUtf8;
}
bool IsPrintableByte(unsigned char) {
  return false;
}

TimeOfDay LocalTimeOfDay() {
  unsigned parts[4] = {};
  PageTimeOfDay(parts);
  return TimeOfDay{parts[0], parts[1], parts[2], parts[3]};
}

void NoteInputWait(InputWait wait) {
  HostNoteInputWait(static_cast<int>(wait));
}

void EndProcess(int code) {
  HostEnd(code);
  std::abort();  // not reached: the page never resumes an ended run
}

// The page's part of the endings that no code of the layer carries out: a
// return from main, an exit, an escaping exception or an abort reach the
// page (console_page.js), which calls this to show the statement's text
// before it shows the end. A page's program keeps its runtime to the end,
// so emscripten runs none of its at-exit handlers.
extern "C" EMSCRIPTEN_KEEPALIVE void console_close_at_run_end() {
  CloseConsole();
}

}  // namespace console::platform
