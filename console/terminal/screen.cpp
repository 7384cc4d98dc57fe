/*
 * Writes bytes to the console while tracking where the cursor ends up in consoleState.screen. Text
 * goes from PutText to PutCharacter byte by byte, and a shown character then goes through
 * PutShownCharacter, which records it, emits it and advances the cursor. The record of the current
 * line lets a resize redraw it; CR and LF empty it. When the stream has no cells, bytes pass
 * straight through and nothing is tracked.
 */
#include "terminal/screen.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "terminal/console_state.h"
#include "terminal/echo.h"

namespace console {
namespace {

// rowsDown keeps counting when the screen scrolls, while row stops at the last row, so the
// difference of two rowsDown values still gives the distance between their rows.
void MoveDown() {
  Screen& screen = consoleState.screen;
  ++screen.rowsDown;
  if (screen.row < screen.window.rows - 1) ++screen.row;  // at the bottom the screen scrolls
}

// Whether some character of the line, or the cursor after it, reaches past
// `columns`.
bool LineReachesPast(int columns) {
  const LineRecord& lineRecord = consoleState.lineRecord;
  // The cursor needs a cell of its own, a character only has to end in time: at 40 columns, a
  // one-cell character at column 39 fits, but a cursor at column 40 does not.
  if (consoleState.screen.column >= columns) return true;
  for (std::size_t i = 0; i < lineRecord.count; ++i) {
    const WrittenCharacter& written = lineRecord.characters[i];
    if (written.column + written.cells > columns) return true;
  }
  return false;
}

}  // namespace

void EmitNumber(long long value) {
  assert(value >= 0);
  char digits[24];
  // Digits are filled in from the back, since division yields the last one first; the do-while
  // makes 0 print as one digit.
  std::size_t start = sizeof digits;
  do {
    digits[--start] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  Emit(digits + start, sizeof digits - start);
}

void WrapToNextRow() {
  Screen& screen = consoleState.screen;
  Emit("\r\n", 2);
  screen.column = 0;
  MoveDown();
}

void AdvanceColumn() {
  Screen& screen = consoleState.screen;
  if (++screen.column < screen.window.columns) return;
  WrapToNextRow();
}

void ForgetLine() {
  Screen& screen = consoleState.screen;
  consoleState.lineRecord.count = 0;
  screen.lineOutgrown = false;
  screen.columnsBeforeResize = 0;
}

void FollowWindowSize() {
  Screen& screen = consoleState.screen;
  if (!platform::WindowChanged()) return;
  // Zero means no resize is pending. Of several resizes before a redraw, the first one's width and
  // cursor column are kept, as the line was laid out for those.
  if (screen.columnsBeforeResize == 0) {
    screen.columnsBeforeResize = screen.window.columns;
    screen.columnBeforeResize = screen.column;
  }
  screen.window = platform::Window();
  // Must come before the column is clamped below, or a cursor beyond the new width would go
  // unnoticed.
  if (LineReachesPast(screen.window.columns)) screen.lineOutgrown = true;
  if (screen.column >= screen.window.columns) screen.column = screen.window.columns - 1;
  if (screen.row >= screen.window.rows) screen.row = screen.window.rows - 1;
}

void RecordCharacter(const char* bytes, std::size_t count, int cells, bool joinsPrevious) {
  const Screen& screen = consoleState.screen;
  LineRecord& lineRecord = consoleState.lineRecord;
  if (lineRecord.count == kLineRecordCapacity) {
    // A full record drops its oldest characters and keeps the newest half, so its first entry may
    // then lie past the line's real start.
    constexpr std::size_t kKept = kLineRecordCapacity / 2;
    std::copy(lineRecord.characters + kLineRecordCapacity - kKept,
              lineRecord.characters + kLineRecordCapacity, lineRecord.characters);
    lineRecord.count = kKept;
  }
  assert(lineRecord.count < kLineRecordCapacity && count <= sizeof(WrittenCharacter::bytes));
  WrittenCharacter& written = lineRecord.characters[lineRecord.count++];
  std::copy(bytes, bytes + count, written.bytes);
  written.length = static_cast<std::uint8_t>(count);
  written.cells = static_cast<std::uint8_t>(cells);
  written.column = screen.column;
  written.rowsDown = screen.rowsDown;
  written.joinsPrevious = joinsPrevious;
}

void PutShownCharacter(const char* bytes, std::size_t count, int cells, bool joinsPrevious) {
  const Screen& screen = consoleState.screen;
  // Wrapping before recording makes the record hold the new position: at 80 columns, a wide
  // character due at column 79 is recorded at column 0 of the next row.
  if (cells == 2 && screen.column == screen.window.columns - 1 && !joinsPrevious) WrapToNextRow();
  RecordCharacter(bytes, count, cells, joinsPrevious);
  Emit(bytes, count);
  for (int i = 0; i < cells; ++i) AdvanceColumn();
}

void PutCharacter(unsigned char c) {
  Screen& screen = consoleState.screen;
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
  if (!consoleState.screen.cells) {  // a plain stream takes the text as it is, all at once
    Emit(text.data(), text.size());
    return;
  }
  for (const char c : text) PutCharacter(static_cast<unsigned char>(c));
}

namespace output {
void PutText(std::string_view text) {
  // The qualification matters: a plain PutText would find this function again and recurse without
  // end.
  console::PutText(text);
}
void Flush() {
  FlushOutput();
}
}  // namespace output

}  // namespace console
