#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>

#include <console/failure.h>
#include <console/input.h>
#include <console/parse_number.h>

#include "ext80/working_arithmetic.h"
#include "platform/platform.h"
#include "run/run_end.h"
#include "terminal/console_started.h"
#include "terminal/console_state.h"
#include "terminal/echo.h"
#include "terminal/input_buffer.h"
#include "terminal/keys.h"
#include "text/parse_integer.h"

namespace console {
namespace {

constexpr std::size_t kLineLimit = kInputLineLimit;
// A token is the whole run of characters above 32, as long as a typed line
// can be; a longer one, which only a pipe can bring, is no number.
constexpr std::size_t kTokenLimit = kLineLimit;
static_assert(kTokenLimit == 126, "the token's length as <console/input.h> gives it");
constexpr int kNoCharacter = -1;  // the input has ended

bool IsPrintable(unsigned char c) {
  return c >= 32;
}

// Codes up to 32 (blanks, tabs, line ends, other controls) separate tokens.
bool IsTokenCharacter(int c) {
  return c > 32;
}

void EndLineInBuffer(std::size_t length) {
  InputBuffer& buffer = consoleState.buffer;
  assert(length <= kLineLimit);
  buffer.chars[length] = '\r';
  buffer.chars[length + 1] = '\n';
  buffer.end = length + 2;
  buffer.position = 0;
}

void EndInputInBuffer(std::size_t length) {
  InputBuffer& buffer = consoleState.buffer;
  assert(length <= kLineLimit);
  buffer.end = length;
  buffer.endOfInput = true;
  buffer.position = 0;
}

// The line editor's state while one line is typed.
class LineEditor {
 public:
  void Type(const Key& key) {
    InputBuffer& buffer = consoleState.buffer;
    if (length_ >= kLineLimit) return;
    assert(key.length <= sizeof buffer.sent[length_]);
    buffer.chars[length_] = static_cast<char>(key.code);
    for (std::size_t i = 0; i < key.length; ++i) buffer.sent[length_][i] = key.bytes[i];
    buffer.sentLength[length_] = key.length;
    Echo();
    if (length_ > buffer.recallMark) buffer.recallMark = length_;
  }

  // The last character goes, and with it the combining marks on it.
  void RubOut() {
    InputBuffer& buffer = consoleState.buffer;
    std::size_t characters = 0;
    while (length_ > 0) {
      --length_;
      ++characters;
      if (buffer.cells[length_] != 0) break;
    }
    output::RubOut(characters);
  }

  void RubOutAll() {
    while (length_ > 0) RubOut();
  }

  // Re-types the previous line's character at the current position.
  bool Recall() {
    InputBuffer& buffer = consoleState.buffer;
    if (length_ >= buffer.recallMark || length_ >= kLineLimit) return false;
    if (!IsPrintable(static_cast<unsigned char>(buffer.chars[length_]))) return false;
    Echo();
    return true;
  }

  void RecallAll() {
    while (Recall()) {
    }
  }

  // Enter stores CR LF and ends the line on the screen.
  void Finish() {
    InputBuffer& buffer = consoleState.buffer;
    output::PutText("\r\n");
    EndLineInBuffer(length_);
    buffer.recallMark = buffer.end;
  }

  // The keys have ended (the terminal has gone): a line never entered is no
  // input, and nothing is left to show it.
  void Abandon() { EndInputInBuffer(0); }

 private:
  // Shows the character at the current position and moves past it.
  void Echo() {
    InputBuffer& buffer = consoleState.buffer;
    assert(length_ < kLineLimit);
    const int cells =
        output::EchoCharacter(buffer.sent[length_], buffer.sentLength[length_], length_ > 0);
    buffer.cells[length_] = static_cast<std::uint8_t>(cells);
    ++length_;
  }

