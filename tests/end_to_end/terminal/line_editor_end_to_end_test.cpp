// piecewise's line editor and number reading where users meet them: keys
// typed at a real pseudo-terminal rendered by libvterm, and lines piped in
// without any terminal. The f values come from the double-precision formulas
// (three decimals leave them no doubt).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::SessionOptions;
using harness::TerminalSession;
using harness::WaitForRawMode;

constexpr char kReadStatementPlace[] = PIECEWISE_READ_PLACE;

std::string ErrorLine(int code) {
  return "Runtime error " + std::to_string(code) + " at " + kReadStatementPlace + ".";
}

// Longer than the key decoder's wait for the rest of a key, so that an Esc
// typed before a pause stands alone.
void Pause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// Types the chunks with a pause between them, as a person would.
void TypeChunks(TerminalSession& session, const std::vector<std::string>& chunks) {
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (i > 0) Pause();
    session.Type(chunks[i]);
  }
}

// The run exits with `code`, the settings back and no typed byte left unread.
void ExpectCleanEnd(TerminalSession& session, int code) {
  harness::ExpectExited(session, code);
  EXPECT_EQ(session.UnreadInput(), "");
}

// What a shell does when its job stops: its own settings back on the terminal.
void PutShellSettingsBack(TerminalSession& session) {
  EXPECT_TRUE(session.PutSettings(session.SettingsBefore()));
}

// Whether the process has a descriptor numbered `lowest` or above that is a
// terminal.
bool HasTerminalAtOrAbove(int pid, int lowest) {
  const std::string directory = "/proc/" + std::to_string(pid) + "/fd/";
  DIR* descriptors = opendir(directory.c_str());
  if (descriptors == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(descriptors)) {
    if (std::atoi(entry->d_name) < lowest) continue;
    char target[256];
    const ssize_t length = readlink((directory + entry->d_name).c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    const std::string path(target, static_cast<std::size_t>(length));
    found = found || path.rfind("/dev/pts/", 0) == 0 || path == "/dev/tty";
  }
  closedir(descriptors);
  return found;
}

// Waits, up to ten seconds, for the process to be seen asleep; a process
// that spins is never seen so.
bool WaitUntilAsleep(int pid) {
  return harness::WaitUntil([&] { return harness::StateOf(pid) == 'S'; });
}

// A Latin-1 locale of our own, made once with localedef from the C library's
// locale sources, in a directory for LOCPATH; empty if it cannot be made.
std::string Latin1LocaleDirectory() {
  static const std::string directory = [] {
    char path[] = "/tmp/latin1-locale-XXXXXX";
    if (mkdtemp(path) == nullptr) return std::string();
    const std::string locale = std::string(path) + "/en_US.ISO-8859-1";
    // localedef may warn about the sources and still write the locale.
    const std::string command = "localedef -i en_US -f ISO-8859-1 '" + locale + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) < 0) return std::string();
    return access((locale + "/LC_CTYPE").c_str(), R_OK) == 0 ? std::string(path) : std::string();
  }();
  return directory;
}

