#include "input.h"

#include <cstdint>
#include <limits>

#include "console.h"
#include "decimal.h"
#include "keys.h"
#include "output.h"
#include "x87.h"

namespace console {
namespace {

constexpr std::size_t kBufferSize = 128;
constexpr std::size_t kLineLimit = 126;  // leaves room for CR LF
constexpr std::size_t kTokenLimit = 64;
constexpr int kExponentLimit = 4999;  // exclusive, both ways
constexpr char kCtrlZ = 26;
constexpr char kEnter = 13;

// The console's input buffer: what the line editor collected, read from
// `position` up to `end`. The previous line stays behind the new one, for the
// recall keys, up to `recallMark`.
struct InputBuffer {
  char chars[kBufferSize];
  // The bytes of each character as the terminal sent them, for echoing a
  // character outside ASCII that the buffer holds as one position.
  char sent[kLineLimit][4];
  std::uint8_t sentLength[kLineLimit];
  std::size_t position = 0;
  std::size_t end = 0;
  std::size_t recallMark = 0;
};

InputBuffer buffer;

bool IsPrintable(unsigned char c) {
  return c >= 32;
}

// The line editor's state while one line is typed.
class LineEditor {
 public:
  void Type(const Key& key) {
    if (length_ >= kLineLimit) return;
    buffer.chars[length_] = static_cast<char>(key.code);
    for (std::size_t i = 0; i < key.length; ++i) buffer.sent[length_][i] = key.bytes[i];
    buffer.sentLength[length_] = key.length;
    output::PutCell(key.bytes, key.length);
    ++length_;
    if (length_ > buffer.recallMark) buffer.recallMark = length_;
  }

  void RubOut() {
    if (length_ == 0) return;
    output::PutText("\b \b");
    --length_;
  }

  void RubOutAll() {
    while (length_ > 0) RubOut();
  }

  // Re-types the previous line's character at the current position.
  bool Recall() {
    if (length_ >= buffer.recallMark || length_ >= kLineLimit) return false;
    if (!IsPrintable(static_cast<unsigned char>(buffer.chars[length_]))) return false;
    output::PutCell(buffer.sent[length_], buffer.sentLength[length_]);
    ++length_;
    return true;
  }

  void RecallAll() {
    while (Recall()) {
    }
  }

  // Enter stores CR LF; the end of plain input stores Ctrl+Z. Either way the
  // line ends on the screen.
  void Finish(char terminator) {
    output::PutText("\r\n");
    if (terminator == kEnter) {
      buffer.chars[length_] = '\r';
      buffer.chars[length_ + 1] = '\n';
      buffer.end = length_ + 2;
      buffer.recallMark = buffer.end;
    } else {
      buffer.chars[length_] = kCtrlZ;
      buffer.end = length_ + 1;
    }
    buffer.position = 0;
  }

