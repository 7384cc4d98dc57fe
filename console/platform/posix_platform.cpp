// The platform seam over a POSIX terminal, raw while the console is open, or
// over the plain standard streams where there is none. Its jobs have files of
// their own: the terminal's modes, signals and job control, the wake pipe and
// the wait (posix_platform_*.cpp); here are the reads and the writes.
#include "platform/posix_platform.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/plain_input.h"
#include "platform/platform.h"
#include "platform/posix_platform_streams.h"
#include "platform/system_console.h"

namespace console::platform {
namespace posix {

State state;
SignalFlags signalFlags;

namespace {

// The user's locale says how the terminal encodes characters. Only a
// single-byte locale that prints characters above ASCII (Latin-1, KOI8-R and
// the like) changes anything; a locale that is not installed, a multibyte
// one and the C locale leave UTF-8. The locale is looked at through
// setlocale and put back at once (the C library's newlocale leaks what it
// parses of LOCPATH); nothing else of the run depends on it.
void ReadLocaleEncoding() {
  state.encoding = CharacterEncoding::kUtf8;
  const char* current = setlocale(LC_CTYPE, nullptr);
  char previous[256] = "C";
  if (current != nullptr && std::strlen(current) < sizeof previous) {
    std::strcpy(previous, current);
  }
  if (setlocale(LC_CTYPE, "") == nullptr) return;
  const bool singleByte = MB_CUR_MAX == 1;
  bool printsAboveAscii = false;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const bool printable = singleByte && isprint(byte) != 0;
    state.printableHighBytes[byte - 0x80] = printable;
    printsAboveAscii = printsAboveAscii || printable;
  }
  setlocale(LC_CTYPE, previous);
  if (printsAboveAscii) state.encoding = CharacterEncoding::kSingleByte;
}

// The terminal is gone: the run ends by its hang-up, or, with SIGHUP ignored
// from the start, goes on without it: the input has ended and nothing more
// is shown.
void TerminalGone() {
  if (!state.hangUpEndsInput) EndOnHangUp();
  state.hungUp = true;
  signalFlags.rawModeActive = 0;
}

// A read that gives nothing from a terminal that is still there and the
// program's is no hang-up: another program has put its own settings on the
// terminal under this one (two programs started on one terminal), and its
// end of file (Ctrl+D) came through them. The raw settings go back.
bool ReclaimedFromAnotherProgram() {
  termios now{};
  return tcgetattr(state.terminalFd, &now) == 0 && PutRawSettings();
}

constexpr int kNoByteYet = -1;
constexpr int kNoTerminal = -2;

// A byte the terminal already holds, kNoByteYet when there is none, or
// kNoTerminal once it has gone.
int ReadTypedByte() {
  bool reclaimed = false;
  for (;;) {
    unsigned char byte;
    const ssize_t count = read(state.terminalFd, &byte, 1);
    if (count == 1) return byte;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return kNoByteYet;
    // Once only: in raw mode a terminal that is there never reads as ended.
    if (count == 0 && !reclaimed && ReclaimedFromAnotherProgram()) {
      reclaimed = true;
      continue;
    }
    return kNoTerminal;  // end of file or an error: the terminal has gone
  }
}

enum class Refill { kFilled, kEnded, kNotYet, kFailed };

// Reads the next block of plain input, once the wait has found it ready.
Refill RefillPlainInput() {
  PlainInputBlock& block = PlainInput();
  const ssize_t count = read(state.inputFd, block.Space(), kPlainInputBlock);
  if (count > 0) {
    block.Filled(static_cast<std::size_t>(count));
    return Refill::kFilled;
  }
  if (count == 0) return Refill::kEnded;
  if (errno == EINTR || errno == EAGAIN) return Refill::kNotYet;
  SetReadError(static_cast<SystemError>(errno));
  return Refill::kFailed;
}

// Puts a seekable input's offset back to the first byte the run did not
// take, as the C library does for its streams; a pipe's read-ahead is lost.
void HandBackUnreadInput() {
  PlainInputBlock& block = PlainInput();
  const std::size_t unread = block.Unread();
  if (unread > 0) lseek(state.inputFd, -static_cast<off_t>(unread), SEEK_CUR);
  block.Forget();
}

// A standard input that is not open at all holds nothing: its end comes at
// once. One open for writing only cannot be read: the first read fails.
void LookAtStandardInput() {
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  state.inputClosed = flags < 0;
  SetReadError(flags >= 0 && (flags & O_ACCMODE) == O_WRONLY ? EBADF : 0);
}

int ReadTerminalByte(int timeoutMs) {
  for (;;) {
    if (ContinuedSinceLastLook() && TakeUpContinue()) return kContinued;
    if (signalFlags.resizeUnreported) {
      signalFlags.resizeUnreported = 0;
      return kResized;
    }
    if (BreakRequested()) return kInterrupted;
    if (state.hungUp) return kEndOfInput;
    // The terminal is read without blocking, so a byte already typed costs
    // one system call; only when none is there does the wait begin. From the
    // background the read stops the program (SIGTTIN) until the shell
    // continues it in the foreground, as with any program that reads the
    // terminal.
    const int byte = ReadTypedByte();
    if (byte >= 0) return byte;
    if (byte == kNoTerminal) {
      TerminalGone();
      return kEndOfInput;
    }
    const Waited waited = WaitForInput(timeoutMs);
    if (waited == Waited::kTimedOut) return kTimedOut;
    if (waited == Waited::kFailed) return kReadFailed;
  }
}

int ReadPlainByte(int timeoutMs) {
  PlainInputBlock& block = PlainInput();
  if (!block.UsedUp()) {
    if (BreakRequested()) return kInterrupted;
    return block.TakeByte();
  }
  for (;;) {
    if (BreakRequested()) return kInterrupted;
    if (ReadError() != 0) return kReadFailed;
    if (state.inputClosed) return kEndOfInput;
    FlushConsole();  // the echo of the block used up goes out before the wait for the next
    const Waited waited = WaitForInput(timeoutMs);
    if (waited == Waited::kTimedOut) return kTimedOut;
    if (waited == Waited::kFailed) return kReadFailed;
    if (waited == Waited::kWoken) continue;
    const Refill refill = RefillPlainInput();
    if (refill == Refill::kEnded) return kEndOfInput;
    if (refill == Refill::kFailed) return kReadFailed;
    if (refill == Refill::kFilled) return block.TakeByte();
  }
}

}  // namespace
}  // namespace posix

