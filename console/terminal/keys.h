// Private: turns the bytes a terminal sends into key presses.
#pragma once

#include <cstdint>
#include <optional>

#include "terminal/key_codes.h"
#include "terminal/key_event.h"

namespace console {

// One key press, or the news that came instead (`event`). An ordinary key
// has its character code; an extended key (cursor, editing, function keys,
// Alt+key, Esc followed at once by any byte but Ctrl+C, which stays
// Ctrl+Break) has code 0 and a second code.
struct Key {
  std::uint8_t code;
  std::uint8_t secondCode;  // meaningful when extended
  bool extended;
  KeyEvent event;       // kNone for a key press
  std::uint8_t length;  // bytes of a character key as the terminal sent it
  char bytes[4];
};

// How long the rest of a key may take to arrive after its first byte; a lone
// Esc is told from the start of a sequence by this wait.
inline constexpr int kSequenceWaitMs = 30;

// Reads bytes until one whole key has arrived, or news came in its place
// (Key::event). Ctrl+C (and the SIGINT that stands for it) reads as key code
// 3 and requests Ctrl+Break.
Key ReadKey();

// Where the terminal's cursor is, 1-based, as its report gives it.
struct CursorReport {
  int row;
  int column;
};
// Waits at most timeoutMs for the answer to ESC [ 6 n, written just before;
// keys typed meanwhile stay for ReadKey, in order. None when no answer came.
std::optional<CursorReport> ReadCursorReport(int timeoutMs);

}  // namespace console
