// Private: the key codes, and by table the PC keyboard's second code of each
// key a terminal sends as a control sequence or as Esc and a character; the
// key reader (keys.cpp) finds where a key's bytes end.
#pragma once

#include <cassert>
#include <cstdint>

namespace console {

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

}  // namespace console

namespace console::key_codes {

enum class Modifier { kNone, kShift, kAlt, kCtrl };

// Numeric parameters of a control sequence: the first two are all a key uses.
struct Parameters {
  int values[2] = {0, 0};
  int count = 0;
  void Add(int byte) {
    if (byte == ';') {
      ++count;
    } else if (byte >= '0' && byte <= '9' && count < 2) {
      int& value = values[count];
      if (value < 1000) value = value * 10 + (byte - '0');
    }
  }
  int Value(int index, int fallback) const {
    assert(index >= 0 && index < 2);
    return (index <= count && values[index] != 0) ? values[index] : fallback;
  }
};

// F1..F12 (`number` 1..12) with a modifier.
std::uint8_t FunctionKeyCode(int number, Modifier modifier);

// The key of a complete CSI or SS3 sequence, by its parameters and final byte.
std::uint8_t SequenceKeyCode(const Parameters& parameters, char final);

// Alt+character, as the PC keyboard numbers it.
std::uint8_t AltKeyCode(int byte);

}  // namespace console::key_codes
