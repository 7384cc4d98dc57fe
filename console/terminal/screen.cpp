#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>

#include <console/console.h>
#include <console/format_fixed.h>

#include "ext80/encoding.h"
#include "ext80/working_arithmetic.h"
#include "platform/platform.h"
#include "run_end.h"
#include "terminal/character_cells.h"
#include "terminal/console_started.h"
#include "terminal/echo.h"
#include "terminal/input_buffer.h"
#include "terminal/keys.h"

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
  // A resize taken since the line's start and not yet followed: the width
  // and the cursor's column before it (0 columns: none).
  int columnsBeforeResize = 0;
  int columnBeforeResize = 0;
  // Whether the terminal answers a cursor report, and whether it moves rows
  // on a resize, once a resize has shown it.
  std::optional<bool> answersCursorReports;
  std::optional<bool> reflowsRows;
};

// One character the console wrote since the last line start, as shown.
struct WrittenCharacter {
  char bytes[4];
  std::uint8_t length;
  std::uint8_t cells;  // 0 (a combining mark), 1 or 2; what it added to its cluster
  int column;          // of its first cell
  long long rowsDown;  // of its row, counted as Screen counts them
  bool joinsPrevious;  // it goes on the character before it, as one cluster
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
  screen.columnsBeforeResize = 0;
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
  if (screen.columnsBeforeResize == 0) {
    screen.columnsBeforeResize = screen.window.columns;
    screen.columnBeforeResize = screen.column;
  }
  screen.window = platform::Window();
  if (LineReachesPast(screen.window.columns)) screen.lineOutgrown = true;
  if (screen.column >= screen.window.columns) screen.column = screen.window.columns - 1;
  if (screen.row >= screen.window.rows) screen.row = screen.window.rows - 1;
}

void RecordCharacter(const char* bytes, std::size_t count, int cells, bool joinsPrevious) {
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
  written.joinsPrevious = joinsPrevious;
}

