#include "terminal/keys.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstddef>
#include <iterator>

#include "platform/platform.h"
#include "terminal/console_state.h"
#include "terminal/key_codes.h"

namespace console {
namespace {

using key_codes::AltKeyCode;
using key_codes::FunctionKeyCode;
using key_codes::Modifier;
using key_codes::Parameters;
using key_codes::SequenceKeyCode;
namespace code = second_code;

bool IsEvent(int byte) {
  return byte == platform::kContinued || byte == platform::kResized;
}

void NoteEvent(int byte) {
  // A continue draws the whole line again, which covers a resize too.
  if (consoleState.keys.pendingEvent != KeyEvent::kContinued) {
    consoleState.keys.pendingEvent =
        byte == platform::kContinued ? KeyEvent::kContinued : KeyEvent::kResized;
  }
}

int NextByte(int timeoutMs) {
  KeyReaderState& keys = consoleState.keys;
  if (keys.keptBack >= 0) {
    const int byte = keys.keptBack;
    keys.keptBack = -1;
    return byte;
  }
  if (keys.typedWhileAsking.count > 0) return keys.typedWhileAsking.Take();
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
      assert(heldCount_ < std::size(held_));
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
    consoleState.keys.typedWhileAsking.Add(byte);
    return false;
  }
  // What was held as the start of a report is typed after all.
  void GiveBackHeld() {
    for (std::size_t i = 0; i < heldCount_; ++i) consoleState.keys.typedWhileAsking.Add(held_[i]);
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
  consoleState.keys.keptBack = byte;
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
    assert(key.length < sizeof key.bytes);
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
  const Key key = EventKey(consoleState.keys.pendingEvent);
  consoleState.keys.pendingEvent = KeyEvent::kNone;
  return key;
}

// In a single-byte encoding a byte above ASCII is a whole character.
bool OneByteCharacters() {
  return platform::TerminalEncoding() == platform::CharacterEncoding::kSingleByte;
}

}  // namespace

std::optional<CursorReport> ReadCursorReport(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  CursorReportReader reader;
  TypedWhileAsking& typedWhileAsking = consoleState.keys.typedWhileAsking;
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
  consoleState.keys.lateCursorReport = true;
  return std::nullopt;
}

Key ReadKey() {
  KeyReaderState& keys = consoleState.keys;
  if (keys.pendingEvent != KeyEvent::kNone) return TakePendingEvent();
  int byte = NextByte(-1);
  // Esc, Esc and a key: Alt with that key, read as one extended key.
  bool alt = false;
  for (;;) {
    if (keys.pendingEvent != KeyEvent::kNone && byte == platform::kTimedOut)
      return TakePendingEvent();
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
    if (end.complete && end.byte == 'R' && second == '[' && keys.lateCursorReport &&
        parameters.count == 1) {
      keys.lateCursorReport = false;  // the terminal's late answer, not Shift+F3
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
