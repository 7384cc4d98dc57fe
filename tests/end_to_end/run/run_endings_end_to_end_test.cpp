// Every way a run ends, for each program: the exit status, the terminal's
// settings afterwards, no process left behind, and a bounded time.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectSettingsRestored;
using harness::SessionOptions;
using harness::TerminalSession;
using harness::WaitForRawMode;

// Crosses each program, brought to its final key wait, with a table of endings and compares what
// is left with what stood there before. A test opens a TerminalSession, waits for known text,
// notes screen and cursor, applies one ending and checks the result. The wait has to come first,
// or the key or signal would meet the program at another point of its run. Further tests reuse the
// same waits for stops, resizes, unusual widths and a very large paste.
struct Program {
  const char* name;
  const char* path;
  // Brings a fresh run to its final key wait; returns the row below its output.
  std::function<int(TerminalSession&)> reachFinalWait;
};

// Rows count from 0, so output ending on row 11 leaves the cursor on row 12.
int LoopsumFinalWait(TerminalSession& session) {
  EXPECT_TRUE(session.WaitForRow(11, "s =  0.075")) << session.Diagnosis();
  return 12;
}

int MatrowsFinalWait(TerminalSession& session) {
  EXPECT_TRUE(session.WaitForText("index min: ")) << session.Diagnosis();
  return 14;
}

// Unlike the final waits, this returns the prompt's own row, as the cursor is still on it. The
// expected text has no trailing blank, though the cursor stands one column after it.
int PiecewisePrompt(TerminalSession& session) {
  EXPECT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
  return 1;
}

int PiecewiseFinalWait(TerminalSession& session) {
  PiecewisePrompt(session);
  session.Type("2\r");
  EXPECT_TRUE(session.WaitForRow(2, "f =  0.997")) << session.Diagnosis();
  return 3;
}

const Program kPrograms[] = {
    {"loopsum", LOOPSUM_PATH, LoopsumFinalWait},
    {"matrows", MATROWS_PATH, MatrowsFinalWait},
    {"piecewise", PIECEWISE_PATH, PiecewiseFinalWait},
};

// How a run is ended from outside, and what that must give.
struct Ending {
  const char* name;
  // Only sends the key or signal; ExpectEnding does the waiting.
  std::function<void(TerminalSession&)> act;
  int exitCode;  // or -1 when the process must end by `signal`
  int signal;
  bool showsCaretC;
  bool isAKey;  // ends a key wait, but at a prompt it only edits the line
};

// SIGINT is expected to end like Ctrl+C, with 255 and ^C, while the other signals must kill the
// process. A lone Esc is also the first byte of longer sequences, so the program has to settle
// that nothing follows. In "\x03typed" the hex escape stops at the t, which is no hex digit; a
// letter from a to f there would be taken into it.
const Ending kEndings[] = {
    {"a key", [](TerminalSession& s) { s.Type("k"); }, 0, 0, false, true},
    {"a lone Esc", [](TerminalSession& s) { s.Type("\x1b"); }, 0, 0, false, true},
    // What is typed after Ctrl+C is thrown away, not left for the shell.
    {"Ctrl+C", [](TerminalSession& s) { s.Type("\x03typed after"); }, 255, 0, true, false},
    {"Ctrl+C inside an escape sequence",
     [](TerminalSession& s) { s.Type("\x1b[1;\x03typed after"); }, 255, 0, true, false},
    {"SIGINT", [](TerminalSession& s) { s.SendSignal(SIGINT); }, 255, 0, true, false},
    {"SIGTERM", [](TerminalSession& s) { s.SendSignal(SIGTERM); }, -1, SIGTERM, false, false},
    {"SIGHUP", [](TerminalSession& s) { s.SendSignal(SIGHUP); }, -1, SIGHUP, false, false},
    {"SIGQUIT", [](TerminalSession& s) { s.SendSignal(SIGQUIT); }, -1, SIGQUIT, false, false},
};

