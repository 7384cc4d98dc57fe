// loopsum as a user sees it: in a real pseudo-terminal, rendered by libvterm.
// How a run ends (Ctrl+C, signals, the terminal closing) is tested for every
// program alike in run_endings_end_to_end_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_lines.h"
#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectSettingsRestored;
using harness::SessionOptions;
using harness::TerminalSession;

const std::vector<std::string>& kTwelveLines = model::LoopsumLines();

// Starts loopsum and waits until it shows its last line and waits for a key.
struct WaitingLoopsum {
  explicit WaitingLoopsum(SessionOptions options = {}) : session(LOOPSUM_PATH, options) {
    EXPECT_TRUE(session.WaitForRow(11, kTwelveLines[11])) << session.Diagnosis();
  }
  TerminalSession session;
};

std::vector<std::string> ExpectedScreen(std::vector<std::string> lines, int rows) {
  lines.resize(static_cast<size_t>(rows));
  return lines;
}

TEST(LoopsumEndToEnd, ShowsTheTwelveLinesAndEndsWithExitCodeZeroAfterAKey) {
  WaitingLoopsum run;
  EXPECT_EQ(run.session.Screen(), ExpectedScreen(kTwelveLines, 25));
  EXPECT_EQ(run.session.Cursor(), std::make_pair(12, 0));
  run.session.Type("x");
  const harness::ExitStatus status = run.session.WaitForExit();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  // The screen is left as it is.
  EXPECT_EQ(run.session.Screen(), ExpectedScreen(kTwelveLines, 25));
  ExpectSettingsRestored(run.session);
  EXPECT_EQ(run.session.UnreadInput(), "");
}

TEST(LoopsumEndToEnd, KeysThatSendSequencesEndTheWaitWholeAndLeaveNothingForTheShell) {
  // Ctrl+S, Ctrl+Q, Ctrl+Z and Ctrl+Backslash are keys too: no flow control, no signals.
  for (const char* key : {"\x13", "\x11", "\x1a", "\x1c", "\x1b[A", "\x1bOB", "\x1b[1;5D",
                          "\x1b[15;2~", "\x1b[[A", "\x1bx", "\x7f", "\xc3\xa9"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    WaitingLoopsum run;
    run.session.Type(key);
    const harness::ExitStatus status = run.session.WaitForExit();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(run.session.UnreadInput(), "");
    EXPECT_EQ(run.session.Screen(), ExpectedScreen(kTwelveLines, 25));
    ExpectSettingsRestored(run.session);
  }
}

TEST(LoopsumEndToEnd, KeyTypedBeforeStartSatisfiesTheWait) {
  SessionOptions options;
  options.typeAhead = "k";
  TerminalSession session(LOOPSUM_PATH, options);
  const harness::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(session.Screen(), ExpectedScreen(kTwelveLines, 25));
  ExpectSettingsRestored(session);
}

TEST(LoopsumEndToEnd, RedirectedStandardStreamsStillUseTheTerminal) {
  SessionOptions options;
  options.standardOutputToFile = true;
  options.standardInputFromNull = true;
  WaitingLoopsum run(options);
  EXPECT_EQ(run.session.Screen(), ExpectedScreen(kTwelveLines, 25));
  run.session.Type(" ");
  const harness::ExitStatus status = run.session.WaitForExit();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(run.session.StandardOutput(), "");
  ExpectSettingsRestored(run.session);
}

TEST(LoopsumEndToEnd, NarrowTerminalWrapsAtItsOwnWidthAndAShortOneScrolls) {
  SessionOptions options;
  options.columns = 20;
  options.rows = 10;
  options.typeAhead = "q";
  TerminalSession session(LOOPSUM_PATH, options);
  EXPECT_EQ(session.WaitForExit().code, 0);
  // A 20-character line fills its row and the line end then leaves a blank
  // one; longer lines go on in the next row. Sixteen rows in all: the first
  // six have scrolled away.
  const std::vector<std::string> expected = {"repeat ... until ...",
                                             "",
                                             "s =  0.075",
                                             "for ... to ... do ..",
                                             ".",
                                             "s =  0.075",
                                             "for ... downto ... d",
                                             "o ...",
                                             "s =  0.075",
                                             ""};
  EXPECT_EQ(session.Screen(), expected);
  EXPECT_EQ(session.Cursor(), std::make_pair(9, 0));
  ExpectSettingsRestored(session);
}

TEST(LoopsumEndToEnd, DumbTerminalGetsNoControlSequences) {
  SessionOptions options;
  options.environment = {"TERM=dumb"};
  WaitingLoopsum run(options);
  run.session.Type("\x1b[B");
  const harness::ExitStatus status = run.session.WaitForExit();
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(run.session.RawOutput().find('\x1b'), std::string::npos);
  EXPECT_EQ(run.session.UnreadInput(), "");
  ExpectSettingsRestored(run.session);
}

TEST(LoopsumEndToEnd, WithoutAnyTerminalWritesThePlainLinesAndEndsAtEndOfInput) {
  const harness::PlainRun run = harness::RunWithoutTerminal(LOOPSUM_PATH, "");
  EXPECT_TRUE(run.status.exited);
  EXPECT_EQ(run.status.code, 0);
  std::string expected;
  for (const std::string& line : kTwelveLines) expected += line + "\r\n";
  EXPECT_EQ(run.standardOutput, expected);
  EXPECT_EQ(run.standardError, "");
}

}  // namespace
