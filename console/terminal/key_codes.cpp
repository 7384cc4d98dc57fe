#include "terminal/key_codes.h"

#include <cassert>

namespace console::key_codes {
namespace {

namespace code = second_code;

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4); the strongest wins.
Modifier ModifierOf(int parameter) {
  const int bits = parameter - 1;
  if (bits <= 0) return Modifier::kNone;
  if (bits & 4) return Modifier::kCtrl;
  if (bits & 2) return Modifier::kAlt;
  return Modifier::kShift;
}

// A key's second codes, plain and with each modifier.
struct ModifiedKeyCodes {
  std::uint8_t plain, shift, ctrl, alt;
  std::uint8_t With(Modifier modifier) const {
    switch (modifier) {
      case Modifier::kShift:
        return shift;
      case Modifier::kCtrl:
        return ctrl;
      case Modifier::kAlt:
        return alt;
      case Modifier::kNone:
        break;
    }
    return plain;
  }
};

// F1..F12 as the PC keyboard numbers them: F1..F10 run on from kF1 in each
// column, F11 and F12 stand apart.
constexpr ModifiedKeyCodes FunctionKeyRow(int number) {  // 1..10
  const int offset = number - 1;
  return {static_cast<std::uint8_t>(code::kF1 + offset),
          static_cast<std::uint8_t>(code::kShiftF1 + offset),
          static_cast<std::uint8_t>(code::kCtrlF1 + offset),
          static_cast<std::uint8_t>(code::kAltF1 + offset)};
}
constexpr ModifiedKeyCodes kF11AndF12[2] = {{code::kF11, 135, 137, 139},
                                            {code::kF12, 136, 138, 140}};

struct EditingKeyCodes {
  std::uint8_t plain, ctrl, alt;
};

std::uint8_t EditingKeyCode(std::uint8_t plain, Modifier modifier) {
  static constexpr EditingKeyCodes kTable[] = {
      {code::kHome, 119, 151},     {code::kUp, 141, 152},
      {code::kPageUp, 132, 153},   {code::kLeft, code::kCtrlLeft, 155},
      {code::kCentre, 143, 76},    {code::kRight, code::kCtrlRight, 157},
      {code::kEnd, 117, 159},      {code::kDown, 145, 160},
      {code::kPageDown, 118, 161}, {code::kInsert, 146, 162},
      {code::kDelete, 147, 163},
  };
  for (const EditingKeyCodes& entry : kTable) {
    if (entry.plain != plain) continue;
    if (modifier == Modifier::kCtrl) return entry.ctrl;
    if (modifier == Modifier::kAlt) return entry.alt;
    return entry.plain;
  }
  return code::kUnknown;
}

// The key named by a final letter (CSI or SS3 form), e.g. ESC [ A or ESC O P.
std::uint8_t LetterKeyCode(char final, Modifier modifier) {
  switch (final) {
    case 'A':
      return EditingKeyCode(code::kUp, modifier);
    case 'B':
      return EditingKeyCode(code::kDown, modifier);
    case 'C':
      return EditingKeyCode(code::kRight, modifier);
    case 'D':
      return EditingKeyCode(code::kLeft, modifier);
    case 'E':
      return EditingKeyCode(code::kCentre, modifier);
    case 'H':
      return EditingKeyCode(code::kHome, modifier);
    case 'F':
      return EditingKeyCode(code::kEnd, modifier);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKeyCode(final - 'P' + 1, modifier);
    case 'Z':
      return code::kShiftTab;
    default:
      return code::kUnknown;
  }
}

// The keys named by ESC [ number ~: an editing key or a function key.
struct TildeKey {
  std::uint8_t number;
  std::uint8_t editingKey;   // its plain second code, or 0
  std::uint8_t functionKey;  // 1..12, or 0
};

constexpr TildeKey kTildeKeys[] = {
    {1, code::kHome, 0},
    {2, code::kInsert, 0},
    {3, code::kDelete, 0},
    {4, code::kEnd, 0},
    {5, code::kPageUp, 0},
    {6, code::kPageDown, 0},
    {7, code::kHome, 0},
    {8, code::kEnd, 0},
    {11, 0, 1},
    {12, 0, 2},
    {13, 0, 3},
    {14, 0, 4},
    {15, 0, 5},
    {17, 0, 6},
    {18, 0, 7},
    {19, 0, 8},
    {20, 0, 9},
    {21, 0, 10},
    {23, 0, 11},
    {24, 0, 12},
};

std::uint8_t TildeKeyCode(int number, Modifier modifier) {
  for (const TildeKey& key : kTildeKeys) {
    if (key.number != number) continue;
    if (key.functionKey != 0) return FunctionKeyCode(key.functionKey, modifier);
    return EditingKeyCode(key.editingKey, modifier);
  }
  return code::kUnknown;
}

}  // namespace

std::uint8_t FunctionKeyCode(int number, Modifier modifier) {  // number 1..12
  assert(number >= 1 && number <= 12);
  return (number <= 10 ? FunctionKeyRow(number) : kF11AndF12[number - 11]).With(modifier);
}

// The key of a complete CSI or SS3 sequence.
std::uint8_t SequenceKeyCode(const Parameters& parameters, char final) {
  if (final == '~') {
    return TildeKeyCode(parameters.Value(0, 0), ModifierOf(parameters.Value(1, 1)));
  }
  // ESC [ 1;5D carries the modifier second; the old SS3 form ESC O 5D first.
  const int modifier = parameters.count > 0 ? parameters.Value(1, 1) : parameters.Value(0, 1);
  return LetterKeyCode(final, ModifierOf(modifier));
}

// Alt+character, as the PC keyboard numbers it.
std::uint8_t AltKeyCode(int byte) {
  switch (byte) {
    case kKeyEscape:
      return 1;
    case kKeyBackspace:
    case kKeyDelete:
      return 14;
    case kKeyEnter:
    case kKeyLineFeed:
      return 28;
    case '\t':
      return 165;
    default:
      break;
  }
  static constexpr char kTopRow[] = "qwertyuiop";    // 16..25
  static constexpr char kMiddleRow[] = "asdfghjkl";  // 30..38
  static constexpr char kBottomRow[] = "zxcvbnm";    // 44..50
  const int lower = (byte >= 'A' && byte <= 'Z') ? byte - 'A' + 'a' : byte;
  for (int i = 0; kTopRow[i] != '\0'; ++i) {
    if (kTopRow[i] == lower) return static_cast<std::uint8_t>(16 + i);
  }
  for (int i = 0; kMiddleRow[i] != '\0'; ++i) {
    if (kMiddleRow[i] == lower) return static_cast<std::uint8_t>(30 + i);
  }
  for (int i = 0; kBottomRow[i] != '\0'; ++i) {
    if (kBottomRow[i] == lower) return static_cast<std::uint8_t>(44 + i);
  }
  if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(120 + byte - '1');
  if (byte == '0') return 129;
  if (byte == '-') return 130;
  if (byte == '=') return 131;
  return code::kUnknown;
}

}  // namespace console::key_codes
