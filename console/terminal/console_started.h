// Private: whether the console has been started, for the operations that
// start it themselves when a program has not called ConsoleStart.
#pragma once

#include "terminal/console_state.h"

namespace console {

// ConsoleStart, for an operation that found the console not yet started.
void StartConsoleOnFirstUse();

// One test of a flag on the way of every operation; the start itself is
// kept out of line, off the operations' path.
inline void EnsureConsoleStarted() {
  if (!consoleState.started) [[unlikely]]
    StartConsoleOnFirstUse();
}

}  // namespace console
