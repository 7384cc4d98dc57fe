#include "console.h"

#include <cstddef>

#include "format_fixed.h"
#include "keys.h"
#include "output.h"
#include "real48.h"
#include "terminal.h"

namespace console {
namespace {

using platform::ConsoleKind;

constexpr char kClearScreenSequence[] = "\x1b[H\x1b[2J";

// The screen as the layer keeps it: the cursor is tracked here, not asked of
// the terminal, so that wrapping never depends on the terminal's own rules.
struct Screen {
  int column = 0;
  int row = 0;
  platform::WindowSize window{80, 25};
  bool controlSequences = false;  // a terminal that takes escape sequences
  bool cells = false;             // a screen of cells, not a plain stream
};

Screen screen;
int pendingKeyCode = -1;  // second code of an extended key, -1 when none

void FlushOutput() {
  platform::FlushConsole();
}

void Emit(const char* bytes, std::size_t count) {
  platform::WriteConsole(bytes, count);
}

void Emit(char byte) {
  Emit(&byte, 1);
}

void MoveDown() {
  if (screen.row < screen.window.rows - 1) ++screen.row;  // at the bottom the screen scrolls
}

// A character past the last column moves to the next row at once; CR LF is
// written here so that no terminal's deferred wrap changes what is seen.
void AdvanceColumn() {
  if (++screen.column < screen.window.columns) return;
  Emit("\r\n", 2);
  screen.column = 0;
  MoveDown();
}

// A resized terminal: wrap at its new width from here on.
void FollowWindowSize() {
  if (!platform::WindowChanged()) return;
  screen.window = platform::Window();
  if (screen.column >= screen.window.columns) screen.column = screen.window.columns - 1;
  if (screen.row >= screen.window.rows) screen.row = screen.window.rows - 1;
}

void PutCharacter(unsigned char c) {
  FollowWindowSize();
  if (!screen.cells) {  // a plain stream takes the text as it is
    Emit(static_cast<char>(c));
    return;
  }
  switch (c) {
    case '\r':
      screen.column = 0;
      Emit('\r');
      return;
    case '\n':
      MoveDown();
      Emit('\n');
      return;
    case '\b':
      if (screen.column > 0) {
        --screen.column;
        Emit('\b');
      }
      return;
    case '\a':
      Emit('\a');
      return;
    default:
      // Other control codes would steer the terminal; they take a cell as a
      // placeholder instead, as a glyph would on a character screen.
      Emit((c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c));
      AdvanceColumn();
  }
}

void PutText(std::string_view text) {
  for (const char c : text) PutCharacter(static_cast<unsigned char>(c));
}

void PutCell(const char* bytes, std::size_t count) {
  if (count == 1) {
    PutCharacter(static_cast<unsigned char>(bytes[0]));
    return;
  }
  FollowWindowSize();
  Emit(bytes, count);
  if (screen.cells) AdvanceColumn();
}

void PutBlanks(int count) {
  for (int i = 0; i < count; ++i) PutCharacter(' ');
}

void PutPadded(std::string_view text, int width) {
  if (width > static_cast<int>(text.size())) PutBlanks(width - static_cast<int>(text.size()));
  PutText(text);
}

// Ctrl+Break found: discard type-ahead, show ^C and end with exit code 255.
[[noreturn]] void EndByBreak() {
  platform::ClearBreak();
  platform::DiscardTypeAhead();
  PutText("^C\r\n");
  EndProgram(kExitCodeBreak);
}

void ExamineBreak() {
  if (platform::BreakRequested()) EndByBreak();
}

}  // namespace

namespace output {
void PutCell(const char* bytes, std::size_t count) {
  console::PutCell(bytes, count);
}
void PutText(std::string_view text) {
  console::PutText(text);
}
void Flush() {
  FlushOutput();
}
void ExamineBreak() {
  console::ExamineBreak();
}
}  // namespace output

void ConsoleStart() {
  StartArithmetic();
  platform::OpenConsole();
  ResetKeyReader();
  const ConsoleKind kind = platform::Kind();
  screen = Screen{};
  screen.window = platform::Window();
  screen.controlSequences = kind == ConsoleKind::kTerminal;
  screen.cells = kind != ConsoleKind::kPlainStreams;
  // Until the screen is cleared the cursor is somewhere below the shell's
  // last line; the bottom row is the safe guess for scrolling.
  screen.row = screen.window.rows - 1;
  RaiseIoError(0);
  pendingKeyCode = -1;
}

void ClearScreen() {
  if (screen.controlSequences) Emit(kClearScreenSequence, sizeof kClearScreenSequence - 1);
  screen.column = 0;
  screen.row = 0;
  ExamineBreak();
}

void WriteText(std::string_view text, std::int16_t width) {
  PutPadded(text, width);
  ExamineBreak();
}

void WriteInteger(std::int32_t value, std::int16_t width) {
  char digits[12];
  std::size_t start = sizeof digits;
  // Work on the magnitude as unsigned so that the most negative value is exact.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    digits[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--start] = '-';
  PutPadded(std::string_view(digits + start, sizeof digits - start), width);
  ExamineBreak();
}

void WriteFixed(Ext80 value, std::int16_t width, std::int16_t decimals) {
  PutPadded(FormatFixed(value, decimals).View(), width);
  ExamineBreak();
}

void EndLine() {
  PutText("\r\n");
  ExamineBreak();
}

std::uint8_t WaitKey() {
  if (pendingKeyCode >= 0) {
    const auto code = static_cast<std::uint8_t>(pendingKeyCode);
    pendingKeyCode = -1;
    return code;
  }
  FlushOutput();
  const Key key = ReadKey();
  ExamineBreak();
  if (key.endOfInput) return kKeyCtrlZ;  // plain input ran out: Ctrl+Z, as DOS marks the end
  if (key.extended) {
    pendingKeyCode = key.secondCode;
    return 0;
  }
  return key.code;
}

void CheckIo(Place place) {
  FlushOutput();
  const std::uint16_t code = PendingIoError();
  if (code == 0) return;
  RaiseIoError(0);
  FailRun(code, place);
}

void EndProgram(std::uint8_t code) {
  platform::CloseConsole();
  const bool textLost = platform::ReportLostOutput();
  platform::ExitProcess(textLost && code == 0 ? kExitCodeWriteError : code);
}

}  // namespace console