// A key that would steer the terminal is shown as one placeholder cell and
// still makes the number malformed; nothing on the screen is disturbed, and
// the error line after it is seen whole.
TEST(LineEditorEndToEnd, KeysThatWouldSteerTheTerminalShowAsOnePlaceholder) {
  const struct {
    const char* name;
    const char* typed;
    const char* shown;  // after "x = "
  } cases[] = {
      {"CSI (U+009B) then 2J, which would clear the screen",
       "\xc2\x9b"
       "2J",
       "?2J"},
      {"OSC (U+009D), which would swallow what follows",
       "\xc2\x9d"
       "abc",
       "?abc"},
      {"NEL (U+0085)", "1\xc2\x85", "1?"},
      {"raw byte 0x9B then 2J",
       "\x9b"
       "2J",
       "?2J"},
      {"raw byte 0x9D",
       "\x9d"
       "1",
       "?1"},
      {"raw byte 0x80",
       "\x80"
       "1",
       "?1"},
      {"bytes 0xFE and 0xFF", "1\xfe\xff", "1??"},
      {"overlong slash", "\xc0\xaf", "??"},
      {"surrogate half", "\xed\xa0\x80", "???"},
      {"lead byte cut short by a digit",
       "\xc3"
       "1",
       "?1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession session(PIECEWISE_PATH);
    ASSERT_TRUE(session.WaitForRow(1, "x ="));
    session.Type(c.typed);
    const std::string row = std::string("x = ") + c.shown;
    ASSERT_TRUE(session.WaitForRow(1, row)) << session.Diagnosis();
    EXPECT_EQ(session.Cursor(), std::make_pair(1, static_cast<int>(row.size())));
    session.Type("\r");
    ExpectCleanEnd(session, 106);
    EXPECT_EQ(session.Screen()[0], "input x") << "the screen was not cleared";
    EXPECT_EQ(session.Screen()[1], row);
    EXPECT_EQ(session.Screen()[2], ErrorLine(106)) << "nothing was swallowed";
  }
}

// Rubbing out takes each character's own cells away, wherever they stand:
// across a wrapped row, over wide characters and with combining marks.
// Waits until the program has written `text` after its first `before` bytes.
bool WaitForWrittenAfter(TerminalSession& session, std::size_t before, std::string_view text) {
  return session.WaitForScreen([&](const std::vector<std::string>&) {
    const std::string& raw = session.RawOutput();
    return raw.size() > before && raw.find(text, before) != std::string::npos;
  });
}

// A grapheme cluster is one unit, its cells as the terminal drew them: libvterm
// answers where its cursor went, and draws U+1FAE8 (Unicode 15) in one cell
// where our table gives two. "7", the cluster, "5", Esc and "|" leave "x = |",
// and the terminal is asked once per cluster (and prefix) met, never again.
TEST(LineEditorEndToEnd, ClustersAreRubbedOutWholeInTheCellsTheTerminalDrewThem) {
  const struct {
    const char* name;
    std::string cluster;
    std::string lastCharacter;
    std::size_t questions;  // one for each new cluster as its characters come
  } cases[] = {
      {"shaking face", "\xf0\x9f\xab\xa8", "\xf0\x9f\xab\xa8", 1},
      {"man, zero-width joiner, woman", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9",
       "\xf0\x9f\x91\xa9", 3},
      {"red heart as emoji", "\xe2\x9d\xa4\xef\xb8\x8f", "\xef\xb8\x8f", 2},
      {"flag of France", "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", "\xf0\x9f\x87\xb7", 2},
      {"e and a combining acute", "e\xcc\x81", "\xcc\x81", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.answersQueries = true;
    TerminalSession session(PIECEWISE_PATH, options);
    ASSERT_TRUE(session.WaitForRow(1, "x ="));
    for (int round = 0; round < 2; ++round) {  // the second time from what was learned
      const std::pair<std::string, std::string> steps[] = {
          {"7", "7"}, {c.cluster, c.lastCharacter}, {"5", "5"}, {"\x1b", ""}};
      for (const auto& [keys, ending] : steps) {
        const std::size_t before = session.RawOutput().size();
        session.Type(keys);
        ASSERT_TRUE(WaitForWrittenAfter(session, before, ending)) << session.Diagnosis();
      }
      Pause();  // the Esc stands alone
    }
    session.Type("|");
    ASSERT_TRUE(session.WaitForRow(1, "x = |")) << session.Diagnosis();
    const std::string& raw = session.RawOutput();
    std::size_t questions = 0;
    for (std::size_t at = raw.find("\x1b[6n"); at != std::string::npos;
         at = raw.find("\x1b[6n", at + 1)) {
      ++questions;
    }
    EXPECT_EQ(questions, c.questions);
    session.Type("\x1b\r");
    session.HangUp();
  }
}

TEST(LineEditorEndToEnd, RubbingOutErasesTheCharactersWhereverTheyStand) {
  const std::string zeros75(75, '0');
  const struct {
    const char* name;
    std::vector<std::string> keys;  // typed with pauses between them, then Enter
    std::string line;               // the row "x = ..." at Enter
    const char* f;
  } cases[] = {
      {"Esc after 80 characters over two rows",
       {std::string(80, '1'), "\x1b", "2"},
       "x = 2",
       " 0.997"},
      {"Backspace at column 0 goes to the last column above",
       {std::string(76, '0'), "\x7f", "2"},
       "x = " + zeros75 + "2",
       " 0.997"},
      {"Backspace back over the wrap",
       {std::string(77, '0'), "\x7f\x7f", "5"},
       "x = " + zeros75 + "5",
       " 0.993"},
      {"Esc over a line of wide characters on two rows",
       {[] {
          std::string wide;
          for (int i = 0; i < 40; ++i) wide += "\xe4\xb8\xad";
          return wide;
        }(),
        "\x1b", "3"},
       "x = 3",
       " 1.000"},
      {"Backspace over a wide character", {"\xe4\xb8\xad\x7f", "2"}, "x = 2", " 0.997"},
      {"Backspace over a wide character after a digit", {"1\xe4\xb8\xad\x7f"}, "x = 1", " 2.485"},
      {"wide character that does not fit the last column, rubbed out",
       {zeros75 + "\xe4\xb8\xad", "\x7f\x7f", "2"},
       "x = " + std::string(74, '0') + "2",
       " 0.997"},
      {"e and a combining acute go together", {"e\xcc\x81\x7f", "2"}, "x = 2", " 0.997"},
      {"two combining marks go with their digit",
       {"1", "2\xcc\x81\xcc\x88\x7f"},
       "x = 1",
       " 2.485"},
      {"a combining mark first stands alone", {"\xcc\x81\x7f", "3"}, "x = 3", " 1.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession session(PIECEWISE_PATH);
    ASSERT_TRUE(session.WaitForRow(1, "x ="));
    TypeChunks(session, c.keys);
    ASSERT_TRUE(session.WaitForRow(1, c.line)) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[2], "") << "nothing left on the row below";
    // A full row puts the cursor on the next one at once.
    const int cells = static_cast<int>(c.line.size());
    EXPECT_EQ(session.Cursor(), cells < 80 ? std::make_pair(1, cells) : std::make_pair(2, 0));
    session.Type("\r");
    ASSERT_TRUE(session.WaitForText(std::string("f = ") + c.f)) << session.Diagnosis();
    session.Type("k");
    ExpectCleanEnd(session, 0);
  }
}

// The harness renders the second cell of a wide character as the bytes of
// libvterm's marker for it; the row's text is what is left without them.
std::string WithoutSecondCells(std::string row) {
  const std::string marker = "\xff\xbf\xbf";
  for (std::size_t at; (at = row.find(marker)) != std::string::npos;) row.erase(at, marker.size());
  return row;
}

TEST(LineEditorEndToEnd, WideAndCombiningCharactersTakeTheirCellsOnTheScreen) {
  TerminalSession session(PIECEWISE_PATH);
  ASSERT_TRUE(session.WaitForRow(1, "x ="));
  session.Type(std::string(75, '0') + "\xe4\xb8\xad" + "e\xcc\x81");
  // The wide character does not fit the last column: it starts the next row.
  ASSERT_TRUE(session.WaitForText("e\xcc\x81")) << session.Diagnosis();
  EXPECT_EQ(WithoutSecondCells(session.Screen()[2]),
            "\xe4\xb8\xad"
            "e\xcc\x81");
  EXPECT_EQ(session.Screen()[1], "x = " + std::string(75, '0'));
  EXPECT_EQ(session.Cursor(), std::make_pair(2, 3));
  session.Type("\r");
  ExpectCleanEnd(session, 106);
}

// A terminal that takes no control sequences cannot go up a row: rubbing out
// across the wrap draws what is left of the line again on a fresh row.
TEST(LineEditorEndToEnd, DumbTerminalDrawsTheLineAgainToRubOutAcrossTheWrap) {
  SessionOptions options;
  options.environment = {"TERM=dumb"};
  TerminalSession session(PIECEWISE_PATH, options);
  ASSERT_TRUE(session.WaitForRow(1, "x ="));
  session.Type(std::string(77, '0'));
  ASSERT_TRUE(session.WaitForRow(2, "0"));
  session.Type("\x7f\x7f");
  const std::string line = "x = " + std::string(75, '0');
  ASSERT_TRUE(session.WaitForRow(3, line)) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[2], "");
  EXPECT_EQ(session.Cursor(), std::make_pair(3, 79));
  session.Type("5\r");
  ASSERT_TRUE(session.WaitForText("f =  0.993")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[3], line + "5");
  session.Type("k");
  ExpectCleanEnd(session, 0);
}

// Alt with a control key arrives as Esc and that key at once; it is one
// extended key, ignored, and must not wipe the line as Esc would.
TEST(LineEditorEndToEnd, AltWithAControlKeyIsIgnoredWhole) {
  const struct {
    const char* name;
    const char* bytes;
  } cases[] = {
      {"Alt+Backspace", "\x1b\x7f"},   {"Alt+Backspace as ^H", "\x1b\x08"},
      {"Alt+Enter", "\x1b\r"},         {"Alt+Tab", "\x1b\t"},
      {"Alt+Esc", "\x1b\x1b"},         {"Alt+Up as Esc, Up", "\x1b\x1b[A"},
      {"Alt+e acute", "\x1b\xc3\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession session(PIECEWISE_PATH);
    ASSERT_TRUE(session.WaitForRow(1, "x ="));
    TypeChunks(session, {std::string("12") + c.bytes, "3\r"});
    ASSERT_TRUE(session.WaitForRow(2, "f =  0.581")) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[1], "x = 123");
    session.Type("k");
    ExpectCleanEnd(session, 0);
  }
}

// Stopped with the line half typed and continued: after a stop the terminal
// was handed back for (SIGTSTP), or that others used (their settings on it),
// the line is drawn again on a fresh row, and editing goes on from there. A
// stop that left the terminal untouched changed nothing to draw again.
TEST(LineEditorEndToEnd, ContinuedAfterAStopTheTypedLineIsDrawnAgain) {
  const struct {
    const char* name;
    int signal;
    bool shellTakesTheTerminal;  // cooked settings put back while stopped
    int lineRow;                 // where the line is edited on
  } cases[] = {
      {"SIGTSTP", SIGTSTP, false, 2},
      {"SIGSTOP, the terminal untouched", SIGSTOP, false, 1},
      {"SIGSTOP, shell settings meanwhile", SIGSTOP, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession session(PIECEWISE_PATH);
    ASSERT_TRUE(session.WaitForRow(1, "x ="));
    session.Type("12");
    ASSERT_TRUE(session.WaitForRow(1, "x = 12"));
    session.SendSignal(c.signal);
    ASSERT_TRUE(session.WaitForStop());
    if (c.shellTakesTheTerminal) PutShellSettingsBack(session);
    session.SendSignal(SIGCONT);
    ASSERT_TRUE(session.WaitForContinue());
    ASSERT_TRUE(WaitForRawMode(session));
    ASSERT_TRUE(session.WaitForRow(c.lineRow, "x = 12")) << session.Diagnosis();
    // Rubbing out works on the line as drawn again; no key shows twice.
    session.Type("\x7f");
    ASSERT_TRUE(session.WaitForRow(c.lineRow, "x = 1")) << session.Diagnosis();
    EXPECT_EQ(session.Cursor(), std::make_pair(c.lineRow, 5));
    session.Type("5\r");
    ASSERT_TRUE(session.WaitForRow(c.lineRow + 1, "f =  0.818")) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[static_cast<std::size_t>(c.lineRow)], "x = 15");
    if (c.lineRow == 2) {
      EXPECT_EQ(session.Screen()[1], "x = 12") << "the line as first typed";
    }
    session.Type("k");
    ExpectCleanEnd(session, 0);
  }
}

// SIGSTOP cannot be caught: the shell's settings stay on the terminal until
// the program, continued, takes its raw ones back; one key ends the wait.
TEST(LineEditorEndToEnd, AfterSigstopAtTheKeyWaitOneKeyWithoutEnterEndsTheRun) {
  TerminalSession session(PIECEWISE_PATH);
  ASSERT_TRUE(session.WaitForRow(1, "x ="));
  session.Type("2\r");
  ASSERT_TRUE(session.WaitForRow(2, "f =  0.997")) << session.Diagnosis();
  session.SendSignal(SIGSTOP);
  ASSERT_TRUE(session.WaitForStop());
  PutShellSettingsBack(session);
  session.SendSignal(SIGCONT);
  ASSERT_TRUE(session.WaitForContinue());
  ASSERT_TRUE(WaitForRawMode(session)) << harness::DescribeSettings(session.SettingsNow());
  session.Type("k");
  ExpectCleanEnd(session, 0);
  EXPECT_EQ(session.Screen()[3], "") << "the key was not echoed";
}

// A parent that leaks descriptors leaves the terminal the program opens on
// one of 1024 or above, past what a select set can hold: the wait still
// sleeps there, a lone Esc still stands alone after its wait and wipes the
// line, and the number read is the one shown.
TEST(LineEditorEndToEnd, TerminalOnADescriptorAbove1023) {
  constexpr int kFirstFree = 1030;
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_max != RLIM_INFINITY && files.rlim_max < kFirstFree + 64) {
    GTEST_SKIP() << "the hard limit on open files (" << files.rlim_max
                 << ") leaves no descriptor above 1023";
  }
  SessionOptions options;
  options.descriptorsOpenBelow = kFirstFree;
  TerminalSession session(PIECEWISE_PATH, options);
  ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
  EXPECT_TRUE(HasTerminalAtOrAbove(session.ProgramId(), kFirstFree));
  session.Type("123");
  ASSERT_TRUE(session.WaitForRow(1, "x = 123")) << session.Diagnosis();
  EXPECT_TRUE(WaitUntilAsleep(session.ProgramId())) << "it waits without running";
  session.Type("\x1b");
  ASSERT_TRUE(session.WaitForRow(1, "x =")) << "the Esc stood alone: " << session.Diagnosis();
  session.Type("4\r");
  ASSERT_TRUE(session.WaitForRow(2, "f =  0.999")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[1], "x = 4");
  session.Type("k");
  ExpectCleanEnd(session, 0);
}