  std::size_t length_ = 0;
};

// Applies one key; returns true when it ended the line.
bool ApplyKey(LineEditor& editor, const Key& key) {
  if (key.event == KeyEvent::kReadFailed) output::EndByReadError();
  if (key.event == KeyEvent::kEndOfInput) {
    editor.Abandon();
    return true;
  }
  // Stopped and continued: whatever the shell showed meanwhile, the line
  // being typed is seen again.
  if (key.event == KeyEvent::kContinued) {
    output::RedrawLine();
    return false;
  }
  if (key.event == KeyEvent::kResized) {
    output::FollowResize();
    return false;
  }
  if (key.extended) return false;  // cursor, function and Alt keys are ignored whole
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
    // An Enter typed ahead reaches the program as LF: the terminal turned it
    // into LF before raw mode began.
    case kKeyLineFeed:
      editor.Finish();
      return true;
    default:
      if (IsPrintable(key.code)) editor.Type(key);
      return false;  // Ctrl+Z and the other control codes are ignored
  }
}

void EditLine() {
  LineEditor editor;
  for (;;) {
    const Key key = ReadKey();
    const bool ended = ApplyKey(editor, key);
    output::Flush();  // one write per key, so the echo shows at once
    output::ExamineBreak();
    if (ended) return;
  }
}

// Copies what the block read ahead holds of the line, up to its LF (taken,
// not copied) or the buffer's limit; returns whether the LF came.
bool CopyReadAhead(std::string_view ahead, std::size_t& length) {
  InputBuffer& buffer = consoleState.buffer;
  assert(length <= kLineLimit);
  const std::size_t room = std::min(ahead.size(), kLineLimit - length);
  const void* lineFeed = std::memchr(ahead.data(), kKeyLineFeed, room);
  const std::size_t count =
      lineFeed != nullptr
          ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - ahead.data())
          : room;
  std::memcpy(buffer.chars + length, ahead.data(), count);
  length += count;
  platform::TakePlainInput(lineFeed != nullptr ? count + 1 : count);
  return lineFeed != nullptr;
}

// A line from a pipe or file is taken as it is: no key edits it, and a
// control character is a character like any other. A line longer than the
// buffer comes in parts; only LF ends it.
void TakePlainLine() {
  InputBuffer& buffer = consoleState.buffer;
  std::size_t length = 0;
  bool ended = false;
  bool readFailed = false;
  while (!ended && length < kLineLimit) {
    const std::string_view ahead = platform::PlainInputReadAhead();
    if (!ahead.empty()) {
      output::ExamineBreak();
      ended = CopyReadAhead(ahead, length);
      if (ended) EndLineInBuffer(length);
      continue;
    }
    const int byte = platform::ReadConsoleByte(-1);
    if (byte == platform::kInterrupted) {
      platform::RequestBreak();
      output::ExamineBreak();
    } else if (byte == platform::kEndOfInput || byte == platform::kReadFailed) {
      ended = true;
      readFailed = byte == platform::kReadFailed;
      EndInputInBuffer(length);
    } else if (byte == kKeyLineFeed) {
      ended = true;
      EndLineInBuffer(length);
    } else if (byte >= 0) {
      buffer.chars[length++] = static_cast<char>(byte);
    }
  }
  if (!ended) {
    buffer.end = length;
    buffer.position = 0;
  }
  output::PutText(std::string_view(buffer.chars, length));
  // The echo ends with the line; at the end of input only if a line is open.
  const bool lineOpen = length > 0 || !buffer.echoEndedLine;
  if (ended && (!buffer.endOfInput || lineOpen)) output::PutText("\r\n");
  buffer.echoEndedLine = ended;
  // The echo goes out once the block read is used up (a scripted terminal's
  // line at once): one write per block, however short its lines.
  if (platform::PlainInputReadAhead().empty()) output::Flush();
  // A failed read is shown as the end of the input was, then ends the run.
  if (readFailed) output::EndByReadError();
}

// The parts of lines (a line up to its LF, or 126 characters of it) that
// hold nothing above 32 at the start of `ahead`, and their echo.
struct BlankParts {
  std::size_t taken;   // bytes of the whole parts
  std::size_t echoed;  // their echo's length
  bool endedLine;      // the last of them ended with its LF
  bool stopped;        // a token character ended the look
};

BlankParts LookForBlankParts(std::string_view ahead, char* echo) {
  const InputBuffer& buffer = consoleState.buffer;
  BlankParts parts{0, 0, buffer.echoEndedLine, false};
  std::size_t echoLength = 0;
  std::size_t partLength = 0;
  for (std::size_t i = 0; i < ahead.size(); ++i) {
    const char c = ahead[i];
    if (IsTokenCharacter(static_cast<unsigned char>(c))) {
      parts.stopped = true;
      break;
    }
    if (c == kKeyLineFeed) {
      echo[echoLength++] = '\r';
      echo[echoLength++] = '\n';
    } else {
      echo[echoLength++] = c;
      if (++partLength < kLineLimit) continue;
    }
    parts = {i + 1, echoLength, c == kKeyLineFeed, false};
    partLength = 0;
  }
  return parts;
}

// Blank parts, as TakePlainLine would take them one after the other, taken
// and echoed together from the block read ahead: a number behind many blank
// lines is reached at the pace of the block reads. Stops before the part
// that holds a token character, or that the block does not hold whole,
// which TakePlainLine then takes.
void SkipBlankPlainParts() {
  InputBuffer& buffer = consoleState.buffer;
  constexpr std::size_t kPass = 8 * 1024;  // input bytes looked at per echo
  for (;;) {
    output::ExamineBreak();
    char echo[2 * kPass];  // each LF echoes as CR LF
    const BlankParts parts =
        LookForBlankParts(platform::PlainInputReadAhead().substr(0, kPass), echo);
    if (parts.taken == 0) return;
    platform::TakePlainInput(parts.taken);
    buffer.echoEndedLine = parts.endedLine;
    output::PutText(std::string_view(echo, parts.echoed));
    if (parts.stopped) return;
  }
}

