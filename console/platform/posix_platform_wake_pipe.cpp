// The POSIX side's wait for input: poll on the input and on a pipe that the
// handlers of the signals it waits for write a byte to. A signal that comes
// after the flags were looked at still ends the wait at once, so no signal
// has to be blocked around it, and poll takes any descriptor. pselect's sets
// end at FD_SETSIZE, and ppoll, which would unblock the signals for the wait
// alone, is not on every POSIX system.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_platform.h"
#include "platform/system_console.h"

namespace console::platform::posix {
namespace {

void DrainWakePipe() {
  char bytes[64];
  while (read(state.wakeReadFd, bytes, sizeof bytes) > 0) {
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

}  // namespace

void WakeTheWait() {
  const int savedErrno = errno;
  const char byte = 0;
  if (signalFlags.wakeWriteFd >= 0 && write(signalFlags.wakeWriteFd, &byte, 1) < 0) {
    // full: a byte is waiting already, which is all the wait needs
  }
  errno = savedErrno;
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
  state.wakeReadFd = readEnd;
  signalFlags.wakeWriteFd = writeEnd;
}

void CloseWakePipe() {
  if (state.wakeReadFd < 0) return;
  const int writeEnd = signalFlags.wakeWriteFd;
  signalFlags.wakeWriteFd = -1;
  close(writeEnd);
  close(state.wakeReadFd);
  state.wakeReadFd = -1;
}

// Waits at most timeoutMs (forever when negative) for input and for the
// signals whose handlers wake it. The callers look at the flags those
// handlers set before they call this.
Waited WaitForInput(int timeoutMs) {
  pollfd watched[2] = {{state.inputFd, POLLIN, 0}, {state.wakeReadFd, POLLIN, 0}};
  const int ready = poll(watched, state.wakeReadFd >= 0 ? 2 : 1, timeoutMs);
  if (ready == 0) return Waited::kTimedOut;
  if (ready < 0) {
    if (errno == EINTR) return Waited::kWoken;
    SetReadError(static_cast<SystemError>(errno));
    return Waited::kFailed;
  }
  if (state.wakeReadFd >= 0 && watched[1].revents != 0) {
    DrainWakePipe();
    return Waited::kWoken;
  }
  return Waited::kReady;
}

}  // namespace console::platform::posix
