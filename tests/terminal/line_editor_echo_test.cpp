// The bytes the line editor writes to rub characters out, on a scripted
// terminal: each character's own cells go, wherever the wrap put them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <console/input.h>

#include "scripted_terminal.h"
#include "terminal/input_buffer.h"

namespace {

using console::platform::ConsoleKind;

std::string EchoOf(ConsoleKind kind, console::platform::WindowSize window,
                   std::vector<std::string> keys) {
  scripted::SetKeysWithPauses(std::move(keys));
  scripted::StartConsole(kind, window);
  console::ReadLine();
  std::string echo;
  for (const std::string& write : scripted::TakeWrites()) echo += write;
  return echo;
}

TEST(LineEditorEcho, RubOutTakesEachCharactersCells) {
  const struct {
    const char* name;
    std::vector<std::string> keys;
    const char* echo;
    const char* line;
  } cases[] = {
      // The first character outside ASCII asks the terminal where the cursor
      // went (ESC [ 6 n); this one never answers, so it is asked only once.
      {"wide character", {"\xe4\xb8\xad\x7f\r"}, "\xe4\xb8\xad\x1b[6n\b\b  \b\b\r\n", "\r\n"},
      {"combining mark with its base", {"1e\xcc\x81\x7f\r"}, "1e\xcc\x81\x1b[6n\b \b\r\n", "1\r\n"},
      {"combining mark first", {"\xcc\x81\x7f\r"}, "?\b \b\r\n", "\r\n"},
      {"C1 control", {"\xc2\x9b\r"}, "?\r\n", "\xc2\r\n"},
      {"invalid byte", {"\xff\r"}, "?\r\n", "\xff\r\n"},
      {"right-to-left override",
       {"1\xe2\x80\xae"
        "2\r"},
       "1?2\r\n",
       "1\xe2"
       "2\r\n"},
      {"first strong isolate", {"\xe2\x81\xa8\r"}, "?\r\n", "\xe2\r\n"},
      // Ten columns: the tenth character wraps, rubbing it out goes back up.
      {"back over the wrap",
       {"0123456789\x7f\r"},
       "0123456789\r\n\x1b[1A\x1b[10G\x1b[K\r\n",
       "012345678\r\n"},
      {"wide character at the last column starts the next row",
       {"012345678\xe4\xb8\xad\x7f\x7f\r"},
       "012345678\r\n\xe4\xb8\xad\x1b[6n\b\b  \b\b\x1b[1A\x1b[9G\x1b[K\r\n",
       "01234567\r\n"},
      // A grapheme cluster goes as one: its cells and all its characters.
      {"family of three joined by zero-width joiners",
       {"1\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7\x7f\r"},
       "1\xf0\x9f\x91\xa8\x1b[6n\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"
       "\b\b\b\b\b\b      \b\b\b\b\b\b\r\n",
       "1\r\n"},
      {"thumbs up with a skin tone",
       {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\x7f\r"},
       "\xf0\x9f\x91\x8d\x1b[6n\xf0\x9f\x8f\xbd\b\b\b\b    \b\b\b\b\r\n",
       "\r\n"},
      {"heart with the emoji variation selector",
       {"\xe2\x9d\xa4\xef\xb8\x8f\x7f\r"},
       "\xe2\x9d\xa4\x1b[6n\xef\xb8\x8f\b \b\r\n",
       "\r\n"},
      {"a flag of two regional indicators, then a third alone",
       {"\xf0\x9f\x87\xab\xf0\x9f\x87\xb7\xf0\x9f\x87\xab\x7f\x7f\r"},
       "\xf0\x9f\x87\xab\x1b[6n\xf0\x9f\x87\xb7\xf0\x9f\x87\xab\b \b\b\b  \b\b\r\n",
       "\r\n"},
      // A terminal that answers: the cells it reports are the ones rubbed out.
      {"the terminal's own width",
       {"1\xf0\x9f\x98\x80\x1b[1;3R\xf0\x9f\x98\x80\x7f\x7f\r"},
       "1\xf0\x9f\x98\x80\x1b[6n\xf0\x9f\x98\x80\b \b\b \b\r\n",
       "1\r\n"},
      // After the wait the report is the terminal's, not Ctrl+F3 or a key.
      {"a report that comes late",
       {"\xf0\x9f\x98\x80", "\x1b[1;5R5\r"},
       "\xf0\x9f\x98\x80\x1b[6n5\r\n",
       "\xf0"
       "5\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EchoOf(ConsoleKind::kTerminal, {10, 25}, c.keys), c.echo);
    EXPECT_EQ(console::BufferedInput(), c.line);
  }
}

TEST(LineEditorEcho, DumbTerminalDrawsTheRestAgainToRubOutAcrossTheWrap) {
  EXPECT_EQ(EchoOf(ConsoleKind::kDumbTerminal, {10, 25}, {"0123456789\x7f\r"}),
            "0123456789\r\n\r\n012345678\r\n");
}

}  // namespace
