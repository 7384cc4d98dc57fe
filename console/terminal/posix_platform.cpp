#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "terminal/platform.h"

namespace console::platform {
namespace {

constexpr WindowSize kDefaultWindow{80, 25};
// Plain input is read in blocks; what the run did not take of a seekable
// input goes back to it at the end, for whoever reads it next.
constexpr std::size_t kPlainInputBlock = 64 * 1024;  // a pipe's usual capacity
// Enough for any statement of the programs, and for the echo of a whole
// plain block, each LF grown to CR LF, with a line part beyond it; a longer
// text goes out in parts.
constexpr std::size_t kOutputCapacity = 2 * kPlainInputBlock + 4096;

struct TerminalState {
  ConsoleKind kind = ConsoleKind::kPlainStreams;
  WindowSize window = kDefaultWindow;
  int inputFd = STDIN_FILENO;
  int outputFd = STDOUT_FILENO;
  int terminalFd = -1;  // the controlling terminal, when there is one
  termios savedSettings{};
  termios rawSettings{};
  bool open = false;
  ReadByteFunction scriptedRead = nullptr;
  WriteBytesFunction scriptedWrite = nullptr;
  DiscardFunction scriptedDiscard = nullptr;
};

TerminalState state;
char pendingOutput[kOutputCapacity];
std::size_t pendingOutputLength = 0;
// The first error that lost console text (0: none), and then nothing more
// is tried on that output.
int lostOutputError = 0;

struct PlainInput {
  char bytes[kPlainInputBlock];
  std::size_t position = 0;
  std::size_t end = 0;
};
PlainInput plainInput;
volatile sig_atomic_t breakFlag = 0;
volatile sig_atomic_t rawModeActive = 0;
volatile sig_atomic_t windowChanged = 0;
volatile sig_atomic_t continued = 0;

void RestoreTerminalSettings() {
  if (rawModeActive) {
    tcsetattr(state.terminalFd, TCSANOW, &state.savedSettings);
    rawModeActive = 0;
  }
}

extern "C" void OnInterrupt(int) {
  breakFlag = 1;
}

extern "C" void OnWindowChange(int) {
  windowChanged = 1;
}

// SIGCONT, after any stop, SIGSTOP included: the reading loop takes it up.
extern "C" void OnContinue(int) {
  continued = 1;
}

// Whether a SIGPIPE is the kernel's answer to one of our own writes, which
// then fails with EPIPE and is dealt with there; one sent by anyone else
// ends the process as usual.
bool FromOwnWrite(const siginfo_t& info) {
  return info.si_code == SI_USER && info.si_pid == getpid();
}

// Restores the terminal, then lets the signal end the process as it would
// have: the default action is back, and the signal raised again is delivered
// with it as soon as this handler returns (a fault recurs at once as well).
// Only async-signal-safe calls.
extern "C" void OnEndingSignal(int signal, siginfo_t* info, void*) {
  if (signal == SIGPIPE && FromOwnWrite(*info)) return;
  RestoreTerminalSettings();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  raise(signal);
}

// Every signal whose default action ends the process, SIGINT aside (it is
// Ctrl+Break); the real-time ones are added when the handling is installed.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
    SIGPIPE,   SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGSYS,    SIGTRAP, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// A stack of its own for the handler: a fault from an exhausted stack must
// still restore the terminal.
alignas(16) char signalStack[64 * 1024];

extern "C" void OnStop(int);

// The signals the console handles while it is open, and what they had before.
struct HandledSignal {
  int number;
  void (*handler)(int);
  bool resetOnDelivery;  // SA_RESETHAND
  struct sigaction saved;
};

// No SA_RESTART anywhere: a waiting poll must wake up.
HandledSignal handledSignals[] = {
    {SIGINT, OnInterrupt, false, {}},
    {SIGTSTP, OnStop, false, {}},
    {SIGWINCH, OnWindowChange, false, {}},
    {SIGCONT, OnContinue, false, {}},
};

void Install(const HandledSignal& handled, struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = handled.handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = handled.resetOnDelivery ? SA_RESETHAND : 0;
  sigaction(handled.number, &action, saved);
}

// Stopped from outside: the terminal is the shell's while the program is
// stopped; the reading loop makes it raw again once the program continues.
extern "C" void OnStop(int) {
  RestoreTerminalSettings();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  for (const HandledSignal& handled : handledSignals) {
    if (handled.number == SIGTSTP) Install(handled, nullptr);
  }
  windowChanged = 1;  // it may have been resized meanwhile
}

// Every input translation goes: a user's IGNCR or INLCR would otherwise keep
// Enter from ending a line, ISTRIP would cut characters and IXON would take
// Ctrl+S, the line editor's rub-out, for flow control.
constexpr tcflag_t kInputTranslations = IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IUCLC | IXON | IXANY | IXOFF;

termios RawSettings(termios settings) {
  settings.c_iflag &= ~kInputTranslations;
  settings.c_oflag &= ~tcflag_t(OPOST);
  settings.c_cflag = (settings.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  settings.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN | ISIG);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

bool DeclaresItselfDumb() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

WindowSize TerminalWindow(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return kDefaultWindow;
  }
  return WindowSize{size.ws_col, size.ws_row};
}

template <typename Visit>
void ForEachEndingSignal(Visit visit) {
  for (const int signal : kEndingSignals) visit(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

// The ending signals' handler stays in place when the console closes: with
// the terminal no longer raw it does just what the default action does, and
// the run ends right after anyway. A signal ignored from the start (nohup)
// stays ignored.
void InstallEndingSignalHandler() {
  stack_t alternate{};
  alternate.ss_sp = signalStack;
  alternate.ss_size = sizeof signalStack;
  sigaltstack(&alternate, nullptr);
  struct sigaction ending {};
  ending.sa_sigaction = OnEndingSignal;
  sigemptyset(&ending.sa_mask);
  ending.sa_flags = SA_SIGINFO | SA_ONSTACK;  // no SA_RESTART: a waiting poll must wake up
  ForEachEndingSignal([&ending](int signal) {
    struct sigaction previous {};
    sigaction(signal, &ending, &previous);
    if (previous.sa_handler == SIG_IGN) sigaction(signal, &previous, nullptr);
  });
}

void InstallSignalHandling() {
  for (HandledSignal& handled : handledSignals) Install(handled, &handled.saved);
  InstallEndingSignalHandler();
}

void RestoreSignalHandling() {
  for (const HandledSignal& handled : handledSignals) {
    sigaction(handled.number, &handled.saved, nullptr);
  }
}

// Opens the terminal at `path` for the console and makes it raw.
bool OpenTerminal(const char* path) {
  // Our own open file description of the terminal, so that non-blocking
  // reads do not change the shell's.
  const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  if (tcgetattr(fd, &state.savedSettings) != 0) {  // not a terminal after all
    close(fd);
    return false;
  }
  state.terminalFd = state.inputFd = state.outputFd = fd;
  state.kind = DeclaresItselfDumb() ? ConsoleKind::kDumbTerminal : ConsoleKind::kTerminal;
  state.window = TerminalWindow(fd);
  // TCSANOW, not TCSAFLUSH: keys typed before start must still count.
  state.rawSettings = RawSettings(state.savedSettings);
  if (tcsetattr(fd, TCSANOW, &state.rawSettings) == 0) rawModeActive = 1;
  return true;
}

// The controlling terminal or, in a session without one (setsid), the
// terminal that standard input is: opened anew under its name, or through
// the process's own descriptor where the name cannot be had.
bool OpenKeyboardTerminal() {
  if (OpenTerminal("/dev/tty")) return true;
  if (!isatty(STDIN_FILENO)) return false;
  const char* name = ttyname(STDIN_FILENO);
  return (name != nullptr && OpenTerminal(name)) || OpenTerminal("/proc/self/fd/0");
}

// The terminal went away under the program: end as its hang-up would.
[[noreturn]] void EndOnHangUp() {
  RestoreTerminalSettings();
  RestoreSignalHandling();
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

bool IsTerminal() {
  return state.terminalFd >= 0;
}

// A byte the terminal already holds, or -1 when there is none yet.
int ReadTypedByte() {
  for (;;) {
    unsigned char byte;
    const ssize_t count = read(state.terminalFd, &byte, 1);
    if (count == 1) return byte;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return -1;
    EndOnHangUp();  // end of file or an error: the terminal has gone
  }
}

// Waits for input, the Ctrl+Break signal or a continue without a race
// between them: SIGINT and SIGCONT stay blocked except inside pselect, which
// POSIX has everywhere (ppoll is Linux's and the BSDs').
int WaitForInput(int timeoutMs) {
  if (state.inputFd >= FD_SETSIZE) return kEndOfInput;  // beyond what a set can hold
  sigset_t interruptOnly, previous;
  sigemptyset(&interruptOnly);
  sigaddset(&interruptOnly, SIGINT);
  sigaddset(&interruptOnly, SIGCONT);
  sigprocmask(SIG_BLOCK, &interruptOnly, &previous);
  int result = 0;
  if (breakFlag || continued) {
    result = kInterrupted;
  } else {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(state.inputFd, &readable);
    timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    const int ready = pselect(state.inputFd + 1, &readable, nullptr, nullptr,
                              timeoutMs < 0 ? nullptr : &timeout, &previous);
    if (ready == 0) result = kTimedOut;
    if (ready < 0) result = errno == EINTR ? kInterrupted : kEndOfInput;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

// After a stop the shell may have left its own settings on the terminal
// (always after SIGSTOP, which the program cannot see coming): the raw ones
// go back, but only while the program is the terminal's foreground job, as
// from the background the change would stop it again.
void ReclaimRawSettings() {
  if (!state.open || !IsTerminal()) return;
  if (tcgetpgrp(state.terminalFd) != getpgrp()) return;
  if (tcsetattr(state.terminalFd, TCSANOW, &state.rawSettings) == 0) rawModeActive = 1;
}

// Writes all bytes to the console's device.
void WriteToConsoleDevice(const char* bytes, std::size_t count) {
  if (state.scriptedWrite != nullptr) {
    state.scriptedWrite(bytes, count);
    return;
  }
  if (lostOutputError != 0) return;
  while (count > 0) {
    const ssize_t written = write(state.outputFd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {  // the terminal's output queue is full: wait for room
        pollfd output{state.outputFd, POLLOUT, 0};
        poll(&output, 1, -1);
        continue;
      }
      if (IsTerminal()) EndOnHangUp();
      lostOutputError = errno;  // the end of the run reports it
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

enum class Refill { kFilled, kEnded, kNotYet };

// Reads the next block of plain input, once the wait has found it ready.
Refill RefillPlainInput() {
  const ssize_t count = read(state.inputFd, plainInput.bytes, sizeof plainInput.bytes);
  if (count > 0) {
    plainInput.position = 0;
    plainInput.end = static_cast<std::size_t>(count);
    return Refill::kFilled;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return Refill::kNotYet;
  return Refill::kEnded;
}

// Puts a seekable input's offset back to the first byte the run did not
// take, as the C library does for its streams; a pipe's read-ahead is lost.
void HandBackUnreadInput() {
  const std::size_t unread = plainInput.end - plainInput.position;
  if (unread > 0) lseek(state.inputFd, -static_cast<off_t>(unread), SEEK_CUR);
  plainInput.position = plainInput.end = 0;  // the block itself is left untouched
}

}  // namespace

void OpenConsole() {
  breakFlag = 0;
  continued = 0;
  pendingOutputLength = 0;
  if (state.scriptedRead != nullptr) return;
  if (!OpenKeyboardTerminal()) {
    state.kind = ConsoleKind::kPlainStreams;
    state.window = kDefaultWindow;
  }
  InstallSignalHandling();
  state.open = true;
}

void CloseConsole() {
  FlushConsole();
  if (state.scriptedRead != nullptr || !state.open) return;
  state.open = false;
  RestoreTerminalSettings();
  RestoreSignalHandling();
  HandBackUnreadInput();
  if (IsTerminal()) {
    close(state.terminalFd);
    state.terminalFd = -1;
  }
}

ConsoleKind Kind() {
  return state.kind;
}
WindowSize Window() {
  if (windowChanged) {
    windowChanged = 0;
    if (IsTerminal()) state.window = TerminalWindow(state.terminalFd);
  }
  return state.window;
}

bool WindowChanged() {
  return windowChanged != 0;
}

bool ContinuedSinceLastCheck() {
  if (!continued) return false;
  continued = 0;
  return true;
}

int ReadConsoleByte(int timeoutMs) {
  if (state.scriptedRead != nullptr) {
    return breakFlag ? kInterrupted : state.scriptedRead(timeoutMs);
  }
  if (plainInput.position < plainInput.end) {
    if (breakFlag) return kInterrupted;
    return static_cast<unsigned char>(plainInput.bytes[plainInput.position++]);
  }
  for (;;) {
    if (ContinuedSinceLastCheck()) {
      ReclaimRawSettings();
      return kContinued;
    }
    // The terminal is read without blocking, so a byte already typed costs
    // one system call; only when none is there does the wait begin.
    if (IsTerminal()) {
      if (breakFlag) return kInterrupted;
      const int byte = ReadTypedByte();
      if (byte >= 0) return byte;
    } else {
      FlushConsole();  // the echo of the block used up goes out before the wait for the next
    }
    const int waited = WaitForInput(timeoutMs);
    if (waited == kTimedOut) return kTimedOut;
    if (waited == kInterrupted) {
      if (breakFlag) return kInterrupted;
      continue;  // another signal woke us
    }
    if (IsTerminal()) continue;
    const Refill refill = RefillPlainInput();
    if (refill == Refill::kEnded) return kEndOfInput;
    if (refill == Refill::kFilled) {
      return static_cast<unsigned char>(plainInput.bytes[plainInput.position++]);
    }
  }
}

void DiscardTypeAhead() {
  if (state.scriptedRead != nullptr) {
    state.scriptedDiscard();
    return;
  }
  if (IsTerminal()) tcflush(state.terminalFd, TCIFLUSH);
}

std::string_view PlainInputReadAhead() {
  if (state.scriptedRead != nullptr) return {};
  return {plainInput.bytes + plainInput.position, plainInput.end - plainInput.position};
}

void TakePlainInput(std::size_t count) {
  plainInput.position += std::min(count, plainInput.end - plainInput.position);
}

void WriteConsole(const char* bytes, std::size_t count) {
  while (count > 0) {
    if (pendingOutputLength == kOutputCapacity) FlushConsole();
    const std::size_t part = std::min(count, kOutputCapacity - pendingOutputLength);
    std::memcpy(pendingOutput + pendingOutputLength, bytes, part);
    pendingOutputLength += part;
    bytes += part;
    count -= part;
  }
}

void FlushConsole() {
  if (pendingOutputLength == 0) return;
  const std::size_t count = pendingOutputLength;
  pendingOutputLength = 0;  // a hang-up while writing ends the run; nothing is written twice
  WriteToConsoleDevice(pendingOutput, count);
}

// A reader that has gone away must not turn the run's exit code into death
// by SIGPIPE: the signal is ignored for this write, which then just fails.
void WriteStandardOutput(const char* bytes, std::size_t count) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous);
  while (count > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (lostOutputError == 0) lostOutputError = errno;
      break;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  sigaction(SIGPIPE, &previous, nullptr);
}

bool ReportLostOutput() {
  if (lostOutputError == 0) return false;
  // "name: write error: cause" in one write, as standard error is shared.
  char line[256];
  const int length = std::snprintf(line, sizeof line, "%s: write error: %s\n",
                                   program_invocation_short_name, std::strerror(lostOutputError));
  if (length > 0) {
    const std::size_t size = std::min(static_cast<std::size_t>(length), sizeof line - 1);
    if (write(STDERR_FILENO, line, size) < 0) {
      // standard error is gone too: the exit code is all that is left
    }
  }
  return true;
}

bool BreakRequested() {
  return breakFlag != 0;
}
void RequestBreak() {
  breakFlag = 1;
}
void ClearBreak() {
  breakFlag = 0;
}

void ExitProcess(int code) {
  std::exit(code);
}

void UseScriptedTerminal(ConsoleKind kind, WindowSize window, ReadByteFunction read,
                         WriteBytesFunction write, DiscardFunction discard) {
  state.kind = kind;
  state.window = window;
  state.scriptedRead = read;
  state.scriptedWrite = write;
  state.scriptedDiscard = discard;
}

}  // namespace console::platform