// A change of the window's size with a line open: the prompt and the typed
// characters are drawn again where the prompt stood, over the rows the
// terminal cut, at the new width, and every rub-out acts on what is shown.
TEST(LineEditorEndToEnd, ResizedWithALineOpenTheShownLineIsTheOneRead) {
  const std::string digits = "1234567890123456789012345678901234567890";  // 40
  const struct {
    const char* name;
    std::string typed;
    int columns;        // after the resize, from 40
    int lineRow;        // where the line is then edited
    std::string drawn;  // that row once the resize is followed
  } cases[] = {
      {"narrower than the wrapped line", digits, 30, 1, "x = " + digits.substr(0, 26)},
      {"narrower than the line's one row", "123456789012345678901234567890", 30, 1,
       "x = " + digits.substr(0, 26)},
      {"wider", digits, 60, 1, "x = " + digits},
      {"narrower, the line still fits", "12", 30, 1, "x = 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.columns = 40;
    TerminalSession session(PIECEWISE_PATH, options);
    ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
    session.Type(c.typed);
    const std::string tail = c.typed.size() > 36 ? c.typed.substr(36) : "";
    ASSERT_TRUE(session.WaitForRow(tail.empty() ? 1 : 2, tail.empty() ? "x = " + c.typed : tail))
        << session.Diagnosis();
    session.Resize(25, c.columns);
    ASSERT_TRUE(session.WaitForRow(c.lineRow, c.drawn)) << session.Diagnosis();
    session.Type(std::string(c.typed.size(), '\x7f'));
    ASSERT_TRUE(session.WaitForRow(c.lineRow, "x =")) << session.Diagnosis();
    EXPECT_EQ(session.Cursor(), std::make_pair(c.lineRow, 4));
    session.Type("2\r");
    ASSERT_TRUE(session.WaitForRow(c.lineRow + 1, "f =  0.997")) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[static_cast<std::size_t>(c.lineRow)], "x = 2");
    const std::vector<std::string> screen = session.Screen();
    EXPECT_TRUE(std::all_of(screen.begin() + c.lineRow + 2, screen.end(),
                            [](const std::string& row) { return row.empty(); }))
        << session.Diagnosis();
    session.Type("k");
    ExpectCleanEnd(session, 0);
  }
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The screen once a 50-digit line is drawn whole at `columns`, below the
// heading "input x".
std::vector<std::string> FiftyDigitLineAt(const std::string& digits, int columns) {
  std::vector<std::string> rows(25);
  rows[0] = "input x";
  const std::string line = "x = " + digits;
  for (std::size_t at = 0, row = 1; at < line.size(); at += columns, ++row) {
    rows[row] = line.substr(at, static_cast<std::size_t>(columns));
  }
  return rows;
}

// Narrowed and widened with a line open, the prompt and the line stand once,
// whole, at each width: in a terminal that cuts rows and in one that
// re-wraps them, asked where its cursor is or silent.
TEST(LineEditorEndToEnd, ResizedNarrowerAndWiderTheLineStandsOnceWhole) {
  const std::string digits = "12345678901234567890123456789012345678901234567890";
  const struct {
    const char* name;
    bool reflowsRows;
    bool answersQueries;
  } terminals[] = {
      {"cuts rows, says where its cursor is", false, true},
      {"cuts rows, silent", false, false},
      {"re-wraps rows, says where its cursor is", true, true},
  };
  for (const auto& terminal : terminals) {
    SCOPED_TRACE(terminal.name);
    SessionOptions options;
    options.reflowsRows = terminal.reflowsRows;
    options.answersQueries = terminal.answersQueries;
    TerminalSession session(PIECEWISE_PATH, options);
    ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
    session.Type(digits);
    ASSERT_TRUE(session.WaitForRow(1, "x = " + digits)) << session.Diagnosis();
    std::size_t resizes = 0;
    for (const int columns : {30, 45, 80}) {
      SCOPED_TRACE(columns);
      session.Resize(25, columns);
      ++resizes;
      // Followed once the line is drawn again from where it starts, erasing below.
      const std::vector<std::string> expected = FiftyDigitLineAt(digits, columns);
      ASSERT_TRUE(session.WaitForScreen([&](const auto& rows) {
        return Occurrences(session.RawOutput(), "\x1b[J") == resizes && rows == expected;
      })) << session.Diagnosis();
      const int lastRow = 1 + (4 + 50 - 1) / columns;
      EXPECT_EQ(session.Cursor(), std::make_pair(lastRow, (4 + 50) % columns));
    }
    // What is shown is what is read: Esc rubs out all of it.
    session.Type("\x1b");
    ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
    session.Type("2\r");
    ASSERT_TRUE(session.WaitForRow(2, "f =  0.997")) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[1], "x = 2");
    session.Type("k");
    ExpectCleanEnd(session, 0);
  }
}

