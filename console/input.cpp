#include "input.h"

#include <cstdint>

#include "failure.h"
#include "keys.h"
#include "output.h"
#include "parse_number.h"

namespace console {
namespace {

constexpr std::size_t kBufferSize = 128;
constexpr std::size_t kLineLimit = 126;  // leaves room for CR LF
constexpr std::size_t kTokenLimit = 64;
constexpr char kCtrlZ = kKeyCtrlZ;  // marks the end of plain input in the buffer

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

// Codes up to 32 (blanks, tabs, line ends, other controls) separate tokens.
bool IsTokenCharacter(char c) {
  return static_cast<unsigned char>(c) > 32;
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
    if (terminator == kKeyEnter) {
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
    case kKeyBackspace:
    case kKeyCtrlS:
      editor.RubOut();
      return false;
    case kKeyEscape:
    case kKeyCtrlA:
      editor.RubOutAll();
      return false;
    case kKeyCtrlD:
      editor.Recall();
      return false;
    case kKeyCtrlF:
      editor.RecallAll();
      return false;
    case kKeyEnter:
    // A pipe ends its lines with LF alone; so does an Enter typed ahead,
    // which the terminal turned into LF before raw mode began.
    case kKeyLineFeed:
      editor.Finish(kKeyEnter);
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

}  // namespace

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
    if (IsTokenCharacter(c)) break;
    ++buffer.position;
  }
  char token[kTokenLimit];
  std::size_t length = 0;
  while (length < kTokenLimit && buffer.position < buffer.end &&
         IsTokenCharacter(buffer.chars[buffer.position])) {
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
