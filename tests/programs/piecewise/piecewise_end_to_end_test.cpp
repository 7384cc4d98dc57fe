// piecewise as a user sees it: typed at a real pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectSettingsRestored;
using harness::SessionOptions;
using harness::TerminalSession;

// The read statement's place: its line in the program's source, in hexadecimal.
constexpr char kReadStatementPlace[] = PIECEWISE_READ_PLACE;  // the read statement's line

// The error lines' place is matched by users' scripts: a line added above the
// read statement moves it, and is to be made up for.
TEST(PiecewiseEndToEnd, ReadStatementKeepsThePlaceItsErrorLinesHaveShown) {
  EXPECT_STREQ(kReadStatementPlace, "0000:0034");
}

TEST(PiecewiseEndToEnd, TypedLinesAndThePrintedF) {
  // The inputs cover the three branches of the formula. For 0, 1/(0 - 1) is -1 and its arc tangent
  // -0.785; for 1, ln 12 is 2.485; for 2, (2 - 3)²/(4 + 10) is 1/14 and its cosine 0.997. The
  // values beside 1 must not fall into the case for 1 itself, and 1E-39, too small for the stored
  // format, is read as 0 and not refused.
  const struct {
    const char* typed;
    const char* f;
  } cases[] = {
      {"0", "-0.785"},        {"1", " 2.485"},
      {"2", " 0.997"},        {"3", " 1.000"},
      {"0.5", "-1.107"},      {"-1", "-0.464"},
      {"1.5", " 0.983"},      {"7 and further words", " 0.963"},
      {"0.999999", "-1.571"}, {"1.000001", " 0.935"},
      {"-1000000", "-0.000"}, {"1E30", " 0.540"},
      {"1E-39", "-0.785"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TerminalSession session(PIECEWISE_PATH);
    // Rows count from 0. Waiting for the prompt before typing ensures that the program is already
    // reading when the keys arrive.
    ASSERT_TRUE(session.WaitForRow(1, "x ="));
    EXPECT_EQ(session.Cursor(), std::make_pair(1, 4)) << "the prompt waits after its blank";
    session.Type(std::string(c.typed) + "\r");
    ASSERT_TRUE(session.WaitForRow(2, std::string("f = ") + c.f)) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[0], "input x");
    EXPECT_EQ(session.Screen()[1], std::string("x = ") + c.typed);
    // The result stays up until a key is pressed, so the run ends only after this one.
    session.Type(" ");
    const harness::ExitStatus status = session.WaitForExit();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
    ExpectSettingsRestored(session);
  }
}

TEST(PiecewiseEndToEnd, EditingKeysAsTerminalsSendThem) {
  TerminalSession session(PIECEWISE_PATH);
  ASSERT_TRUE(session.WaitForRow(1, "x ="));
  // Backspace as DEL, an arrow key, Delete and F5 (ignored whole), then 2.
  session.Type("9\x7f\x1b[D\x1b[3~\x1b[15~2\r");
  // DEL removes the 9 and the three sequences add nothing, which leaves 2 as the line. A sequence
  // taken apart would leave characters such as [ or ~ in it and end in error 106.
  ASSERT_TRUE(session.WaitForRow(2, "f =  0.997")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[1], "x = 2");
  // One arrow key is three bytes. The key wait must take them together, or the rest would remain
  // as unread input for the shell.
  session.Type("\x1b[A");
  EXPECT_EQ(session.WaitForExit().code, 0);
  EXPECT_EQ(session.UnreadInput(), "");
  ExpectSettingsRestored(session);
}

TEST(PiecewiseEndToEnd, LineTypedBeforeStartIsReadToo) {
  // Typed ahead, Enter reaches the program as LF: the terminal was not raw yet.
  SessionOptions options;
  // These keys are queued before the program starts, so there is no wait for the prompt here.
  options.typeAhead = "2\r";
  TerminalSession session(PIECEWISE_PATH, options);
  ASSERT_TRUE(session.WaitForRow(2, "f =  0.997")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[1], "x = 2");
  session.Type("k");
  EXPECT_EQ(session.WaitForExit().code, 0);
}

TEST(PiecewiseEndToEnd, EmptyLineKeepsWaitingOnTheNextRow) {
  TerminalSession session(PIECEWISE_PATH);
  ASSERT_TRUE(session.WaitForRow(1, "x ="));
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText("x =")) << session.Diagnosis();
  session.Type("3\r");
  // An empty line is no error and brings no second prompt: the prompt stays on row 1, the number
  // is typed on row 2 and the result moves down to row 3.
  ASSERT_TRUE(session.WaitForRow(3, "f =  1.000")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[2], "3");
  session.Type("q");
  EXPECT_EQ(session.WaitForExit().code, 0);
}