// The bidirectional formatting characters would show what follows them in
// another order than it was typed: each is echoed as one placeholder cell,
// never sent to the terminal, and stays in the line as typed.
TEST(LineEditorEndToEnd, BidirectionalFormattingShowsAsOnePlaceholder) {
  const char32_t formatting[] = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
                                 0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C};
  for (const char32_t c : formatting) {
    std::string bytes;
    harness::AppendUtf8(bytes, c);
    SCOPED_TRACE(testing::Message()
                 << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c));
    TerminalSession session(PIECEWISE_PATH);
    ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
    session.Type("1" + bytes + "23");
    ASSERT_TRUE(session.WaitForRow(1, "x = 1?23")) << session.Diagnosis();
    EXPECT_EQ(session.RawOutput().find(bytes), std::string::npos) << "sent to the terminal";
    session.Type("\r");
    ExpectCleanEnd(session, 106);  // "1", the character, "23": no number
    EXPECT_EQ(session.Screen()[2], ErrorLine(106));
  }
}

// On a Latin-1 terminal, with the user's locale saying so, a byte that is a
// printable character of the locale is echoed as itself in one cell; a C1
// control and what the locale cannot print stay placeholders.
TEST(LineEditorEndToEnd, SingleByteLocaleEchoesItsPrintableCharacters) {
  const std::string locales = Latin1LocaleDirectory();
  ASSERT_FALSE(locales.empty()) << "localedef could not make the Latin-1 locale";
  const struct {
    const char* name;
    std::string typed;
    std::string shown;  // after "x = ", as UTF-8
  } cases[] = {
      {"e acute", "\xe9", "\xc3\xa9"},
      {"y diaeresis", "1\xff", "1\xc3\xbf"},
      {"pound sign and no-break space",
       "\xa3\xa0"
       "2",
       "\xc2\xa3\xc2\xa0"
       "2"},
      {"NEL, a C1 control", "1\x85", "1?"},
      {"CSI, a C1 control, then 2J",
       "\x9b"
       "2J",
       "?2J"},
      {"UTF-8's e acute is two Latin-1 characters", "\xc3\xa9", "\xc3\x83\xc2\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.latin1 = true;
    options.environment = {"LOCPATH=" + locales, "LC_ALL=en_US.ISO-8859-1"};
    TerminalSession session(PIECEWISE_PATH, options);
    ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
    session.Type(c.typed);
    ASSERT_TRUE(session.WaitForRow(1, "x = " + c.shown)) << session.Diagnosis();
    // One cell each: one Backspace takes the last character whole.
    session.Type("\x7f");
    ASSERT_TRUE(session.WaitForScreen([&](const std::vector<std::string>& screen) {
      return screen[1].size() < 4 + c.shown.size();
    })) << session.Diagnosis();
    EXPECT_EQ(session.Cursor(), std::make_pair(1, 3 + static_cast<int>(c.typed.size())));
    session.Type(
        "\x01"
        "2\r");  // Ctrl+A rubs out the rest
    ASSERT_TRUE(session.WaitForRow(2, "f =  0.997")) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[1], "x = 2");
    session.Type("k");
    ExpectCleanEnd(session, 0);
  }
}