// Shows a character taking `cells` cells; a wide one never straddles two
// rows, unless it goes on the cluster before it.
void PutShownCharacter(const char* bytes, std::size_t count, int cells,
                       bool joinsPrevious = false) {
  if (cells == 2 && screen.column == screen.window.columns - 1 && !joinsPrevious) WrapToNextRow();
  RecordCharacter(bytes, count, cells, joinsPrevious);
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

// The blanks before a text of `length` characters in `width`; none for a
// width of 0 or less, or a longer text.
void PutPaddingBefore(std::size_t length, int width) {
  if (width > 0 && static_cast<std::size_t>(width) > length) {
    PutBlanks(width - static_cast<int>(length));
  }
}

void PutPadded(std::string_view text, int width) {
  PutPaddingBefore(text.size(), width);
  PutText(text);
}

// How long a terminal may take to report where its cursor is, once per
// cluster met: one that never answers costs this once.
constexpr int kCellsReportWaitMs = 250;

// The grapheme cluster the line's last characters form.
struct LastCluster {
  std::size_t first;  // in lineRecord
  int cells;
  std::size_t characters;
  char32_t lastCodePoint;
};

LastCluster FindLastCluster() {
  std::size_t first = lineRecord.count - 1;
  while (first > 0 && lineRecord.characters[first].joinsPrevious) --first;
  LastCluster cluster{first, 0, lineRecord.count - first, 0};
  for (std::size_t i = first; i < lineRecord.count; ++i)
    cluster.cells += lineRecord.characters[i].cells;
  const WrittenCharacter& last = lineRecord.characters[lineRecord.count - 1];
  cluster.lastCodePoint = CellsOfCharacter(last.bytes, last.length).codePoint;
  return cluster;
}

bool JoinsLastCluster(char32_t next) {
  if (lineRecord.count == 0) return false;
  if (platform::TerminalEncoding() == platform::CharacterEncoding::kSingleByte) return false;
  const LastCluster cluster = FindLastCluster();
  const bool loneRegionalIndicator =
      cluster.characters == 1 && IsRegionalIndicator(cluster.lastCodePoint);
  return JoinsCluster(cluster.lastCodePoint, loneRegionalIndicator, next);
}

// The bytes of the cluster from lineRecord's `first`; 0 when they do not fit.
std::size_t ClusterBytes(std::size_t first, char (&bytes)[kLearnedClusterBytes]) {
  std::size_t length = 0;
  for (std::size_t i = first; i < lineRecord.count; ++i) {
    const WrittenCharacter& written = lineRecord.characters[i];
    if (length + written.length > kLearnedClusterBytes) return 0;
    std::copy(written.bytes, written.bytes + written.length, bytes + length);
    length += written.length;
  }
  return length;
}

// The cells the terminal took for the cluster just written from `column`,
// from its cursor report; -1 without one.
int AskCellsTaken(int column, std::size_t characters) {
  EmitSequence(std::string_view("\x1b[6n"));
  FlushOutput();
  const std::optional<CursorReport> report = ReadCursorReport(kCellsReportWaitMs);
  screen.answersCursorReports = report.has_value();
  if (!report) return -1;
  const int cells = report->column - 1 - column;
  // At the last column the cursor stands there whether or not it was filled;
  // one on another row has wrapped on its own.
  const bool plausible = cells >= 0 && cells <= 2 * static_cast<int>(characters);
  if (report->column >= screen.window.columns || !plausible) return -1;
  return cells;
}

// The cells of the line's last cluster, just written: as the terminal was
// seen to draw it, else as it says when asked (`ask`), else by our table.
int CellsOfLastCluster(int tableCells, bool ask) {
  const LastCluster cluster = FindLastCluster();
  char bytes[kLearnedClusterBytes];
  const std::size_t length = ClusterBytes(cluster.first, bytes);
  const bool ascii = std::all_of(bytes, bytes + length,
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (length == 0 || ascii) return tableCells;
  const int learned = LearnedCells(bytes, length);
  if (learned >= 0) return learned;
  if (!ask || !screen.controlSequences || !screen.answersCursorReports.value_or(true)) {
    return tableCells;
  }
  const int measured =
      AskCellsTaken(lineRecord.characters[cluster.first].column, cluster.characters);
  if (measured < 0) return tableCells;
  LearnCells(bytes, length, measured);
  return measured;
}

// Writes a character at the end of the line, alone or on the cluster
// before it, and moves on by the cells it added to its cluster.
void PutCharacterOfCluster(const char* bytes, std::size_t count, int cells, bool joins, bool ask) {
  const int cellsBefore = joins ? FindLastCluster().cells : 0;
  if (!joins && cells == 2 && screen.column == screen.window.columns - 1) WrapToNextRow();
  RecordCharacter(bytes, count, 0, joins);
  Emit(bytes, count);
  const int added = std::max(CellsOfLastCluster(cellsBefore + cells, ask) - cellsBefore, 0);
  lineRecord.characters[lineRecord.count - 1].cells = static_cast<std::uint8_t>(added);
  for (int i = 0; i < added; ++i) AdvanceColumn();
}

// A character outside ASCII, or one on a cluster: `ask` lets the terminal be
// asked for the cells it gave it (the typed echo; a program's text is not
// held up). Returns 0 when it went on the cluster before it, else 1.
int EchoCharacter(const char* bytes, std::size_t count, bool afterCharacter, bool ask) {
  FollowWindowSize();
  if (!screen.cells) {
    Emit(bytes, count);
    return 1;
  }
  const CharacterCells shown = CellsOfCharacter(bytes, count);
  if (!shown.showable) {
    PutCharacter(kPlaceholder);
    return 1;
  }
  if (shown.codePoint < 0x80) {  // ASCII goes on no cluster and asks nothing
    PutShownCharacter(bytes, count, shown.cells);
    return 1;
  }
  const bool joins = afterCharacter && JoinsLastCluster(shown.codePoint);
  // A combining mark with nothing of the line to sit on would change the
  // prompt's last cell; it is shown as a placeholder of its own.
  if (!joins && shown.cells == 0) {
    PutCharacter(kPlaceholder);
    return 1;
  }
  PutCharacterOfCluster(bytes, count, shown.cells, joins, ask);
  return joins ? 0 : 1;
}

// How many bytes from `i` the terminal shows as one character: a whole,
// showable UTF-8 character, else the one byte (single-byte encodings too).
std::size_t ShownCharacterLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0xC2 || lead > 0xF4) return 1;
  if (platform::TerminalEncoding() == platform::CharacterEncoding::kSingleByte) return 1;
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length > text.size() - i) return 1;
  return CellsOfCharacter(text.data() + i, length).showable ? length : 1;
}

// A text's length as WriteText pads it: in characters, as they are shown.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += ShownCharacterLength(text, i)) ++count;
  return count;
}

// A program's text: ASCII as PutText takes it; above it each character as
// the echo shows it, and a byte of no showable character as a placeholder,
// so that neither a C1 control nor a stray byte steers the terminal or puts
// the cursor where the layer does not know it.
void PutCharacters(std::string_view text) {
  if (!screen.cells) {
    Emit(text.data(), text.size());
    return;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      PutCharacter(byte);
      ++i;
      continue;
    }
    const std::size_t length = ShownCharacterLength(text, i);
    EchoCharacter(text.data() + i, length, lineRecord.count > 0, false);
    i += length;
  }
}

