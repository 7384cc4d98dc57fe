#include <ctype.h>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/output_collector.h"
#include "platform/platform.h"
#include "platform/posix_platform_streams.h"

namespace console::platform {
namespace {

constexpr WindowSize kDefaultWindow{80, 25};

struct TerminalState {
  ConsoleKind kind = ConsoleKind::kPlainStreams;
  WindowSize window = kDefaultWindow;
  int inputFd = STDIN_FILENO;
  int outputFd = STDOUT_FILENO;
  int terminalFd = -1;  // the controlling terminal, when there is one
  termios savedSettings{};
  termios rawSettings{};
  termios rawAsHeld{};  // the raw settings as the terminal gave them back
  bool open = false;
  // A stop left the line to be drawn again, once the program is in the
  // foreground.
  bool redrawOwed = false;
  bool hangUpEndsInput = false;  // SIGHUP ignored from the start (nohup)
  bool hungUp = false;           // the terminal went away, and that ended the input
  bool inputClosed = false;      // no standard input at all: it ends at once
  int readError = 0;             // why the input could not be read (0: it could)
  CharacterEncoding encoding = CharacterEncoding::kUtf8;
  bool printableHighBytes[128] = {};  // bytes 0x80..0xFF, under kSingleByte
  ScriptedTerminal scripted;
};

TerminalState state;
OutputCollector pendingOutput;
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
volatile sig_atomic_t windowChanged = 0;     // for Window(): the size is to be read again
volatile sig_atomic_t resizeUnreported = 0;  // for the reader: kResized is due
volatile sig_atomic_t continueCount = 0;     // SIGCONTs so far, for the stop handler and the reader
sig_atomic_t continuesTakenUp = 0;           // of those, the ones the reader has taken up
volatile sig_atomic_t stoppedBySelf = 0;     // a stop the SIGTSTP handler saw happen
// The write end of the wait's self-pipe, -1 while there is none.
volatile sig_atomic_t wakeWriteFd = -1;
int wakeReadFd = -1;

// The wait watches a pipe that the handlers of the signals it waits for
// write a byte to: a signal that comes after the flags were looked at still
// ends the wait at once, so no signal has to be blocked around it, and poll
// takes any descriptor. pselect's sets end at FD_SETSIZE, and ppoll, which
// would unblock the signals for the wait alone, is not on every POSIX system.
void WakeTheWait() {
  const int savedErrno = errno;
  const char byte = 0;
  if (wakeWriteFd >= 0 && write(wakeWriteFd, &byte, 1) < 0) {
    // full: a byte is waiting already, which is all the wait needs
  }
  errno = savedErrno;
}

void DrainWakePipe() {
  char bytes[64];
  while (read(wakeReadFd, bytes, sizeof bytes) > 0) {
  }
}

// A new descriptor for `fd` at 3 or above, non-blocking and closed on exec:
// a run started with a standard stream closed would otherwise hand its
// number out here.
int AboveStandardStreams(int fd) {
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  if (moved >= 0) fcntl(moved, F_SETFL, fcntl(moved, F_GETFL) | O_NONBLOCK);
  return moved;
}

// Without the pipe (no descriptor left) a signal still ends the wait as
// poll fails with EINTR, unless it comes just before poll begins.
void OpenWakePipe() {
  int ends[2];
  if (pipe(ends) != 0) return;
  const int readEnd = AboveStandardStreams(ends[0]);
  const int writeEnd = AboveStandardStreams(ends[1]);
  if (readEnd < 0 || writeEnd < 0) {
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
    return;
  }
  wakeReadFd = readEnd;
  wakeWriteFd = writeEnd;
}

void CloseWakePipe() {
  if (wakeReadFd < 0) return;
  const int writeEnd = wakeWriteFd;
  wakeWriteFd = -1;
  close(writeEnd);
  close(wakeReadFd);
  wakeReadFd = -1;
}

// Whether the program's process group is the terminal's foreground one. A
// terminal that is not the controlling one (opened under its name, without
// a controlling terminal) has no job control: the program is its foreground.
// Async-signal-safe.
bool InForeground() {
  const pid_t group = tcgetpgrp(state.terminalFd);
  return group == getpgrp() || (group < 0 && errno == ENOTTY);
}

// Only from the foreground: from the background tcsetattr would stop the
// program (SIGTTOU) and change the settings of whoever has the terminal,
// and the shell that has it puts its own back anyway. Async-signal-safe.
void RestoreTerminalSettings() {
  if (!rawModeActive) return;
  rawModeActive = 0;
  const int savedErrno = errno;
  if (InForeground()) tcsetattr(state.terminalFd, TCSANOW, &state.savedSettings);
  errno = savedErrno;
}

// Puts the raw settings (back) on the terminal, from the foreground only.
// Async-signal-safe.
bool PutRawSettings() {
  const int savedErrno = errno;
  const bool put = InForeground() && tcsetattr(state.terminalFd, TCSANOW, &state.rawSettings) == 0;
  if (put) rawModeActive = 1;
  errno = savedErrno;
  return put;
}

extern "C" void OnInterrupt(int) {
  breakFlag = 1;
  WakeTheWait();
}

extern "C" void OnWindowChange(int) {
  windowChanged = 1;
  resizeUnreported = 1;
  WakeTheWait();
}

// SIGCONT, after any stop, SIGSTOP included, and also without one: the
// reading loop takes it up.
extern "C" void OnContinue(int) {
  continueCount = continueCount + 1;
  WakeTheWait();
}

// Whether a SIGPIPE is the kernel's answer to one of our own writes, which
// then fails with EPIPE and is dealt with there; one sent by anyone else
// ends the process as usual.
bool FromOwnWrite(const siginfo_t& info) {
  return info.si_code == SI_USER && info.si_pid == getpid();
}

void FlushConsoleFromSignal();

// abort(), which the program's own code calls (or the C++ run-time's, for an
// escaping exception), never from inside the console's output: the text of
// the statement is whole and can go out. One sent from outside may come at
// any moment, and leaves it.
bool AbortOfOwnCode(int signal, const siginfo_t& info) {
  return signal == SIGABRT && info.si_code <= 0 && info.si_pid == getpid();
}

// Restores the terminal, then lets the signal end the process as it would
// have: the default action is back, and the signal raised again is delivered
// with it as soon as this handler returns (a fault recurs at once as well).
// Only async-signal-safe calls.
extern "C" void OnEndingSignal(int signal, siginfo_t* info, void*) {
  if (signal == SIGPIPE && FromOwnWrite(*info)) return;
  if (AbortOfOwnCode(signal, *info)) FlushConsoleFromSignal();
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
  // Ignored from the start, it stays ignored: the user (or a shell starting
  // a background job) chose that.
  bool ignoredStaysIgnored;
  struct sigaction saved;
};

// No SA_RESTART anywhere: a waiting poll must wake up.
HandledSignal handledSignals[] = {
    {SIGINT, OnInterrupt, true, {}},
    {SIGTSTP, OnStop, true, {}},
    {SIGWINCH, OnWindowChange, false, {}},
    {SIGCONT, OnContinue, false, {}},
};

void SetHandler(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(number, &action, nullptr);
}

// Stopped from outside: the terminal is the shell's while the program is
// stopped; the reading loop makes it raw again once the program continues in
// the foreground. In an orphaned process group (the program started as
// tmux's pane command, under `script -c`, `ssh -t` or `xterm -e`) the kernel
// discards the stop: then the raw settings go back at once and the run goes
// on as it was.
extern "C" void OnStop(int) {
  const int savedErrno = errno;
  const bool wasRaw = rawModeActive != 0;
  RestoreTerminalSettings();
  const sig_atomic_t continuesBefore = continueCount;
  SetHandler(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT, whose handler runs before raise returns
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  SetHandler(SIGTSTP, OnStop);
  if (continueCount != continuesBefore) {
    stoppedBySelf = 1;
    windowChanged = 1;  // it may have been resized meanwhile
  } else if (wasRaw) {
    PutRawSettings();
  }
  errno = savedErrno;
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

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Whether the terminal still holds the program's raw settings; one that
// cannot tell (it has gone) counts as untouched: the next read finds out.
bool StillRaw() {
  termios now{};
  if (tcgetattr(state.terminalFd, &now) != 0) return true;
  return SameSettings(now, state.rawAsHeld);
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

template <typename Visit>
void ForEachEndingSignal(Visit visit) {
  for (const int signal : kEndingSignals) visit(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

// The ending signals' handler stays in place when the console closes: with
// the terminal no longer raw it does just what the default action does, and
// the run ends right after anyway. A signal ignored from the start (nohup)
// stays ignored; SIGHUP so ignored makes a hang-up the end of the input.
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
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) {
      if (signal == SIGHUP) state.hangUpEndsInput = true;
      return;
    }
    sigaction(signal, &ending, nullptr);
  });
}

void InstallSignalHandling() {
  for (HandledSignal& handled : handledSignals) {
    sigaction(handled.number, nullptr, &handled.saved);
    if (handled.ignoredStaysIgnored && handled.saved.sa_handler == SIG_IGN) continue;
    SetHandler(handled.number, handled.handler);
  }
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
  state.rawAsHeld = state.rawSettings;
  tcgetattr(fd, &state.rawAsHeld);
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

// The terminal is gone: the run ends by its hang-up, or, with SIGHUP ignored
// from the start, goes on without it: the input has ended and nothing more
// is shown.
void TerminalGone() {
  if (!state.hangUpEndsInput) EndOnHangUp();
  state.hungUp = true;
  rawModeActive = 0;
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

enum class Waited { kReady, kTimedOut, kWoken, kFailed };

// Waits at most timeoutMs (forever when negative) for input and for the
// signals whose handlers wake it. The callers look at the flags those
// handlers set before they call this.
Waited WaitForInput(int timeoutMs) {
  pollfd watched[2] = {{state.inputFd, POLLIN, 0}, {wakeReadFd, POLLIN, 0}};
  const int ready = poll(watched, wakeReadFd >= 0 ? 2 : 1, timeoutMs);
  if (ready == 0) return Waited::kTimedOut;
  if (ready < 0) {
    if (errno == EINTR) return Waited::kWoken;
    state.readError = errno;
    return Waited::kFailed;
  }
  if (wakeReadFd >= 0 && watched[1].revents != 0) {
    DrainWakePipe();
    return Waited::kWoken;
  }
  return Waited::kReady;
}

// After a continue: whether the line is to be drawn again now. A stop is
// known from the SIGTSTP handler, or by the settings others left on the
// terminal; a continue without either changed nothing on the screen. From
// the background nothing is touched: the drawing waits for the foreground.
bool TakeUpContinue() {
  windowChanged = 1;  // a resize while stopped reached the shell, not us
  const bool stopped = stoppedBySelf != 0;
  stoppedBySelf = 0;
  if (stopped || !StillRaw()) state.redrawOwed = true;
  if (!InForeground() || !state.redrawOwed) return false;
  state.redrawOwed = false;
  PutRawSettings();
  return true;
}

// Writes all bytes to the console's device.
void WriteToConsoleDevice(const char* bytes, std::size_t count) {
  if (state.scripted.write != nullptr) {
    state.scripted.write(bytes, count);
    return;
  }
  if (lostOutputError != 0 || state.hungUp) return;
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
      lostOutputError = errno;  // the end of the run reports it
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

enum class Refill { kFilled, kEnded, kNotYet, kFailed };

// Reads the next block of plain input, once the wait has found it ready.
Refill RefillPlainInput() {
  const ssize_t count = read(state.inputFd, plainInput.bytes, sizeof plainInput.bytes);
  if (count > 0) {
    plainInput.position = 0;
    plainInput.end = static_cast<std::size_t>(count);
    return Refill::kFilled;
  }
  if (count == 0) return Refill::kEnded;
  if (errno == EINTR || errno == EAGAIN) return Refill::kNotYet;
  state.readError = errno;
  return Refill::kFailed;
}

// Puts a seekable input's offset back to the first byte the run did not
// take, as the C library does for its streams; a pipe's read-ahead is lost.
void HandBackUnreadInput() {
  const std::size_t unread = plainInput.end - plainInput.position;
  if (unread > 0) lseek(state.inputFd, -static_cast<off_t>(unread), SEEK_CUR);
  plainInput.position = plainInput.end = 0;  // the block itself is left untouched
}

// A standard input that is not open at all holds nothing: its end comes at
// once. One open for writing only cannot be read: the first read fails.
void LookAtStandardInput() {
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  state.inputClosed = flags < 0;
  state.readError = flags >= 0 && (flags & O_ACCMODE) == O_WRONLY ? EBADF : 0;
}

// Whether the program has been continued since the reader last looked.
bool ContinuedSinceLastLook() {
  const sig_atomic_t continues = continueCount;
  if (continues == continuesTakenUp) return false;
  continuesTakenUp = continues;
  return true;
}

int ReadTerminalByte(int timeoutMs) {
  for (;;) {
    if (ContinuedSinceLastLook() && TakeUpContinue()) return kContinued;
    if (resizeUnreported) {
      resizeUnreported = 0;
      return kResized;
    }
    if (breakFlag) return kInterrupted;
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
  if (plainInput.position < plainInput.end) {
    if (breakFlag) return kInterrupted;
    return static_cast<unsigned char>(plainInput.bytes[plainInput.position++]);
  }
  for (;;) {
    if (breakFlag) return kInterrupted;
    if (state.readError != 0) return kReadFailed;
    if (state.inputClosed) return kEndOfInput;
    FlushConsole();  // the echo of the block used up goes out before the wait for the next
    const Waited waited = WaitForInput(timeoutMs);
    if (waited == Waited::kTimedOut) return kTimedOut;
    if (waited == Waited::kFailed) return kReadFailed;
    if (waited == Waited::kWoken) continue;
    const Refill refill = RefillPlainInput();
    if (refill == Refill::kEnded) return kEndOfInput;
    if (refill == Refill::kFailed) return kReadFailed;
    if (refill == Refill::kFilled) {
      return static_cast<unsigned char>(plainInput.bytes[plainInput.position++]);
    }
  }
}

// "name: what: cause" in one write, as standard error is shared.
void ReportOnStandardError(const char* what, int error) {
  char line[256];
  const int length = std::snprintf(line, sizeof line, "%s: %s: %s\n", program_invocation_short_name,
                                   what, std::strerror(error));
  if (length > 0) {
    const std::size_t size = std::min(static_cast<std::size_t>(length), sizeof line - 1);
    if (write(STDERR_FILENO, line, size) < 0) {
      // standard error is gone too: the exit code is all that is left
    }
  }
}

}  // namespace

void OpenConsole() {
  // Started again: what the first start took is handed back before it is
  // taken anew, so the settings saved are the user's, never the raw ones.
  if (state.open) CloseConsole();
  breakFlag = 0;
  continuesTakenUp = continueCount;
  pendingOutput.Clear();
  if (state.scripted.read != nullptr) return;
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

void CloseConsole() {
  FlushConsole();
  if (state.scripted.read != nullptr || !state.open) return;
  state.open = false;
  RestoreTerminalSettings();
  RestoreSignalHandling();
  CloseWakePipe();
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
    if (IsTerminal() && !state.hungUp) state.window = TerminalWindow(state.terminalFd);
  }
  return state.window;
}

bool WindowChanged() {
  return windowChanged != 0;
}

int ReadConsoleByte(int timeoutMs) {
  if (state.scripted.read != nullptr) {
    return breakFlag ? kInterrupted : state.scripted.read(timeoutMs);
  }
  return IsTerminal() ? ReadTerminalByte(timeoutMs) : ReadPlainByte(timeoutMs);
}

void DiscardTypeAhead() {
  if (state.scripted.read != nullptr) {
    state.scripted.discard();
    return;
  }
  // From the background tcflush would stop the program, and the keys are
  // the foreground job's anyway.
  if (IsTerminal() && !state.hungUp && InForeground()) tcflush(state.terminalFd, TCIFLUSH);
}

std::string_view PlainInputReadAhead() {
  if (state.scripted.read != nullptr) return {};
  return {plainInput.bytes + plainInput.position, plainInput.end - plainInput.position};
}

void TakePlainInput(std::size_t count) {
  plainInput.position += std::min(count, plainInput.end - plainInput.position);
}

void WriteConsole(const char* bytes, std::size_t count) {
  pendingOutput.Add(bytes, count, WriteToConsoleDevice);
}

void FlushConsole() {
  pendingOutput.Flush(WriteToConsoleDevice);
}

namespace {
// The collector's flush makes only write and poll calls, async-signal-safe.
void FlushConsoleFromSignal() {
  if (state.open) FlushConsole();
}
}  // namespace

// A reader that has gone away must not turn the run's exit code into death
// by SIGPIPE: the signal is ignored for this write, which then just fails.
void WriteStandardOutput(const char* bytes, std::size_t count) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous);
  const int error = WriteAllToDescriptor(STDOUT_FILENO, bytes, count);
  if (error != 0 && lostOutputError == 0) lostOutputError = error;
  sigaction(SIGPIPE, &previous, nullptr);
}

// Manual pages are read with man; "/?" is a path like any other.
HelpConventions Help() {
  return {"man ", "", false};
}

bool ReportLostOutput() {
  if (lostOutputError == 0) return false;
  ReportOnStandardError("write error", lostOutputError);
  return true;
}

void ReportReadError() {
  if (state.readError != 0) ReportOnStandardError("read error", state.readError);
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
  state.scripted = ScriptedTerminal{read, write, discard};
}

}  // namespace console::platform
