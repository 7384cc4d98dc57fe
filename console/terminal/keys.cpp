#include "terminal/keys.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iterator>

#include "platform/platform.h"

namespace console {
namespace {

// A byte read while looking for the end of one key but belonging to the next.
int keptBack = -1;
// A continue after a stop or a resize, noticed in the middle of a key:
// reported next.
KeyEvent pendingEvent = KeyEvent::kNone;

bool IsEvent(int byte) {
  return byte == platform::kContinued || byte == platform::kResized;
}

// Bytes typed while the terminal was asked where its cursor is, read before
// any that follow them.
struct TypedWhileAsking {
  int bytes[64];
  std::size_t first = 0;
  std::size_t count = 0;
  void Add(int byte) {
    if (count < std::size(bytes)) bytes[(first + count++) % std::size(bytes)] = byte;
  }
  // No room left for a report's worth of bytes given back.
  bool NearlyFull() const { return count + 16 >= std::size(bytes); }
  int Take() {
    const int byte = bytes[first];
    first = (first + 1) % std::size(bytes);
    --count;
    return byte;
  }
};
TypedWhileAsking typedWhileAsking;
// A cursor report asked for came after its wait: it is no key when it comes.
bool lateCursorReport = false;

void NoteEvent(int byte) {
  // A continue draws the whole line again, which covers a resize too.
  if (pendingEvent != KeyEvent::kContinued) {
    pendingEvent = byte == platform::kContinued ? KeyEvent::kContinued : KeyEvent::kResized;
  }
}

int NextByte(int timeoutMs) {
  if (keptBack >= 0) {
    const int byte = keptBack;
    keptBack = -1;
    return byte;
  }
  if (typedWhileAsking.count > 0) return typedWhileAsking.Take();
  const int byte = platform::ReadConsoleByte(timeoutMs);
  if (!IsEvent(byte)) return byte;
  NoteEvent(byte);
  return platform::kTimedOut;  // the key so far stands as cut short by silence
}

// Picks ESC [ row ; column R out of the bytes read; any other byte is typed.
class CursorReportReader {
 public:
  // Takes one byte; true once a whole report has come.
  bool Take(int byte) {
    if (Fits(byte)) {
      held_[heldCount_++] = byte;
      if (byte == 'R') return true;
      if (byte >= '0' && byte <= '9') {
        int& value = semicolon_ ? column_ : row_;
        if (value < 100000) value = value * 10 + (byte - '0');
      }
      if (byte == ';') semicolon_ = true;
      return false;
    }
    GiveBackHeld();
    if (byte == kKeyEscape) return Take(byte);
    typedWhileAsking.Add(byte);
    return false;
  }
  // What was held as the start of a report is typed after all.
  void GiveBackHeld() {
    for (std::size_t i = 0; i < heldCount_; ++i) typedWhileAsking.Add(held_[i]);
    *this = CursorReportReader{};
  }
  CursorReport Report() const { return CursorReport{row_, column_}; }

 private:
  bool Fits(int byte) const {
    if (heldCount_ == 0) return byte == kKeyEscape;
    if (heldCount_ == 1) return byte == '[';
    if (heldCount_ == std::size(held_)) return false;
    if (byte >= '0' && byte <= '9') return true;
    const int last = held_[heldCount_ - 1];
    const bool afterDigit = last >= '0' && last <= '9';
    if (byte == ';') return afterDigit && !semicolon_;
    return byte == 'R' && afterDigit && semicolon_;
  }

  int held_[16] = {};
  std::size_t heldCount_ = 0;
  bool semicolon_ = false;
  int row_ = 0;
  int column_ = 0;
};

void KeepBack(int byte) {
  keptBack = byte;
}

Key CharacterKey(std::uint8_t code) {
  // On a terminal in raw mode Ctrl+C is this platform's Ctrl+Break.
  if (code == kKeyCtrlC) platform::RequestBreak();
  // Made whole, in registers: a key stored field by field and read back at
  // once would stall the processor on every byte of a paste.
  return Key{.code = code,
             .secondCode = 0,
             .extended = false,
             .event = KeyEvent::kNone,
             .length = 1,
             .bytes = {static_cast<char>(code)}};
}

Key ExtendedKey(std::uint8_t secondCode) {
  Key key{};
  key.extended = true;
  key.secondCode = secondCode;
  return key;
}

namespace code = second_code;

enum class Modifier { kNone, kShift, kAlt, kCtrl };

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

std::uint8_t FunctionKeyCode(int number, Modifier modifier) {  // number 1..12
  return (number <= 10 ? FunctionKeyRow(number) : kF11AndF12[number - 11]).With(modifier);
}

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
    return (index <= count && values[index] != 0) ? values[index] : fallback;
  }
};

// What reading the rest of a sequence produced.
struct SequenceEnd {
  bool complete;
  int byte;  // the final byte, or the byte that cut the sequence short
};

