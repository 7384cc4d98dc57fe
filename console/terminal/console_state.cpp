#include "terminal/console_state.h"

#include "run/run_end.h"

namespace console {

ConsoleState consoleState;

// Piece by piece, not from a whole fresh ConsoleState: that would be a
// temporary of tens of kilobytes, more than a web page's stack may hold, and
// a line record's characters past its count are never read.
void ConsoleState::Reset() {
  screen = Screen{};
  lineRecord.count = 0;
  lineToRedraw.count = 0;
  pendingKeyCode = -1;
  keys = KeyReaderState{};
  buffer = InputBuffer{};
  learnedCells = LearnedClusters{};
  ioError = 0;
}

std::uint16_t PendingIoError() {
  return consoleState.ioError;
}
void RaiseIoError(std::uint16_t code) {
  consoleState.ioError = code;
}

}  // namespace console
