#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace console::platform {
namespace {

constexpr WindowSize kDefaultWindow{80, 25};
// Enough for any statement of the programs; a longer text goes out in parts.
constexpr std::size_t kOutputCapacity = 4096;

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
volatile sig_atomic_t breakFlag = 0;
volatile sig_atomic_t rawModeActive = 0;
volatile sig_atomic_t windowChanged = 0;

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

// Restores the terminal, then lets the signal end the process as it would
// have: the handler was installed with SA_RESETHAND, so the re-raised signal
// takes its default action once this handler returns.
extern "C" void OnEndingSignal(int signal) {
  RestoreTerminalSettings();
  raise(signal);
}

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
    {SIGINT, OnInterrupt, false, {}},   {SIGTERM, OnEndingSignal, true, {}},
    {SIGHUP, OnEndingSignal, true, {}}, {SIGQUIT, OnEndingSignal, true, {}},
    {SIGTSTP, OnStop, false, {}},       {SIGWINCH, OnWindowChange, false, {}},
};

void Install(const HandledSignal& handled, struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = handled.handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = handled.resetOnDelivery ? SA_RESETHAND : 0;
  sigaction(handled.number, &action, saved);
}

// Stopped from outside: the terminal is the shell's while the program is
// stopped, and raw again once it continues.
extern "C" void OnStop(int) {
  const bool wasRaw = rawModeActive != 0;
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
  if (wasRaw && tcsetattr(state.terminalFd, TCSANOW, &state.rawSettings) == 0) rawModeActive = 1;
  windowChanged = 1;  // it may have been resized meanwhile
}

termios RawSettings(termios settings) {
  settings.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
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

void InstallSignalHandling() {
  for (HandledSignal& handled : handledSignals) Install(handled, &handled.saved);
}

void RestoreSignalHandling() {
  for (const HandledSignal& handled : handledSignals) {
    sigaction(handled.number, &handled.saved, nullptr);
  }
}

bool OpenControllingTerminal() {
  // Our own open file description of the terminal, so that non-blocking
  // reads do not change the shell's.
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  if (tcgetattr(fd, &state.savedSettings) != 0) {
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

// Waits for input or the Ctrl+Break signal without a race between the two:
// SIGINT stays blocked except inside ppoll.
int WaitForInput(int timeoutMs) {
  sigset_t interruptOnly, previous;
  sigemptyset(&interruptOnly);
  sigaddset(&interruptOnly, SIGINT);
  sigprocmask(SIG_BLOCK, &interruptOnly, &previous);
  int result = 0;
  if (breakFlag) {
    result = kInterrupted;
  } else {
    pollfd input{state.inputFd, POLLIN, 0};
    timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    const int ready = ppoll(&input, 1, timeoutMs < 0 ? nullptr : &timeout, &previous);
    if (ready == 0) result = kTimedOut;
    if (ready < 0) result = errno == EINTR ? kInterrupted : kEndOfInput;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

// Writes all bytes to the console's device.
void WriteToConsoleDevice(const char* bytes, std::size_t count) {
  if (state.scriptedWrite != nullptr) {
    state.scriptedWrite(bytes, count);
    return;
  }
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
      return;  // a closed or broken standard output: the text has nowhere to go
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void OpenConsole() {
  breakFlag = 0;
  pendingOutputLength = 0;
  if (state.scriptedRead != nullptr) return;
  if (!OpenControllingTerminal()) {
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

int ReadConsoleByte(int timeoutMs) {
  if (state.scriptedRead != nullptr) {
    return breakFlag ? kInterrupted : state.scriptedRead(timeoutMs);
  }
  for (;;) {
    // The terminal is read without blocking, so a byte already typed costs
    // one system call; only when none is there does the wait begin.
    if (IsTerminal()) {
      if (breakFlag) return kInterrupted;
      const int byte = ReadTypedByte();
      if (byte >= 0) return byte;
    }
    const int waited = WaitForInput(timeoutMs);
    if (waited == kTimedOut) return kTimedOut;
    if (waited == kInterrupted) {
      if (breakFlag) return kInterrupted;
      continue;  // another signal woke us
    }
    if (IsTerminal()) continue;
    unsigned char byte;
    const ssize_t count = read(state.inputFd, &byte, 1);
    if (count == 1) return byte;
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return kEndOfInput;
  }
}

void DiscardTypeAhead() {
  if (state.scriptedRead != nullptr) {
    state.scriptedDiscard();
    return;
  }
  if (IsTerminal()) tcflush(state.terminalFd, TCIFLUSH);
}

void WriteConsole(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (pendingOutputLength == kOutputCapacity) FlushConsole();
    pendingOutput[pendingOutputLength++] = bytes[i];
  }
}

void FlushConsole() {
  if (pendingOutputLength == 0) return;
  const std::size_t count = pendingOutputLength;
  pendingOutputLength = 0;  // a hang-up while writing ends the run; nothing is written twice
  WriteToConsoleDevice(pendingOutput, count);
}

void WriteStandardOutput(const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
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