 private:
  std::size_t length_ = 0;
};

// Applies one key; returns true when it ended the line.
bool ApplyKey(LineEditor& editor, const Key& key) {
  if (key.endOfInput) {
    editor.Finish(kCtrlZ);
    return true;
  }
  if (key.extended) return false;  // cursor and function keys are ignored whole
  switch (key.code) {
    case 8:   // Backspace
    case 19:  // Ctrl+S
      editor.RubOut();
      return false;
    case 27:  // Esc
    case 1:   // Ctrl+A
      editor.RubOutAll();
      return false;
    case 4:  // Ctrl+D
      editor.Recall();
      return false;
    case 6:  // Ctrl+F
      editor.RecallAll();
      return false;
    case kEnter:
      editor.Finish(kEnter);
      return true;
    case '\n':  // a pipe ends its lines with LF alone; so does an Enter typed
                // ahead, which the terminal turned into LF before raw mode began
      editor.Finish(kEnter);
      return true;
    default:
      if (IsPrintable(key.code)) editor.Type(key);
      return false;  // Ctrl+Z and the other control codes are ignored
  }
}

// The next character of the input, reading a line when the buffer is used up.
char PeekCharacter() {
  if (buffer.position >= buffer.end) ReadLine();
  return buffer.chars[buffer.position];
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A cursor over the text being parsed.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  bool AtEnd() const { return position_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }
  void Skip() { ++position_; }
  std::size_t Left() const { return text_.size() - position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

int DigitValue(char c, int base) {
  if (base == 16) return HexDigitValue(c);
  return IsDigit(c) ? c - '0' : -1;
}

// value := value × 10 + digit, in 64-bit integers while the value stays
// below 2^64, where Ext80 is exact too and gives the very same numbers, then
// in Ext80 itself.
class DigitAccumulator {
 public:
  void Add(int digit) {
    if (exact_) {
      if (integer_ <= kExactLimit) {
        integer_ = integer_ * 10 + static_cast<std::uint64_t>(digit);
        return;
      }
      exact_ = false;
      value_ = static_cast<Ext80>(integer_);
    }
    value_ = value_ * 10 + digit;
  }
  Ext80 Value() const { return exact_ ? static_cast<Ext80>(integer_) : value_; }

 private:
  static constexpr std::uint64_t kExactLimit = (~std::uint64_t{0} - 9) / 10;
  bool exact_ = true;
  std::uint64_t integer_ = 0;
  Ext80 value_ = 0;
};

// Reads digits of the given base; the magnitude saturates at the exponent
// limit so a long exponent cannot overflow on its way in.
bool ReadExponentDigits(Scanner& scanner, int base, int& magnitude) {
  bool any = false;
  for (;;) {
    const int digit = DigitValue(scanner.Peek(), base);
    if (digit < 0) return any;
    any = true;
    magnitude = magnitude * base + digit;
    if (magnitude > kExponentLimit) magnitude = kExponentLimit;
    scanner.Skip();
  }
}

}  // namespace

ParsedNumber ParseNumber(std::string_view text) {
  const ParsedNumber failed{0.0L, text.size(), false};
  if (text.empty()) return failed;
  // Read while the x87 is idle, so it costs no wait.
  const std::uint16_t faultsBefore = x87::RaisedFaults();
  Scanner scanner(text);
  bool negative = false;
  if (scanner.Peek() == '+' || scanner.Peek() == '-' || scanner.Peek() == ' ') {
    negative = scanner.Peek() == '-';
    scanner.Skip();
  }
  DigitAccumulator digits;
  bool consumed = false;
  for (; IsDigit(scanner.Peek()); scanner.Skip()) {
    digits.Add(scanner.Peek() - '0');
    consumed = true;
  }
  int fractionDigits = 0;
  if (scanner.Peek() == '.') {
    scanner.Skip();
    consumed = true;
    for (; IsDigit(scanner.Peek()); scanner.Skip()) {
      digits.Add(scanner.Peek() - '0');
      ++fractionDigits;
    }
  }
  if (!consumed) return failed;

  int exponent = 0;
  if (scanner.Peek() == 'E' || scanner.Peek() == 'e') {
    scanner.Skip();
    bool exponentNegative = false;
    if (scanner.Peek() == '+' || scanner.Peek() == '-') {
      exponentNegative = scanner.Peek() == '-';
      scanner.Skip();
    }
    int base = 10;
    if (scanner.Peek() == '$') {
      base = 16;
      scanner.Skip();
    }
    if (!ReadExponentDigits(scanner, base, exponent)) return failed;
    if (exponent >= kExponentLimit) return failed;
    if (exponentNegative) exponent = -exponent;
  }

  // Of the faults only overflow can arise here (the digits and the powers of
  // ten are finite), and it shows as an infinite value: the flag it raised is
  // dropped again, so the program's own arithmetic is judged on its own.
  Ext80 value = ScaleByPowerOfTen(digits.Value(), exponent - fractionDigits);
  if (!(value <= std::numeric_limits<Ext80>::max())) {
    x87::SetFaults(faultsBefore);
    return failed;
  }
  if (negative) value = -value;
  return ParsedNumber{value, scanner.Left(), true};
}

void ReadLine() {
  LineEditor editor;
  for (;;) {
    const Key key = ReadKey();
    const bool ended = ApplyKey(editor, key);
    output::Flush();  // one write per key, so the echo shows at once
    output::ExamineBreak();
    if (ended) return;
  }
}

Ext80 ReadNumber() {
  if (PendingIoError() != 0) return 0;
  for (;;) {
    const char c = PeekCharacter();
    if (c == kCtrlZ) return 0;
    if (static_cast<unsigned char>(c) > 32) break;
    ++buffer.position;
  }
  char token[kTokenLimit];
  std::size_t length = 0;
  while (
      length < kTokenLimit &&
      buffer.position<buffer.end&& static_cast<unsigned char>(buffer.chars[buffer.position])> 32) {
    token[length++] = buffer.chars[buffer.position++];
  }
  const ParsedNumber parsed = ParseNumber(std::string_view(token, length));
  if (!parsed.ok || parsed.charactersLeft != 0) {
    RaiseIoError(kErrorInvalidNumber);
    return 0;
  }
  return parsed.value;
}

void SkipRestOfLine() {
  if (PendingIoError() != 0) return;
  for (;;) {
    const char c = PeekCharacter();
    if (c == kCtrlZ) return;
    ++buffer.position;
    if (c == '\r') {
      if (buffer.position < buffer.end && buffer.chars[buffer.position] == '\n') {
        ++buffer.position;
      }
      return;
    }
  }
}

void ResetInputBuffer() {
  buffer = InputBuffer{};
}

std::string_view BufferedInput() {
  return std::string_view(buffer.chars, buffer.end);
}

}  // namespace console