// Ctrl+Z typed at the prompt is ignored: the editor never stores it.
TEST(LineEditorEndToEnd, CtrlZTypedIsIgnored) {
  TerminalSession session(PIECEWISE_PATH);
  ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
  session.Type(
      "1\x1a"
      "2\r");
  ASSERT_TRUE(session.WaitForRow(2, "f =  0.865")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[1], "x = 12");
  session.Type("k");
  ExpectCleanEnd(session, 0);
}

// On the first line the recall keys reach as far as typing went: what was
// rubbed out can be typed again, and what was typed over is recalled as new.
TEST(LineEditorEndToEnd, OnTheFirstLineRecallRetypesWhatWasRubbedOut) {
  const struct {
    const char* name;
    const char* keys;  // then Enter
    const char* line;
    const char* f;
  } cases[] = {
      {"Ctrl+F", "123\x7f\x7f\x7f\x06", "x = 123", " 0.581"},
      {"Ctrl+D three times", "123\x7f\x7f\x7f\x04\x04\x04", "x = 123", " 0.581"},
      {"Ctrl+F after typing over the first",
       "123\x7f\x7f\x7f"
       "4\x06",
       "x = 423", " 0.552"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession session(PIECEWISE_PATH);
    ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
    ASSERT_TRUE(WaitForRawMode(session));
    session.Type(std::string(c.keys) + "\r");
    ASSERT_TRUE(session.WaitForRow(2, std::string("f = ") + c.f)) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[1], c.line);
    session.Type("k");
    ExpectCleanEnd(session, 0);
  }
}