using namespace posix;

namespace system_console {

bool IsOpen() {
  return state.open;
}

void Open() {
  state.continuesTakenUp = signalFlags.continueCount;
  LookAtStandardInput();
  ReadLocaleEncoding();
  OpenWakePipe();
  if (!OpenKeyboardTerminal()) {
    state.kind = ConsoleKind::kPlainStreams;
    state.window = kDefaultWindow;
  }
  InstallSignalHandling();
  state.open = true;
}

void Close() {
  if (!state.open) return;
  state.open = false;
  RestoreTerminalSettings();
  RestoreSignalHandling();
  CloseWakePipe();
  HandBackUnreadInput();
  CloseTerminal();
}

ConsoleKind Kind() {
  return state.kind;
}

WindowSize Window() {
  if (signalFlags.windowChanged) {
    signalFlags.windowChanged = 0;
    if (IsTerminal() && !state.hungUp) state.window = TerminalWindow(state.terminalFd);
  }
  return state.window;
}

bool WindowChanged() {
  return signalFlags.windowChanged != 0;
}

int ReadByte(int timeoutMs) {
  return IsTerminal() ? ReadTerminalByte(timeoutMs) : ReadPlainByte(timeoutMs);
}

void DiscardTypeAhead() {
  // From the background tcflush would stop the program, and the keys are
  // the foreground job's anyway.
  if (IsTerminal() && !state.hungUp && InForeground()) tcflush(state.terminalFd, TCIFLUSH);
}

void Write(const char* bytes, std::size_t count) {
  if (LostOutputError() != 0 || state.hungUp) return;
  while (count > 0) {
    const ssize_t written = write(state.outputFd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {  // the terminal's output queue is full: wait for room
        pollfd output{state.outputFd, POLLOUT, 0};
        poll(&output, 1, -1);
        continue;
      }
      if (IsTerminal()) {
        TerminalGone();
        return;
      }
      NoteLostOutput(static_cast<SystemError>(errno));  // the end of the run reports it
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

// The break wakes the wait through the pipe, which the wait itself drains.
void BreakCleared() {}

void ProgramName(char* name, std::size_t size) {
  std::snprintf(name, size, "%s", program_invocation_short_name);
}

void DescribeError(SystemError error, char* text, std::size_t size) {
  std::snprintf(text, size, "%s", std::strerror(static_cast<int>(error)));
}

void WriteToStandardError(const char* bytes, std::size_t count) {
  if (write(STDERR_FILENO, bytes, count) < 0) {
    // standard error is gone too: the exit code is all that is left
  }
}

}  // namespace system_console

// A reader that has gone away must not turn the run's exit code into death
// by SIGPIPE: the signal is ignored for this write, which then just fails.
void WriteStandardOutput(const char* bytes, std::size_t count) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous);
  const int error = WriteAllToDescriptor(STDOUT_FILENO, bytes, count);
  if (error != 0) NoteLostOutput(static_cast<SystemError>(error));
  sigaction(SIGPIPE, &previous, nullptr);
}

// Manual pages are read with man; "/?" is a path like any other.
HelpConventions Help() {
  return {"man ", "", false};
}

CharacterEncoding TerminalEncoding() {
  return state.encoding;
}

bool IsPrintableByte(unsigned char byte) {
  return byte >= 0x80 && state.printableHighBytes[byte - 0x80];
}

TimeOfDay LocalTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return TimeOfDay{static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                   static_cast<unsigned>(local.tm_sec),
                   static_cast<unsigned>(now.tv_nsec / 10000000)};
}

// A terminal's user learns what is wanted from the program's own prompt.
void NoteInputWait(InputWait) {}

}  // namespace console::platform
