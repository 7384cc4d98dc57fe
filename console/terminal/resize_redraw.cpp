#include <algorithm>
#include <cassert>
#include <cstddef>
#include <optional>
#include <string_view>

#include "terminal/console_state.h"
#include "terminal/echo.h"
#include "terminal/keys.h"
#include "terminal/screen.h"

namespace console {
namespace {

// How long a terminal may take to say where its cursor is; one that has not
// answered in this time is not asked again.
constexpr int kCursorReportWaitMs = 250;

// The rows a row of `cells` cells takes once re-wrapped at `columns`.
long long RowsOnceRewrapped(int cells, int columns) {
  assert(columns > 0);
  return cells <= columns ? 1 : (cells + columns - 1) / columns;
}

// The rows above the cursor's that the line takes once a terminal that
// reflows has re-wrapped each of the rows it was written on at `columns`;
// the cursor was at `cursorColumn` on the last of them.
long long RowsAboveOnceReflowed(int columns, int cursorColumn) {
  const Screen& screen = consoleState.screen;
  const LineRecord& lineRecord = consoleState.lineRecord;
  assert(lineRecord.count > 0 && columns > 0);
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
  Screen& screen = consoleState.screen;
  const LineRecord& lineRecord = consoleState.lineRecord;
  const int columns = screen.window.columns;
  assert(columns > 0);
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
  Screen& screen = consoleState.screen;
  const LineRecord& lineRecord = consoleState.lineRecord;
  assert(lineRecord.count > 0);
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
  consoleState.lineToRedraw = consoleState.lineRecord;
  GoToLineStartAfterResize();
  EmitSequence(std::string_view("[J"));
  ForgetLine();
  PutLineAgain();
}

void FollowResizeWithLineOpen() {
  Screen& screen = consoleState.screen;
  FollowWindowSize();
  if (!screen.cells) return;
  if (!screen.controlSequences) {  // no way up: a line cut is drawn on the next row
    if (screen.lineOutgrown) DrawLineAgain();
    return;
  }
  if (screen.columnsBeforeResize != 0 && consoleState.lineRecord.count > 0) RedrawLineAfterResize();
  screen.columnsBeforeResize = 0;
}

}  // namespace

namespace output {
void FollowResize() {
  FollowResizeWithLineOpen();
}
}  // namespace output

}  // namespace console