// The screen is left as it was, but for ^C at the cursor and the line end
// after it; the terminal is the shell's again, with nothing left unread.
void ExpectEnding(TerminalSession& session, const Ending& ending,
                  const std::vector<std::string>& screenBefore, std::pair<int, int> cursorBefore) {
  // Screen, settings and unread input are final only once the process has ended, so this wait
  // precedes every comparison.
  const harness::ExitStatus status = session.WaitForExit();
  // A failed ASSERT returns from this helper only; the caller's loop goes on to the next ending.
  ASSERT_FALSE(status.timedOut);
  if (ending.exitCode >= 0) {
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, ending.exitCode);
  } else {
    EXPECT_FALSE(status.exited);
    EXPECT_EQ(status.signal, ending.signal);
  }
  std::vector<std::string> screen = screenBefore;
  std::pair<int, int> cursor = cursorBefore;
  if (ending.showsCaretC) {
    // At loopsum's final wait the cursor is (12, 0): the empty row 12 becomes "^C" and the cursor
    // goes to (13, 0). Halfway through piecewise's line, "x = 12" becomes "x = 12^C" with the
    // cursor at (2, 0).
    screen[static_cast<std::size_t>(cursor.first)] += "^C";
    cursor = {cursor.first + 1, 0};
  }
  EXPECT_EQ(session.Screen(), screen);
  EXPECT_EQ(session.Cursor(), cursor);
  ExpectSettingsRestored(session);
  EXPECT_EQ(session.UnreadInput(), "");
  EXPECT_FALSE(session.ProgramExists());
}

TEST(RunEndings, AtTheFinalWaitOfEachProgram) {
  for (const Program& program : kPrograms) {
    for (const Ending& ending : kEndings) {
      SCOPED_TRACE(std::string(program.name) + ", " + ending.name);
      TerminalSession session(program.path);
      const int rowBelow = program.reachFinalWait(session);
      // Noted before the ending acts, since ExpectEnding builds the expected screen from this
      // state.
      const std::vector<std::string> screen = session.Screen();
      const std::pair<int, int> cursor = session.Cursor();
      EXPECT_EQ(cursor, std::make_pair(rowBelow, 0));
      ending.act(session);
      ExpectEnding(session, ending, screen, cursor);
    }
  }
}

TEST(RunEndings, AtPiecewisePromptHalfwayThroughALine) {
  for (const Ending& ending : kEndings) {
    if (ending.isAKey) continue;
    SCOPED_TRACE(ending.name);
    TerminalSession session(PIECEWISE_PATH);
    PiecewisePrompt(session);
    session.Type("12");
    ASSERT_TRUE(session.WaitForRow(1, "x = 12"));
    const std::vector<std::string> screen = session.Screen();
    ending.act(session);
    // "x = " fills columns 0 to 3 and "12" columns 4 and 5, which puts the cursor at column 6.
    ExpectEnding(session, ending, screen, {1, 6});
  }
}

TEST(RunEndings, RunTimeErrorsOfPiecewise) {
  // "abc" is no number; 1E39 is one, but too large, and gives the same 205 as an overflowing
  // product.
  for (const auto& [typed, code] : {std::pair{"abc\r", 106}, std::pair{"1E39\r", 205}}) {
    SCOPED_TRACE(typed);
    SessionOptions options;
    options.standardOutputToFile = true;
    TerminalSession session(PIECEWISE_PATH, options);
    PiecewisePrompt(session);
    session.Type(typed);
    const harness::ExitStatus status = session.WaitForExit();
    ASSERT_FALSE(status.timedOut);
    EXPECT_EQ(status.code, code);
    ExpectSettingsRestored(session);
    EXPECT_FALSE(session.ProgramExists());
  }
}

TEST(RunEndings, TerminalClosingUnderEachProgram) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    TerminalSession session(program.path);
    program.reachFinalWait(session);
    session.HangUp();
    const harness::ExitStatus status = session.WaitForExit();
    ASSERT_FALSE(status.timedOut);
    EXPECT_EQ(status.signal, SIGHUP);
    EXPECT_FALSE(session.ProgramExists());
  }
}

TEST(RunEndings, StoppedFromOutsideTheTerminalIsTheShellsUntilTheProgramContinues) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    TerminalSession session(program.path);
    program.reachFinalWait(session);
    // SIGTSTP, unlike SIGSTOP, can be caught, which gives the program its chance to restore the
    // settings before it stops.
    session.SendSignal(SIGTSTP);
    ASSERT_TRUE(session.WaitForStop());
    ExpectSettingsRestored(session);
    session.SendSignal(SIGCONT);
    ASSERT_TRUE(session.WaitForContinue());
    // A terminal still in line mode would hold back the "k" until an Enter, so the key has to wait
    // for raw mode.
    EXPECT_TRUE(WaitForRawMode(session));
    session.Type("k");
    const harness::ExitStatus status = session.WaitForExit();
    EXPECT_EQ(status.code, 0);
    ExpectSettingsRestored(session);
  }
}

