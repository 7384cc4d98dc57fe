#include <cassert>
#include <cstddef>
#include <string_view>

#include "terminal/console_state.h"
#include "terminal/echo.h"
#include "terminal/screen.h"

namespace console {
namespace {

// After a stop the cursor is wherever the shell left it, at the start of an
// empty row after its last message as a rule: a row's width of blanks and CR
// come back to the start of that row if the cursor was at one, and to the
// start of the next row if not (a terminal wraps only when a character goes
// past the last column), which is then cleared. A dumb terminal cannot clear
// a row: it is given the next one.
void StartRowAfterCursor() {
  Screen& screen = consoleState.screen;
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
  consoleState.lineToRedraw = consoleState.lineRecord;
  StartRowAfterCursor();
  PutLineAgain();
}

// Blanks the cells from `cells` columns back up to the cursor, on its row.
void EraseBackOnRow(int cells) {
  Screen& screen = consoleState.screen;
  for (int i = 0; i < cells; ++i) Emit('\b');
  for (int i = 0; i < cells; ++i) Emit(' ');
  for (int i = 0; i < cells; ++i) Emit('\b');
  screen.column -= cells;
}

// Moves to a cell on a row above and blanks that row from there on: the rest
// of it holds only characters written after that cell.
void EraseFromRowAbove(long long rowsUp, int column) {
  Screen& screen = consoleState.screen;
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
  Screen& screen = consoleState.screen;
  LineRecord& lineRecord = consoleState.lineRecord;
  FollowWindowSize();
  if (!screen.cells || count == 0 || count > lineRecord.count) return;
  const WrittenCharacter first = lineRecord.characters[lineRecord.count - count];
  lineRecord.count -= count;
  const long long rowsUp = screen.rowsDown - first.rowsDown;
  assert(rowsUp >= 0);  // the cursor never stands above what it wrote
  if (rowsUp == 0) {
    EraseBackOnRow(screen.column - first.column);
  } else if (screen.controlSequences && rowsUp <= screen.row) {
    EraseFromRowAbove(rowsUp, first.column);
  } else {
    DrawLineAgain();  // no way up, or the row has scrolled away
  }
}

}  // namespace

void PutLineAgain() {
  const LineRecord& lineToRedraw = consoleState.lineToRedraw;
  for (std::size_t i = 0; i < lineToRedraw.count; ++i) {
    const WrittenCharacter& written = lineToRedraw.characters[i];
    PutShownCharacter(written.bytes, written.length, written.cells, written.joinsPrevious);
  }
}

void DrawLineAgain() {
  consoleState.lineToRedraw = consoleState.lineRecord;
  PutText("\r\n");
  PutLineAgain();
}

namespace output {
void RubOut(std::size_t characters) {
  RubOutCharacters(characters);
}
void RedrawLine() {
  if (consoleState.screen.cells) DrawLineAfterStop();
}
}  // namespace output

}  // namespace console