// One more line into the buffer: typed through the line editor, or plain.
void RefillLine() {
  if (platform::Kind() == platform::ConsoleKind::kPlainStreams) {
    TakePlainLine();
  } else {
    EditLine();
  }
}

// The next character of the input, reading on when the buffer is used up, or
// kNoCharacter once the input has ended.
int PeekCharacter() {
  InputBuffer& buffer = consoleState.buffer;
  while (buffer.position >= buffer.end) {
    if (buffer.endOfInput) return kNoCharacter;
    RefillLine();
  }
  assert(buffer.end <= kInputBufferSize);
  return static_cast<unsigned char>(buffer.chars[buffer.position]);
}

// Reads up to and including the next line end.
void DiscardLine() {
  InputBuffer& buffer = consoleState.buffer;
  while (PeekCharacter() != kNoCharacter) {
    const char* from = buffer.chars + buffer.position;
    const void* carriageReturn = std::memchr(from, '\r', buffer.end - buffer.position);
    if (carriageReturn == nullptr) {
      buffer.position = buffer.end;
      continue;
    }
    buffer.position =
        static_cast<std::size_t>(static_cast<const char*>(carriageReturn) - buffer.chars) + 1;
    if (buffer.position < buffer.end && buffer.chars[buffer.position] == '\n') {
      ++buffer.position;
    }
    return;
  }
}

// A malformed number: the rest of its line is read too, so that a line
// from a pipe is echoed whole before the run-time error line.
void RefuseToken() {
  DiscardLine();
  RaiseIoError(kErrorInvalidNumber);
}

// A read statement's token: the characters above 32 it takes as its number.
struct Token {
  char chars[kTokenLimit];
  std::size_t length = 0;
  std::string_view Text() const { return std::string_view(chars, length); }
};

enum class TokenRead {
  kTaken,
  kEndOfText,  // a Ctrl+Z where the token would start: the read gives 0
  kRefused,    // error 106 is pending
};

// Skips codes up to 32 across lines and takes the token after them, as
// every read statement does whatever its type.
TokenRead ReadToken(Token& token) {
  const platform::InputWaitNote note(platform::InputWait::kNumber);
  InputBuffer& buffer = consoleState.buffer;
  const bool plain = platform::Kind() == platform::ConsoleKind::kPlainStreams;
  for (;;) {
    if (plain && buffer.position >= buffer.end && !buffer.endOfInput) SkipBlankPlainParts();
    const int c = PeekCharacter();
    // The input ended before any number: there is nothing to give x.
    if (c == kNoCharacter) {
      RaiseIoError(kErrorInvalidNumber);
      return TokenRead::kRefused;
    }
    // Ctrl+Z marks the end of the text: the read yields 0 without error, and
    // the rest of the line goes with the line's end. Only a pipe or a file
    // brings one: the line editor never stores it.
    if (c == kKeyCtrlZ) return TokenRead::kEndOfText;
    if (IsTokenCharacter(c)) break;
    ++buffer.position;
  }
  while (IsTokenCharacter(PeekCharacter())) {
    if (token.length == kTokenLimit) {
      RefuseToken();
      return TokenRead::kRefused;
    }
    token.chars[token.length++] = buffer.chars[buffer.position++];
  }
  return TokenRead::kTaken;
}

}  // namespace

// Each read statement first ends the run on a fault raised before it, at
// its own place, as the output statements do.
void ReadLine(Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  const platform::InputWaitNote note(platform::InputWait::kLine);
  RefillLine();
}

Ext80 ReadNumber(Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  if (PendingIoError() != 0) return 0;
  Token token;
  if (ReadToken(token) != TokenRead::kTaken) return 0;
  const ParsedNumber parsed = ParseNumber(token.Text());
  if (!parsed.ok || parsed.charactersLeft != 0) {
    RefuseToken();
    return 0;
  }
  return parsed.value;
}

std::int32_t ReadInteger(Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  if (PendingIoError() != 0) return 0;
  Token token;
  if (ReadToken(token) != TokenRead::kTaken) return 0;
  const std::optional<std::int32_t> value = ParseInteger(token.Text());
  if (!value) {
    RefuseToken();
    return 0;
  }
  return *value;
}

void SkipRestOfLine(Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  if (PendingIoError() != 0) return;
  const platform::InputWaitNote note(platform::InputWait::kLine);
  DiscardLine();
}

std::string_view BufferedInput() {
  const InputBuffer& buffer = consoleState.buffer;
  return std::string_view(buffer.chars, buffer.end);
}

}  // namespace console
