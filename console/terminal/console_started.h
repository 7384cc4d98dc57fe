// Private: whether the console has been started, for the operations that
// start it themselves when a program has not called ConsoleStart.
#pragma once

namespace console {

// Set once by ConsoleStart; read by every console and input operation.
extern bool consoleStarted;

// ConsoleStart, for an operation that found the console not yet started.
void StartConsoleOnFirstUse();

// One test of a flag on the way of every operation; the start itself is
// kept out of line, off the operations' path.
inline void EnsureConsoleStarted() {
  if (!consoleStarted) [[unlikely]]
    StartConsoleOnFirstUse();
}

}  // namespace console
