// The POSIX side's signals and job control: Ctrl+Break, the window's size,
// a stop and a continue, and every signal that ends the process, which must
// leave the terminal as the user had it.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix_platform.h"

namespace console::platform::posix {
namespace {

extern "C" void OnInterrupt(int) {
  RequestBreak();
  WakeTheWait();
}

extern "C" void OnWindowChange(int) {
  signalFlags.windowChanged = 1;
  signalFlags.resizeUnreported = 1;
  WakeTheWait();
}

// SIGCONT, after any stop, SIGSTOP included, and also without one: the
// reading loop takes it up.
extern "C" void OnContinue(int) {
  signalFlags.continueCount = signalFlags.continueCount + 1;
  WakeTheWait();
}

// Whether a SIGPIPE is the kernel's answer to one of our own writes, which
// then fails with EPIPE and is dealt with there; one sent by anyone else
// ends the process as usual.
bool FromOwnWrite(const siginfo_t& info) {
  return info.si_code == SI_USER && info.si_pid == getpid();
}

// abort(), which the program's own code calls (or the C++ run-time's, for an
// escaping exception), never from inside the console's output: the text of
// the statement is whole and can go out. One sent from outside may come at
// any moment, and leaves it.
bool AbortOfOwnCode(int signal, const siginfo_t& info) {
  return signal == SIGABRT && info.si_code <= 0 && info.si_pid == getpid();
}

// The collector's flush makes only write and poll calls, async-signal-safe.
void FlushConsoleFromSignal() {
  if (state.open) FlushConsole();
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
// still restore the terminal. Static, as the run takes no dynamic memory;
// its pages cost nothing until a handler runs on them.
constexpr std::size_t kSignalStackSize = 64 * 1024;
alignas(16) char signalStack[kSignalStackSize];

extern "C" void OnStop(int);

// The signals the console handles while it is open; what they had before is
// kept in the state, in this order.
struct HandledSignal {
  int number;
  // Ignored from the start, it stays ignored: the user (or a shell starting
  // a background job) chose that.
  bool ignoredStaysIgnored;
};

constexpr HandledSignal kHandledSignals[kHandledSignalCount] = {
    {SIGINT, true},
    {SIGTSTP, true},
    {SIGWINCH, false},
    {SIGCONT, false},
};

// A switch, not a column of the table: a table of function pointers would be
// data the loader writes.
void (*HandlerOf(int number))(int) {
  switch (number) {
    case SIGINT:
      return OnInterrupt;
    case SIGTSTP:
      return OnStop;
    case SIGWINCH:
      return OnWindowChange;
    default:
      return OnContinue;
  }
}

// No SA_RESTART anywhere: a waiting poll must wake up.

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
  const bool wasRaw = signalFlags.rawModeActive != 0;
  RestoreTerminalSettings();
  const sig_atomic_t continuesBefore = signalFlags.continueCount;
  SetHandler(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT, whose handler runs before raise returns
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  SetHandler(SIGTSTP, OnStop);
  if (signalFlags.continueCount != continuesBefore) {
    signalFlags.stoppedBySelf = 1;
    signalFlags.windowChanged = 1;  // it may have been resized meanwhile
  } else if (wasRaw) {
    PutRawSettings();
  }
  errno = savedErrno;
}

template <typename Visit>
void ForEachEndingSignal(Visit visit) {
  for (const int signal : kEndingSignals) visit(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

// Kept to the end: a signal may come while the process exits.
void GiveHandlersTheirStack() {
  stack_t alternate{};
  alternate.ss_sp = signalStack;
  alternate.ss_size = kSignalStackSize;
  sigaltstack(&alternate, nullptr);
}

// The ending signals' handler stays in place when the console closes: with
// the terminal no longer raw it does just what the default action does, and
// the run ends right after anyway. A signal ignored from the start (nohup)
// stays ignored; SIGHUP so ignored makes a hang-up the end of the input.
void InstallEndingSignalHandler() {
  GiveHandlersTheirStack();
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

}  // namespace

void InstallSignalHandling() {
  for (std::size_t i = 0; i < kHandledSignalCount; ++i) {
    const HandledSignal& handled = kHandledSignals[i];
    struct sigaction& saved = state.savedHandlers[i];
    sigaction(handled.number, nullptr, &saved);
    if (handled.ignoredStaysIgnored && saved.sa_handler == SIG_IGN) continue;
    SetHandler(handled.number, HandlerOf(handled.number));
  }
  InstallEndingSignalHandler();
}

void RestoreSignalHandling() {
  for (std::size_t i = 0; i < kHandledSignalCount; ++i) {
    sigaction(kHandledSignals[i].number, &state.savedHandlers[i], nullptr);
  }
}

// The terminal went away under the program: end as its hang-up would.
void EndOnHangUp() {
  RestoreTerminalSettings();
  RestoreSignalHandling();
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

// Whether the program has been continued since the reader last looked.
bool ContinuedSinceLastLook() {
  const sig_atomic_t continues = signalFlags.continueCount;
  if (continues == state.continuesTakenUp) return false;
  state.continuesTakenUp = continues;
  return true;
}

// After a continue: whether the line is to be drawn again now. A stop is
// known from the SIGTSTP handler, or by the settings others left on the
// terminal; a continue without either changed nothing on the screen. From
// the background nothing is touched: the drawing waits for the foreground.
bool TakeUpContinue() {
  signalFlags.windowChanged = 1;  // a resize while stopped reached the shell, not us
  const bool stopped = signalFlags.stoppedBySelf != 0;
  signalFlags.stoppedBySelf = 0;
  if (stopped || !StillRaw()) state.redrawOwed = true;
  if (!InForeground() || !state.redrawOwed) return false;
  state.redrawOwed = false;
  PutRawSettings();
  return true;
}

}  // namespace console::platform::posix
