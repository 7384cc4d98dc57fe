// Private: turns the bytes a terminal sends into key presses.
#pragma once

#include <cstdint>
#include <optional>

namespace console {

// What a read gave when it gave no key press.
enum class KeyEvent : std::uint8_t {
  kNone,        // a key press
  kEndOfInput,  // plain input ran out: no key will ever come
  kContinued,   // the program was stopped and has continued
  kResized,     // the window's size has changed
  kReadFailed,  // the input could not be read
};

// One key press. An ordinary key has its character code; an extended key
// (cursor, editing, function keys, Alt+key, Esc followed at once by any byte)
// has code 0 and a second code.
struct Key {
  std::uint8_t code;
  std::uint8_t secondCode;  // meaningful when extended
  bool extended;
  KeyEvent event;       // kNone for a key press
  std::uint8_t length;  // bytes of a character key as the terminal sent it
  char bytes[4];
};

// The key codes the layer acts on, named once for the decoder, the line
// editor and the key wait.
inline constexpr std::uint8_t kKeyCtrlA = 1;
inline constexpr std::uint8_t kKeyCtrlC = 3;  // also the code Ctrl+Break reads as
inline constexpr std::uint8_t kKeyCtrlD = 4;
inline constexpr std::uint8_t kKeyCtrlF = 6;
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyLineFeed = 10;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyCtrlS = 19;
inline constexpr std::uint8_t kKeyCtrlZ = 26;
inline constexpr std::uint8_t kKeyEscape = 27;
inline constexpr std::uint8_t kKeyDelete = 0x7F;  // what most terminals send for Backspace

// Second codes of the PC keyboard's extended keys, as the key wait returns
// them after a 0; the decoder maps every other key from these.
namespace second_code {
inline constexpr std::uint8_t kUnknown = 0;  // a key the PC keyboard has no code for
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10: 59..68
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kCentre = 76,
                              kRight = 77, kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82,
                              kDelete = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift+F1..F10: 84..93
inline constexpr std::uint8_t kCtrlF1 = 94;   // Ctrl+F1..F10: 94..103
inline constexpr std::uint8_t kAltF1 = 104;   // Alt+F1..F10: 104..113
inline constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116;
inline constexpr std::uint8_t kF11 = 133, kF12 = 134;
}  // namespace second_code

// How long the rest of a key may take to arrive after its first byte; a lone
// Esc is told from the start of a sequence by this wait.
inline constexpr int kSequenceWaitMs = 30;

// Reads bytes until one whole key has arrived. Ctrl+C (and the SIGINT that
// stands for it) reads as key code 3 and requests Ctrl+Break.
Key ReadKey();

// Drops a byte kept back from the previous key (for tests and start-up).
void ResetKeyReader();

// Where the terminal's cursor is, 1-based, as its report gives it.
struct CursorReport {
  int row;
  int column;
};
// Waits at most timeoutMs for the answer to ESC [ 6 n, written just before;
// keys typed meanwhile stay for ReadKey, in order. None when no answer came.
std::optional<CursorReport> ReadCursorReport(int timeoutMs);

}  // namespace console