bool IsFinalByte(int byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool IsParameterOrIntermediate(int byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

// Reads parameter and intermediate bytes up to the final byte, however many.
SequenceEnd ReadSequenceBody(int first, Parameters& parameters) {
  int byte = first;
  while (IsParameterOrIntermediate(byte)) {
    parameters.Add(byte);
    byte = NextByte(kSequenceWaitMs);
  }
  return SequenceEnd{IsFinalByte(byte), byte};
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

bool IsControl(int byte) {
  return byte >= 0 && (byte < 0x20 || byte == 0x7F);
}

std::size_t Utf8ContinuationCount(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// The byte after some leads has a narrower range: that keeps out overlong
// forms, surrogates and values past U+10FFFF.
bool FitsAfter(int lead, std::size_t index, int byte) {
  int low = 0x80, high = 0xBF;
  if (index == 1 && lead == 0xE0) low = 0xA0;
  if (index == 1 && lead == 0xED) high = 0x9F;
  if (index == 1 && lead == 0xF0) low = 0x90;
  if (index == 1 && lead == 0xF4) high = 0x8F;
  return byte >= low && byte <= high;
}

// A character's bytes; a byte that cannot continue it is the next key.
Key Utf8Key(int lead) {
  Key key = CharacterKey(static_cast<std::uint8_t>(lead));
  const std::size_t continuations = Utf8ContinuationCount(lead);
  for (std::size_t i = 1; i <= continuations; ++i) {
    const int byte = NextByte(kSequenceWaitMs);
    if (!FitsAfter(lead, i, byte)) {
      if (byte >= 0) KeepBack(byte);
      break;
    }
    key.bytes[key.length++] = static_cast<char>(byte);
  }
  return key;
}

Key EventKey(KeyEvent event) {
  Key key{};
  key.event = event;
  return key;
}

// The pending continue or resize as a key of its own.
Key TakePendingEvent() {
  const Key key = EventKey(pendingEvent);
  pendingEvent = KeyEvent::kNone;
  return key;
}

// In a single-byte encoding a byte above ASCII is a whole character.
bool OneByteCharacters() {
  return platform::TerminalEncoding() == platform::CharacterEncoding::kSingleByte;
}

}  // namespace

void ResetKeyReader() {
  keptBack = -1;
  pendingEvent = KeyEvent::kNone;
  typedWhileAsking = TypedWhileAsking{};
  lateCursorReport = false;
}

std::optional<CursorReport> ReadCursorReport(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  CursorReportReader reader;
  for (;;) {
    // Keys pasted ahead of the answer are kept, not dropped, for the wait's sake.
    if (typedWhileAsking.NearlyFull()) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int byte = platform::ReadConsoleByte(static_cast<int>(std::max<long long>(left, 0)));
    if (IsEvent(byte)) {
      NoteEvent(byte);
      continue;
    }
    if (byte == platform::kTimedOut) break;
    if (byte < 0) {  // the end of the input or a break: the key reader's to act on
      reader.GiveBackHeld();
      typedWhileAsking.Add(byte);
      return std::nullopt;
    }
    if (reader.Take(byte)) return reader.Report();
  }
  reader.GiveBackHeld();
  lateCursorReport = true;
  return std::nullopt;
}

Key ReadKey() {
  if (pendingEvent != KeyEvent::kNone) return TakePendingEvent();
  int byte = NextByte(-1);
  // Esc, Esc and a key: Alt with that key, read as one extended key.
  bool alt = false;
  for (;;) {
    if (pendingEvent != KeyEvent::kNone && byte == platform::kTimedOut) return TakePendingEvent();
    if (byte == platform::kEndOfInput) return EventKey(KeyEvent::kEndOfInput);
    if (byte == platform::kReadFailed) return EventKey(KeyEvent::kReadFailed);
    if (byte == platform::kInterrupted || byte < 0) return CharacterKey(kKeyCtrlC);
    if (byte == kKeyDelete || byte == kKeyBackspace) return CharacterKey(kKeyBackspace);
    if (byte >= 0x80) {
      return OneByteCharacters() ? CharacterKey(static_cast<std::uint8_t>(byte)) : Utf8Key(byte);
    }
    if (byte != kKeyEscape) return CharacterKey(static_cast<std::uint8_t>(byte));

    const int second = NextByte(kSequenceWaitMs);
    if (second < 0) return alt ? ExtendedKey(AltKeyCode(kKeyEscape)) : CharacterKey(kKeyEscape);
    // Ctrl+C stays Ctrl+Break, however closely it follows an Esc.
    if (second == kKeyCtrlC) {
      KeepBack(second);
      return alt ? ExtendedKey(AltKeyCode(kKeyEscape)) : CharacterKey(kKeyEscape);
    }
    if (second == kKeyEscape) {
      alt = true;
      byte = second;
      continue;
    }
    // Whatever byte follows an Esc at once was typed with Alt: Alt+Backspace
    // or Alt+Enter must not reach the line editor as Esc and the key.
    if (second >= 0x80) {
      if (!OneByteCharacters()) Utf8Key(second);
      return ExtendedKey(code::kUnknown);
    }
    if (second != '[' && second != 'O') return ExtendedKey(AltKeyCode(second));

    int first = NextByte(kSequenceWaitMs);
    if (first < 0) return ExtendedKey(AltKeyCode(second));  // Alt+[ or Alt+O
    if (second == '[' && first == '[') {                    // Linux console F1..F5
      const int letter = NextByte(kSequenceWaitMs);
      if (letter >= 'A' && letter <= 'E') {
        return ExtendedKey(FunctionKeyCode(letter - 'A' + 1, Modifier::kNone));
      }
      if (!IsControl(letter)) return ExtendedKey(code::kUnknown);
      byte = letter;  // cut short: the control byte is the next key
      continue;
    }
    Parameters parameters;
    const SequenceEnd end = ReadSequenceBody(first, parameters);
    if (end.complete && end.byte == 'R' && second == '[' && lateCursorReport &&
        parameters.count == 1) {
      lateCursorReport = false;  // the terminal's late answer, not Shift+F3
      alt = false;
      byte = NextByte(-1);
      continue;
    }
    if (end.complete) {
      return ExtendedKey(SequenceKeyCode(parameters, static_cast<char>(end.byte)));
    }
    // A sequence cut short by a control byte (Ctrl+C, another Esc) is dropped
    // and that byte starts the next key; one cut by silence is ignored whole.
    if (end.byte < 0 && end.byte != platform::kInterrupted) return ExtendedKey(code::kUnknown);
    byte = end.byte;
  }
}

}  // namespace console