TEST(RunEndings, StoppedAtThePromptThenContinuedReadsTheLine) {
  TerminalSession session(PIECEWISE_PATH);
  PiecewisePrompt(session);
  // Half of the number is typed before the stop and half after it; the result must be that of the
  // joined line, 1.5.
  session.Type("1.");
  ASSERT_TRUE(session.WaitForRow(1, "x = 1."));
  session.SendSignal(SIGTSTP);
  ASSERT_TRUE(session.WaitForStop());
  ExpectSettingsRestored(session);
  session.SendSignal(SIGCONT);
  ASSERT_TRUE(session.WaitForContinue());
  ASSERT_TRUE(WaitForRawMode(session));
  session.Type("5\r");
  // f comes below the line drawn again on the continue.
  ASSERT_TRUE(session.WaitForRow(3, "f =  0.983")) << session.Diagnosis();
  session.Type("k");
  EXPECT_EQ(session.WaitForExit().code, 0);
  ExpectSettingsRestored(session);
}

TEST(TerminalSizes, ResizedDuringARunTheEchoWrapsAtTheNewWidth) {
  TerminalSession session(PIECEWISE_PATH);
  PiecewisePrompt(session);
  session.Resize(25, 40);
  const std::string zeros = "0." + std::string(48, '0');  // 50 characters, x = 0
  session.Type(zeros + "\r");
  ASSERT_TRUE(session.WaitForText("f = -0.785")) << session.Diagnosis();
  // Of the 40 columns "x = " takes 4, so 36 of the 50 characters fit here and 14 go to the next
  // row.
  EXPECT_EQ(session.Screen()[1], "x = " + zeros.substr(0, 36));
  EXPECT_EQ(session.Screen()[2], zeros.substr(36));
  EXPECT_EQ(session.Screen()[3], "f = -0.785");
  session.Type("k");
  EXPECT_EQ(session.WaitForExit().code, 0);
}

TEST(TerminalSizes, WideTerminalKeepsALongLineOnOneRow) {
  SessionOptions options;
  options.columns = 200;
  TerminalSession session(PIECEWISE_PATH, options);
  PiecewisePrompt(session);
  // With the prompt this makes 130 columns: too long for a row of 80, but within 200.
  const std::string zeros = std::string(126, '0');
  session.Type(zeros + "\r");
  ASSERT_TRUE(session.WaitForRow(2, "f = -0.785")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[1], "x = " + zeros);
  session.Type("k");
  EXPECT_EQ(session.WaitForExit().code, 0);
}

TEST(TerminalSizes, NarrowTerminalWrapsTheMatrixLabels) {
  SessionOptions options;
  options.columns = 30;
  TerminalSession session(MATROWS_PATH, options);
  // "massiv summ elementov po strokam (v):" is 37 characters: 30 and 7.
  ASSERT_TRUE(session.WaitForText("index min: ")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[5], "massiv summ elementov po strok");
  EXPECT_EQ(session.Screen()[6], "am (v):");
  // The 32-character vector line wraps too, its trailing blanks on the next row.
  EXPECT_EQ(session.Screen()[7].size(), 30u);
  session.Type("k");
  EXPECT_EQ(session.WaitForExit().code, 0);
}

// VmHWM is the peak resident size in kB, and stoul skips the blanks before the number and stops at
// the unit. The process must still be running when this is called. A result of 0 means that the
// file or the line was not found.
std::size_t PeakResidentKilobytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
  }
  return 0;
}

TEST(LargePaste, MegabyteIntoThePromptKeepsTheFirst126CharactersInBoundedMemory) {
  TerminalSession session(PIECEWISE_PATH);
  PiecewisePrompt(session);
  const auto start = std::chrono::steady_clock::now();
  // 1,048,576 zeros, of which the line keeps 126; the value is still 0, hence the same f as for a
  // short zero.
  session.Type(std::string(1 << 20, '0') + "\r");
  ASSERT_TRUE(session.WaitForText("f = -0.785", std::chrono::seconds(60))) << session.Diagnosis();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // At 80 columns the prompt leaves room for 76 characters, and the other 50 of the 126 wrap.
  EXPECT_EQ(session.Screen()[1], "x = " + std::string(76, '0'));
  EXPECT_EQ(session.Screen()[2], std::string(50, '0'));
  // Read before the last key, while the program still waits and its /proc entry is there.
  const std::size_t peak = PeakResidentKilobytes(session.ProgramId());
  EXPECT_GT(peak, 0u);
  EXPECT_LT(peak, 64u * 1024) << "kB";
  session.Type("k");
  EXPECT_EQ(session.WaitForExit().code, 0);
  // The time is recorded, not judged; the 60-second wait above is its only limit.
  RecordProperty(
      "paste_milliseconds",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
}

}  // namespace