// With nothing typed the rub-out keys have nothing to take: they write
// nothing at all, so the prompt and the row above it stay as they are.
TEST(LineEditorEndToEnd, RubbingOutAsTheFirstKeyWritesNothing) {
  const auto bytesOfARun = [](const std::string& keys) {
    TerminalSession session(PIECEWISE_PATH);
    EXPECT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
    EXPECT_TRUE(WaitForRawMode(session));
    session.Type(keys + "2\r");
    EXPECT_TRUE(session.WaitForRow(2, "f =  0.997")) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[0], "input x");
    EXPECT_EQ(session.Screen()[1], "x = 2");
    const std::string bytes = session.RawOutput();
    session.Type("k");
    ExpectCleanEnd(session, 0);
    return bytes;
  };
  const std::string withoutThem = bytesOfARun("");
  for (const char* keys : {"\x7f", "\x08", "\x13", "\x01", "\x7f\x7f\x7f"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(keys)));
    EXPECT_EQ(bytesOfARun(keys), withoutThem);
  }
}

TEST(LineEditorEndToEnd, TokenIsTheWholeWordOfTheTypedLine) {
  const struct {
    const char* name;
    std::string typed;
    int code;
    const char* f;  // when the run goes on
  } cases[] = {
      {"65 characters", "0.5" + std::string(59, '0') + "E10", 0, " 0.540"},
      {"126 characters", "0." + std::string(123, '0') + "1", 0, "-0.785"},
      {"seventy digits", std::string(70, '9'), 205, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.standardOutputToFile = true;
    TerminalSession session(PIECEWISE_PATH, options);
    ASSERT_TRUE(session.WaitForRow(1, "x ="));
    session.Type(c.typed + "\r");
    if (c.f != nullptr) {
      ASSERT_TRUE(session.WaitForText(std::string("f = ") + c.f)) << session.Diagnosis();
      session.Type("k");
    }
    ExpectCleanEnd(session, c.code);
    EXPECT_EQ(session.StandardOutput(), c.code == 0 ? "" : ErrorLine(c.code) + "\r\n");
  }
}

// How standard input is given when there is no terminal at all.
enum class Input { kPipe, kDevNull, kClosed };

struct PlainOutcome {
  int code = -1;
  std::string standardOutput;
};

PlainOutcome RunPiecewiseWithoutTerminal(Input input, const std::string& text = "") {
  if (input == Input::kPipe) {
    const harness::PlainRun run = harness::RunWithoutTerminal(PIECEWISE_PATH, text);
    return {run.status.exited ? run.status.code : -1, run.standardOutput};
  }
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal
    if (input == Input::kDevNull) {
      dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    } else {
      close(STDIN_FILENO);
    }
    dup2(out[1], STDOUT_FILENO);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    harness::ExecTarget(PIECEWISE_PATH);
  }
  close(out[1]);
  PlainOutcome outcome;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) outcome.standardOutput.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// No number at all before the input ends: x has no value, the run fails at
