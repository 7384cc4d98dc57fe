#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include <console/console.h>
#include "run_end.h"
#include <console/format_fixed.h>
#include "platform/platform.h"
#include "terminal/character_cells.h"
#include "terminal/echo.h"
#include "terminal/input_buffer.h"
#include "terminal/keys.h"
#include "ext80/working_arithmetic.h"

namespace console {
namespace {

using platform::ConsoleKind;

constexpr char kClearScreenSequence[] = "\x1b[H\x1b[2J";
// Shown instead of what would steer the terminal.
constexpr unsigned char kPlaceholder = '?';

// The screen as the layer keeps it: the cursor is tracked here, not asked of
// the terminal, so that wrapping never depends on the terminal's own rules.
struct Screen {
  int column = 0;
  int row = 0;
  long long rowsDown = 0;  // rows the cursor went down since start, scrolling included
  platform::WindowSize window{80, 25};
  bool controlSequences = false;  // a terminal that takes escape sequences
  bool cells = false;             // a screen of cells, not a plain stream
  // The window became too narrow for the line written since its start: the
  // terminal cut or reflowed its rows, and the line is no longer where the
  // record below says.
  bool lineOutgrown = false;
};

// One character the console wrote since the last line start, as shown.
struct WrittenCharacter {
  char bytes[4];
  std::uint8_t length;
  std::uint8_t cells;  // 0 (a combining mark), 1 or 2
  int column;          // of its first cell
  long long rowsDown;  // of its row, counted as Screen counts them
};

// What the console wrote since the last line start, so that the line editor
// can rub characters out wherever they stand and the line can be drawn again.
// A prompt as long as a whole text (255) and a typed line (126) fit; beyond
// that the oldest characters are forgotten.
constexpr std::size_t kLineRecordCapacity = 512;
struct LineRecord {
  WrittenCharacter characters[kLineRecordCapacity];
  std::size_t count = 0;
};

Screen screen;
LineRecord lineRecord;
LineRecord lineToRedraw;  // kept outside the stack: it is large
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

void EmitSequence(std::string_view bytes) {
  Emit(bytes.data(), bytes.size());
}

void EmitNumber(long long value) {
  char digits[24];
  std::size_t start = sizeof digits;
  do {
    digits[--start] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  Emit(digits + start, sizeof digits - start);
}

void MoveDown() {
  ++screen.rowsDown;
  if (screen.row < screen.window.rows - 1) ++screen.row;  // at the bottom the screen scrolls
}

void WrapToNextRow() {
  Emit("\r\n", 2);
  screen.column = 0;
  MoveDown();
}

// A character past the last column moves to the next row at once; CR LF is
// written here so that no terminal's deferred wrap changes what is seen.
void AdvanceColumn() {
  if (++screen.column < screen.window.columns) return;
  WrapToNextRow();
}

void ForgetLine() {
  lineRecord.count = 0;
  screen.lineOutgrown = false;
}

// Whether some character of the line, or the cursor after it, reaches past
// `columns`.
bool LineReachesPast(int columns) {
  if (screen.column >= columns) return true;
  for (std::size_t i = 0; i < lineRecord.count; ++i) {
    const WrittenCharacter& written = lineRecord.characters[i];
    if (written.column + written.cells > columns) return true;
  }
  return false;
}

// A resized terminal: wrap at its new width from here on.
void FollowWindowSize() {
  if (!platform::WindowChanged()) return;
  screen.window = platform::Window();
  if (LineReachesPast(screen.window.columns)) screen.lineOutgrown = true;
  if (screen.column >= screen.window.columns) screen.column = screen.window.columns - 1;
  if (screen.row >= screen.window.rows) screen.row = screen.window.rows - 1;
}

void RecordCharacter(const char* bytes, std::size_t count, int cells) {
  if (lineRecord.count == kLineRecordCapacity) {
    constexpr std::size_t kKept = kLineRecordCapacity / 2;
    std::copy(lineRecord.characters + kLineRecordCapacity - kKept,
              lineRecord.characters + kLineRecordCapacity, lineRecord.characters);
    lineRecord.count = kKept;
  }
  WrittenCharacter& written = lineRecord.characters[lineRecord.count++];
  std::copy(bytes, bytes + count, written.bytes);
  written.length = static_cast<std::uint8_t>(count);
  written.cells = static_cast<std::uint8_t>(cells);
  written.column = screen.column;
  written.rowsDown = screen.rowsDown;
}

// Shows a character taking `cells` cells; a wide one never straddles two rows.
void PutShownCharacter(const char* bytes, std::size_t count, int cells) {
  if (cells == 2 && screen.column == screen.window.columns - 1) WrapToNextRow();
  RecordCharacter(bytes, count, cells);
  Emit(bytes, count);
  for (int i = 0; i < cells; ++i) AdvanceColumn();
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
      ForgetLine();
      Emit('\r');
      return;
    case '\n':
      MoveDown();
      ForgetLine();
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
    default: {
      // Other control codes would steer the terminal; they take a cell as a
      // placeholder instead, as a glyph would on a character screen.
      const char shown = (c < 0x20 || c == 0x7F) ? kPlaceholder : static_cast<char>(c);
      PutShownCharacter(&shown, 1, 1);
    }
  }
}

void PutText(std::string_view text) {
  if (!screen.cells) {  // a plain stream takes the text as it is, all at once
    Emit(text.data(), text.size());
    return;
  }
  for (const char c : text) PutCharacter(static_cast<unsigned char>(c));
}

void PutBlanks(int count) {
  for (int i = 0; i < count; ++i) PutCharacter(' ');
}

void PutPadded(std::string_view text, int width) {
  if (width > static_cast<int>(text.size())) PutBlanks(width - static_cast<int>(text.size()));
  PutText(text);
}

int EchoCharacter(const char* bytes, std::size_t count, bool afterCharacter) {
  FollowWindowSize();
  if (!screen.cells) {
    Emit(bytes, count);
    return 1;
  }
  const CharacterCells shown = CellsOfCharacter(bytes, count);
  // A combining mark with nothing of the line to sit on would change the
  // prompt's last cell; it is shown as a placeholder of its own.
  if (!shown.showable || (shown.cells == 0 && !afterCharacter)) {
    PutCharacter(kPlaceholder);
    return 1;
  }
  PutShownCharacter(bytes, count, shown.cells);
  return shown.cells;
}

// The line since its start again, from the cursor, which is at the start of
// a row.
void PutLineAgain() {
  for (std::size_t i = 0; i < lineToRedraw.count; ++i) {
    const WrittenCharacter& written = lineToRedraw.characters[i];
    PutShownCharacter(written.bytes, written.length, written.cells);
  }
}

// The line since its start again, on the next row.
void DrawLineAgain() {
  lineToRedraw = lineRecord;
  PutText("\r\n");
  PutLineAgain();
}

// After a stop the cursor is wherever the shell left it, at the start of an
// empty row after its last message as a rule: a row's width of blanks and CR
// come back to the start of that row if the cursor was at one, and to the
// start of the next row if not (a terminal wraps only when a character goes
// past the last column), which is then cleared. A dumb terminal cannot clear
// a row: it is given the next one.
void StartRowAfterCursor() {
  FollowWindowSize();
  if (screen.controlSequences) {
    for (int i = 0; i < screen.window.columns; ++i) Emit(' ');
    EmitSequence(std::string_view("\r\x1b[K"));
  } else {
    Emit("\r\n", 2);
  }
  screen.column = 0;
  // The row is not known: counted from the top, a move up never leaves what
  // this drawing wrote.
  screen.row = 0;
  ForgetLine();
}

// The line since its start again, on a fresh row after whatever others
// wrote while the program was stopped.
void DrawLineAfterStop() {
  lineToRedraw = lineRecord;
  StartRowAfterCursor();
  PutLineAgain();
}

// Blanks the cells from `cells` columns back up to the cursor, on its row.
void EraseBackOnRow(int cells) {
  for (int i = 0; i < cells; ++i) Emit('\b');
  for (int i = 0; i < cells; ++i) Emit(' ');
  for (int i = 0; i < cells; ++i) Emit('\b');
  screen.column -= cells;
}

// Moves to a cell on a row above and blanks that row from there on: the rest
// of it holds only characters written after that cell.
void EraseFromRowAbove(long long rowsUp, int column) {
  EmitSequence(std::string_view("\x1b["));
  EmitNumber(rowsUp);
  EmitSequence(std::string_view("A\x1b["));
  EmitNumber(column + 1);
  EmitSequence(std::string_view("G\x1b[K"));
  screen.rowsDown -= rowsUp;
  screen.row -= static_cast<int>(rowsUp);
  screen.column = column;
}

void RubOutCharacters(std::size_t count) {
  FollowWindowSize();
  if (!screen.cells || count == 0 || count > lineRecord.count) return;
  const WrittenCharacter first = lineRecord.characters[lineRecord.count - count];
  lineRecord.count -= count;
  const long long rowsUp = screen.rowsDown - first.rowsDown;
  if (rowsUp == 0) {
    EraseBackOnRow(screen.column - first.column);
  } else if (screen.controlSequences && rowsUp <= screen.row) {
    EraseFromRowAbove(rowsUp, first.column);
  } else {
    DrawLineAgain();  // no way up, or the row has scrolled away
  }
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

// A program that returns from main or calls exit ends without EndProgram:
// its console is closed all the same, its text shown and the terminal's
// settings put back. After EndRun the console is closed already.
void CloseConsoleAtExit() {
  platform::CloseConsole();
}

}  // namespace

namespace output {
int EchoCharacter(const char* bytes, std::size_t count, bool afterCharacter) {
  return console::EchoCharacter(bytes, count, afterCharacter);
}
void RubOut(std::size_t characters) {
  RubOutCharacters(characters);
}
void RedrawLine() {
  if (screen.cells) DrawLineAfterStop();
}
void FollowResize() {
  FollowWindowSize();
  if (screen.cells && screen.lineOutgrown) DrawLineAgain();
}
void EndByReadError() {
  EndRun(kExitCodeReadError, RunEndReport{.readFailed = true});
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
  static const bool closedAtExit = std::atexit(CloseConsoleAtExit) == 0;
  static_cast<void>(closedAtExit);
  StartArithmetic();
  platform::OpenConsole();
  ResetKeyReader();
  const ConsoleKind kind = platform::Kind();
  screen = Screen{};
  ForgetLine();
  screen.window = platform::Window();
  screen.controlSequences = kind == ConsoleKind::kTerminal;
  screen.cells = kind != ConsoleKind::kPlainStreams;
  // Until the screen is cleared the cursor is somewhere below the shell's
  // last line; the bottom row is the safe guess for scrolling.
  screen.row = screen.window.rows - 1;
  ResetInputBuffer();
  RaiseIoError(0);
  pendingKeyCode = -1;
}

void ClearScreen() {
  if (screen.controlSequences) Emit(kClearScreenSequence, sizeof kClearScreenSequence - 1);
  screen.column = 0;
  screen.row = 0;
  ForgetLine();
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
  Key key = ReadKey();
  // A continue or a resize is not a key press.
  while (key.event == KeyEvent::kContinued || key.event == KeyEvent::kResized) key = ReadKey();
  ExamineBreak();
  if (key.event == KeyEvent::kReadFailed) output::EndByReadError();
  if (key.event == KeyEvent::kEndOfInput)
    return kKeyCtrlZ;  // plain input ran out: Ctrl+Z, as DOS marks the end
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
  EndRun(code);
}

}  // namespace console