// The line since its start again, from the cursor, which is at the start of
// a row.
void PutLineAgain() {
  for (std::size_t i = 0; i < lineToRedraw.count; ++i) {
    const WrittenCharacter& written = lineToRedraw.characters[i];
    PutShownCharacter(written.bytes, written.length, written.cells, written.joinsPrevious);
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

// How long a terminal may take to say where its cursor is; one that has not
// answered in this time is not asked again.
constexpr int kCursorReportWaitMs = 250;

// The rows a row of `cells` cells takes once re-wrapped at `columns`.
long long RowsOnceRewrapped(int cells, int columns) {
  return cells <= columns ? 1 : (cells + columns - 1) / columns;
}

// The rows above the cursor's that the line takes once a terminal that
// reflows has re-wrapped each of the rows it was written on at `columns`;
// the cursor was at `cursorColumn` on the last of them.
long long RowsAboveOnceReflowed(int columns, int cursorColumn) {
  long long rows = 0;
  long long row = lineRecord.characters[0].rowsDown;
  int cells = 0;
  for (std::size_t i = 0; i < lineRecord.count; ++i) {
    const WrittenCharacter& written = lineRecord.characters[i];
    if (written.rowsDown != row) {
      rows += RowsOnceRewrapped(cells, columns) + (written.rowsDown - row - 1);
      row = written.rowsDown;
      cells = 0;
    }
    cells = std::max(cells, written.column + written.cells);
  }
  if (screen.rowsDown != row)
    rows += RowsOnceRewrapped(cells, columns) + (screen.rowsDown - row - 1);
  return rows + cursorColumn / columns;
}

// The rows above the cursor's where the line starts, the cursor being at
// `reportedColumn` (from 0) after the resize. A terminal that cuts rows keeps
// them where they were; one that reflows re-wraps them, and where the two
// differ the cursor's column tells which this terminal is.
long long RowsAboveAfterResize(int reportedColumn) {
  const int columns = screen.window.columns;
  const int cursor = screen.columnBeforeResize;
  const long long kept = screen.rowsDown - lineRecord.characters[0].rowsDown;
  long long reflowed = RowsAboveOnceReflowed(columns, cursor);
  // A cursor just past a re-wrapped row's end may wait at its last column.
  const bool waitsAtRowEnd = cursor > 0 && cursor % columns == 0 && reportedColumn == columns - 1;
  if (waitsAtRowEnd) --reflowed;
  if (reflowed == kept) return kept;
  const int keptColumn = std::min(cursor, columns - 1);
  const int reflowedColumn = waitsAtRowEnd ? columns - 1 : cursor % columns;
  if (reportedColumn != keptColumn && reportedColumn == reflowedColumn) screen.reflowsRows = true;
  if (reportedColumn == keptColumn && reportedColumn != reflowedColumn) screen.reflowsRows = false;
  return screen.reflowsRows.value_or(false) ? reflowed : kept;
}

// Puts the cursor on the row where the line starts after a resize, at the
// line's first column: from where the terminal says the cursor is, or, from
// one that does not say, as many rows up as the line was written on.
void GoToLineStartAfterResize() {
  const int firstColumn = lineRecord.characters[0].column;
  std::optional<CursorReport> report;
  if (screen.answersCursorReports.value_or(true)) {
    EmitSequence(std::string_view("[6n"));
    FlushOutput();
    report = ReadCursorReport(kCursorReportWaitMs);
    screen.answersCursorReports = report.has_value();
  }
  if (report) {
    const long long up = RowsAboveAfterResize(std::max(report->column - 1, 0));
    const long long row = std::max(report->row - up, 1LL);
    EmitSequence(std::string_view("["));
    EmitNumber(row);
    Emit(';');
    EmitNumber(firstColumn + 1);
    Emit('H');
    screen.row = static_cast<int>(std::min<long long>(row - 1, screen.window.rows - 1));
  } else {
    const long long up = screen.rowsDown - lineRecord.characters[0].rowsDown;
    if (up > 0) {
      EmitSequence(std::string_view("["));
      EmitNumber(up);
      Emit('A');
    }
    EmitSequence(std::string_view("["));
    EmitNumber(firstColumn + 1);
    Emit('G');
    screen.row = static_cast<int>(std::max<long long>(screen.row - up, 0));
  }
  screen.rowsDown = lineRecord.characters[0].rowsDown;
  screen.column = firstColumn;
}

// After a resize the line is drawn once, where it starts, over whatever
// the terminal made of its rows: cut copies or re-wrapped ones.
void RedrawLineAfterResize() {
  lineToRedraw = lineRecord;
  GoToLineStartAfterResize();
  EmitSequence(std::string_view("[J"));
  ForgetLine();
  PutLineAgain();
}

void FollowResizeWithLineOpen() {
  FollowWindowSize();
  if (!screen.cells) return;
  if (!screen.controlSequences) {  // no way up: a line cut is drawn on the next row
    if (screen.lineOutgrown) DrawLineAgain();
    return;
  }
  if (screen.columnsBeforeResize != 0 && lineRecord.count > 0) RedrawLineAfterResize();
  screen.columnsBeforeResize = 0;
}

// Ctrl+Break found: discard type-ahead, show ^C and end with exit code 255.
// A break is the user's, not the program's: no fault of the arithmetic
// comes before it.
[[noreturn]] void EndByBreak() {
  platform::ClearBreak();
  platform::DiscardTypeAhead();
  PutText("^C\r\n");
  EndRun(kExitCodeBreak);
}

void ExamineBreak() {
  if (platform::BreakRequested()) EndByBreak();
}

// A fault still pending when the program returns from main or calls exit
// ends the run as a statement would, with the place 0000:0000, as no
// statement is left to name. Registered after the console's own exit
// handler, so it runs first, with the console still open.
void EndPendingFaultAtExit() {
  if (RunHasEnded()) return;
  const std::uint16_t code = PendingArithmeticError();
  if (code == 0) return;
  const ErrorLine line = FormatErrorLine(code, PlaceOfLine(0));
  EndRunWithinExit(static_cast<std::uint8_t>(code), RunEndReport{.errorLine = &line});
}

}  // namespace

bool consoleStarted = false;

void StartConsoleOnFirstUse() {
  ConsoleStart();
}

namespace output {
int EchoCharacter(const char* bytes, std::size_t count, bool afterCharacter) {
  return console::EchoCharacter(bytes, count, afterCharacter, true);
}
void RubOut(std::size_t characters) {
  RubOutCharacters(characters);
}
void RedrawLine() {
  if (screen.cells) DrawLineAfterStop();
}
void FollowResize() {
  FollowResizeWithLineOpen();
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
  consoleStarted = true;
  // A run that ends without EndProgram (a return from main, exit, an
  // escaping exception) still has its text shown and the terminal put back.
  CloseConsoleAtEveryEnd();
  static const bool faultEndsTheExit = std::atexit(EndPendingFaultAtExit) == 0;
  static_cast<void>(faultEndsTheExit);
  StartArithmetic();
  platform::OpenConsole();
  ResetKeyReader();
  const ConsoleKind kind = platform::Kind();
  screen = Screen{};
  ForgetLine();
  ForgetLearnedCells();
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

void ClearScreen(Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  if (screen.controlSequences) Emit(kClearScreenSequence, sizeof kClearScreenSequence - 1);
  screen.column = 0;
  screen.row = 0;
  ForgetLine();
  ExamineBreak();
}

void WriteText(std::string_view text, std::int16_t width, Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  PutPaddingBefore(CharacterCount(text), width);
  PutCharacters(text);
  ExamineBreak();
}

void WriteInteger(std::int32_t value, std::int16_t width, Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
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

void WriteFixed(Ext80 value, std::int16_t width, std::int16_t decimals, Place place) {
  CheckArithmetic(place);
  // Without a fault raised, only a value made from bits or from a float
  // infinity is not a number; its text ("INF", "NAN") is never shown.
  if (!IsFinite(value.Bits())) [[unlikely]] {
    const bool infinity = ClassOf(value.Bits()) == Ext80Class::kInfinity;
    FailRun(infinity ? kErrorOverflow : kErrorInvalidOperation, place);
  }
  EnsureConsoleStarted();
  PutPadded(FormatFixed(value, decimals).View(), width);
  ExamineBreak();
}

void EndLine(Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  PutText("\r\n");
  ExamineBreak();
}

std::uint8_t WaitKey(Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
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
  CheckArithmetic(place);
  EnsureConsoleStarted();
  FlushOutput();
  const std::uint16_t code = PendingIoError();
  if (code == 0) return;
  RaiseIoError(0);
  FailRun(code, place);
}

void EndProgram(int code, Place place) {
  CheckArithmetic(place);
  if (code < 0 || code > 255) FailRun(kErrorInvalidOperation, place);
  EndRun(static_cast<std::uint8_t>(code));
}

}  // namespace console
