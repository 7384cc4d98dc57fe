// The POSIX side's terminal modes: the terminal opened for the console, made
// raw, and given back its user's settings, from the foreground only.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix_platform.h"

namespace console::platform::posix {
namespace {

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

bool DeclaresItselfDumb() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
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
  if (tcsetattr(fd, TCSANOW, &state.rawSettings) == 0) signalFlags.rawModeActive = 1;
  state.rawAsHeld = state.rawSettings;
  tcgetattr(fd, &state.rawAsHeld);
  return true;
}

}  // namespace

// Whether the program's process group is the terminal's foreground one. A
// terminal that is not the controlling one (opened under its name, without
// a controlling terminal) has no job control: the program is its foreground.
bool InForeground() {
  const pid_t group = tcgetpgrp(state.terminalFd);
  return group == getpgrp() || (group < 0 && errno == ENOTTY);
}

// Only from the foreground: from the background tcsetattr would stop the
// program (SIGTTOU) and change the settings of whoever has the terminal,
// and the shell that has it puts its own back anyway.
void RestoreTerminalSettings() {
  if (!signalFlags.rawModeActive) return;
  signalFlags.rawModeActive = 0;
  const int savedErrno = errno;
  if (InForeground()) tcsetattr(state.terminalFd, TCSANOW, &state.savedSettings);
  errno = savedErrno;
}

// Puts the raw settings (back) on the terminal, from the foreground only.
bool PutRawSettings() {
  const int savedErrno = errno;
  const bool put = InForeground() && tcsetattr(state.terminalFd, TCSANOW, &state.rawSettings) == 0;
  if (put) signalFlags.rawModeActive = 1;
  errno = savedErrno;
  return put;
}

// Whether the terminal still holds the program's raw settings; one that
// cannot tell (it has gone) counts as untouched: the next read finds out.
bool StillRaw() {
  termios now{};
  if (tcgetattr(state.terminalFd, &now) != 0) return true;
  return SameSettings(now, state.rawAsHeld);
}

WindowSize TerminalWindow(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return kDefaultWindow;
  }
  return WindowSize{size.ws_col, size.ws_row};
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

void CloseTerminal() {
  if (!IsTerminal()) return;
  close(state.terminalFd);
  state.terminalFd = -1;
}

}  // namespace console::platform::posix