// the read statement.
TEST(LineEditorWithoutTerminal, EndOfInputBeforeANumberIsRunTimeError106) {
  const struct {
    const char* name;
    Input input;
    const char* text;
    const char* echo;  // after "x = "
  } cases[] = {
      {"empty pipe", Input::kPipe, "", "\r\n"},
      {"/dev/null", Input::kDevNull, "", "\r\n"},
      {"closed standard input", Input::kClosed, "", "\r\n"},
      {"blank lines only", Input::kPipe, "\n  \n\t\n", "\r\n  \r\n\t\r\n"},
      {"blanks without a line end", Input::kPipe, "   ", "   \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlainOutcome run = RunPiecewiseWithoutTerminal(c.input, c.text);
    EXPECT_EQ(run.code, 106);
    EXPECT_EQ(run.standardOutput,
              std::string("input x\r\nx = ") + c.echo + ErrorLine(106) + "\r\n");
  }
}

// Piped lines are taken as they are: no key edits them, and every code of 32
// or less separates words.
TEST(LineEditorWithoutTerminal, PipedLinesAreTakenAsTheyAre) {
  const struct {
    const char* name;
    std::string line;
    int code;
    const char* f;  // when the run goes on
  } cases[] = {
      {"tab between two words", "1\t2\n", 0, " 2.485"},
      {"tab before letters", "7\tabc\n", 0, " 0.963"},
      {"NUL between two words",
       std::string("1\0"
                   "2\n",
                   4),
       0, " 2.485"},
      // Ctrl+Z marks the end of the text: x is 0, the rest of the line goes.
      {"Ctrl+Z alone", "\x1a\n", 0, "-0.785"},
      {"Ctrl+Z before a number",
       "\x1a"
       "2\n",
       0, "-0.785"},
      {"Ctrl+Z after blanks", "  \x1a 5\n", 0, "-0.785"},
      {"Ctrl+Z right after a number ends its word", "3\x1a\n", 0, " 1.000"},
      {"backspace is no rub-out", "12\b3\n", 0, " 0.865"},
      {"DEL is a character of the word",
       "12\x7f"
       "3\n",
       106, nullptr},
      {"Esc is no line wipe",
       "9\x1b"
       "2\n",
       0, " 0.923"},
      {"last line without its line end", "2", 0, " 0.997"},
      {"65 characters", "0.5" + std::string(59, '0') + "E10\n", 0, " 0.540"},
      {"126 characters", "0." + std::string(123, '0') + "1\n", 0, "-0.785"},
      {"127 characters", "0." + std::string(124, '0') + "1\n", 106, nullptr},
      {"a word of a thousand zeros", std::string(1000, '0') + "\n", 106, nullptr},
      {"seventy digits", std::string(70, '9') + "\n", 205, nullptr},
      {"number after a long line's first word", std::string(200, ' ') + "3 x\n", 0, " 1.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlainOutcome run = RunPiecewiseWithoutTerminal(Input::kPipe, c.line);
    EXPECT_EQ(run.code, c.code);
    std::string echo = c.line;
    if (!echo.empty() && echo.back() == '\n') echo.pop_back();
    const std::string tail = c.f != nullptr ? std::string("f = ") + c.f : ErrorLine(c.code);
    EXPECT_EQ(run.standardOutput, "input x\r\nx = " + echo + "\r\n" + tail + "\r\n");
  }
}

}  // namespace