TEST(PiecewiseEndToEnd, ErrorsEndTheRunWithTheirLineOnStandardOutput) {
  const struct {
    const char* typed;
    // 106 stands for text that is not a number, 205 for a number too large to store. 1E39 can be
    // read but exceeds the 48-bit format's limit of about 1.7E38. 1E4940 is beyond even the 80-bit
    // range, so the reading itself fails and gives 106.
    int code;
  } cases[] = {{"abc", 106}, {"1E39", 205}, {"1E4940", 106}, {"+", 106}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    SessionOptions options;
    // With standard output in a file, the prompt and the echo still go to the terminal while the
    // error line goes to the file. The two can then be checked apart.
    options.standardOutputToFile = true;
    TerminalSession session(PIECEWISE_PATH, options);
    ASSERT_TRUE(session.WaitForRow(1, "x ="));
    session.Type(std::string(c.typed) + "\r");
    const harness::ExitStatus status = session.WaitForExit();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(session.StandardOutput(),
              "Runtime error " + std::to_string(c.code) + " at " + kReadStatementPlace + ".\r\n");
    EXPECT_EQ(session.Screen()[1], std::string("x = ") + c.typed);
    EXPECT_EQ(session.Screen()[2], "") << "no f line";
    ExpectSettingsRestored(session);
  }
}

TEST(PiecewiseEndToEnd, ErrorLineOnTheTerminalWhenStandardOutputIsIt) {
  TerminalSession session(PIECEWISE_PATH);
  ASSERT_TRUE(session.WaitForRow(1, "x ="));
  session.Type("abc\r");
  EXPECT_EQ(session.WaitForExit().code, 106);
  // The same error line as in the file case now lands on the screen, on the row below the typed
  // text.
  EXPECT_EQ(session.Screen()[2], std::string("Runtime error 106 at ") + kReadStatementPlace + ".");
  ExpectSettingsRestored(session);
}

// Keys that arrive with Ctrl+C, after it, are thrown away: neither read as
// the line nor left for the shell.
TEST(PiecewiseEndToEnd, CtrlCAtThePromptDiscardsTheKeysTypedAfterIt) {
  TerminalSession session(PIECEWISE_PATH);
  ASSERT_TRUE(session.WaitForRow(1, "x ="));
  // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
  // follows: written together, \x03 and 2 would become one escape.
  session.Type(
      "1\x03"
      "2\r");
  const harness::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 255);
  EXPECT_EQ(session.Screen()[1], "x = 1^C");
  EXPECT_EQ(session.Screen()[2], "") << "no f line";
  ExpectSettingsRestored(session);
  EXPECT_EQ(session.UnreadInput(), "");
}

TEST(PiecewiseEndToEnd, LongLineKeepsItsFirst126Characters) {
  TerminalSession session(PIECEWISE_PATH);
  ASSERT_TRUE(session.WaitForRow(1, "x ="));
  // Of the 130 digits the last four are dropped, yet Enter still ends the line. The 126 ones left
  // make about 1.1E125, which the 80-bit format holds and the 48-bit one does not, hence 205 and
  // not 106.
  session.Type(std::string(130, '1') + "\r");
  // 4 + 126 characters: 80 on the prompt's row, 50 on the next.
  ASSERT_TRUE(session.WaitForText("Runtime error 205")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[1], "x = " + std::string(76, '1'));
  EXPECT_EQ(session.Screen()[2], std::string(50, '1'));
  EXPECT_EQ(session.WaitForExit().code, 205);
}

TEST(PiecewiseEndToEnd, WithoutAnyTerminalReadsTheLineFromAPipe) {
  // Without a terminal the line read is written out after the prompt, so the output looks like a
  // session on a screen. The run also ends without a key.
  const harness::PlainRun run = harness::RunWithoutTerminal(PIECEWISE_PATH, "2\n");
  EXPECT_EQ(run.status.code, 0);
  EXPECT_EQ(run.standardOutput, "input x\r\nx = 2\r\nf =  0.997\r\n");
  // End of input is not the same as an empty line: nothing more can arrive, so it ends the run
  // with 106 where an empty line would keep waiting.
  const harness::PlainRun empty = harness::RunWithoutTerminal(PIECEWISE_PATH, "");
  EXPECT_EQ(empty.status.code, 106);
  EXPECT_EQ(empty.standardOutput, std::string("input x\r\nx = \r\nRuntime error 106 at ") +
                                      kReadStatementPlace + ".\r\n");
  const harness::PlainRun bad = harness::RunWithoutTerminal(PIECEWISE_PATH, "abc\n");
  EXPECT_EQ(bad.status.code, 106);
  EXPECT_EQ(bad.standardOutput, std::string("input x\r\nx = abc\r\nRuntime error 106 at ") +
                                    kReadStatementPlace + ".\r\n");
}

}  // namespace
