// Private to the POSIX side's files: its state, the flags its signal
// handlers share with the run, and what each file gives the others.
#pragma once

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>

#include "platform/platform.h"

namespace console::platform::posix {

inline constexpr WindowSize kDefaultWindow{80, 25};
// SIGINT, SIGTSTP, SIGWINCH and SIGCONT, while the console is open.
inline constexpr std::size_t kHandledSignalCount = 4;

// The POSIX side's state: OpenConsole takes the terminal and the signals,
// CloseConsole hands back what it took.
struct State {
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
  CharacterEncoding encoding = CharacterEncoding::kUtf8;
  bool printableHighBytes[128] = {};  // bytes 0x80..0xFF, under kSingleByte
  int wakeReadFd = -1;                // the wait's end of its self-pipe, -1 while there is none
  sig_atomic_t continuesTakenUp = 0;  // of the SIGCONTs, the ones the reader has taken up
  struct sigaction savedHandlers[kHandledSignalCount] = {};  // what the handled signals had
};
extern State state;

// Written by the signal handlers, so each is a volatile sig_atomic_t.
struct SignalFlags {
  volatile sig_atomic_t rawModeActive = 0;
  volatile sig_atomic_t windowChanged = 0;     // for Window(): the size is to be read again
  volatile sig_atomic_t resizeUnreported = 0;  // for the reader: kResized is due
  volatile sig_atomic_t continueCount = 0;  // SIGCONTs so far, for the stop handler and the reader
  volatile sig_atomic_t stoppedBySelf = 0;  // a stop the SIGTSTP handler saw happen
  volatile sig_atomic_t wakeWriteFd = -1;   // the handlers' end of the self-pipe
};
extern SignalFlags signalFlags;

// Whether the console is a terminal rather than the plain streams; asked
// for every byte read, so it is inline.
inline bool IsTerminal() {
  return state.terminalFd >= 0;
}

// Terminal modes (posix_platform_terminal_modes.cpp). Those marked
// async-signal-safe are the signal handlers' too.
bool InForeground();             // async-signal-safe
void RestoreTerminalSettings();  // async-signal-safe
bool PutRawSettings();           // async-signal-safe
bool StillRaw();
WindowSize TerminalWindow(int fd);
bool OpenKeyboardTerminal();
void CloseTerminal();

// Signals and job control (posix_platform_signals.cpp).
void InstallSignalHandling();
void RestoreSignalHandling();
[[noreturn]] void EndOnHangUp();
bool ContinuedSinceLastLook();
bool TakeUpContinue();

// The wake pipe and the wait (posix_platform_wake_pipe.cpp).
void WakeTheWait();  // async-signal-safe
void OpenWakePipe();
void CloseWakePipe();
enum class Waited { kReady, kTimedOut, kWoken, kFailed };
Waited WaitForInput(int timeoutMs);

}  // namespace console::platform::posix
