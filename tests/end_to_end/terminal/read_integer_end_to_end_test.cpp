// The integer read statement in a real pseudo-terminal and from a pipe: the
// value written back, or the run ended with 106 at the read's place.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectExited;
using harness::SessionOptions;
using harness::TerminalSession;

// "0000:LLLL", LLLL the line of the exercise's read statement in hexadecimal,
// found in its source so that moving the line moves only the source.
std::string ReadStatementPlace() {
  // A source that cannot be opened gives no lines, so the loop is skipped and the failure below is
  // recorded.
  std::ifstream source(READ_INTEGER_EXERCISE_SOURCE);
  std::string line;
  for (unsigned number = 1; std::getline(source, line); ++number) {
    // The exercise calls CheckIo() more than once; the trailing comment is what singles out the
    // read's own check, so the two texts must change together.
    if (line.find("CheckIo();  // the read statement") == std::string::npos) continue;
    char place[16];
    std::snprintf(place, sizeof place, "0000:%04X", number);
    return place;
  }
  ADD_FAILURE() << "no read statement in " << READ_INTEGER_EXERCISE_SOURCE;
  return "";
}

// The last two cases are the limits of a 32-bit integer. "+7" comes back as "7", which shows that
// the value is written and not the typed text.
TEST(ReadIntegerEndToEnd, IntegersAreWrittenBack) {
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {
      {"42", "42"},
      {"-7", "-7"},
      {"+7", "7"},
      {"2147483647", "2147483647"},
      {"-2147483648", "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TerminalSession session(READ_INTEGER_EXERCISE_PATH);
    ASSERT_TRUE(session.WaitForRow(0, "n =")) << session.Diagnosis();
    session.Type(std::string(c.typed) + "\r");
    // Waiting for row 1 first means the echo in row 0 is complete when it is compared.
    ASSERT_TRUE(session.WaitForRow(1, std::string("n is ") + c.written)) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[0], std::string("n = ") + c.typed);
    ExpectExited(session, 0);
  }
}

TEST(ReadIntegerEndToEnd, AnythingButAnIntegerEndsTheRunWith106AtTheRead) {
  const std::string errorLine = "Runtime error 106 at " + ReadStatementPlace() + ".\r\n";
  // The first two lie one past either 32-bit limit, and the last overflows 64 bits as well.
  for (const std::string typed :
       {"2147483648", "-2147483649", "4.5", "1e3", "abc", "-", "99999999999999999999"}) {
    SCOPED_TRACE(typed);
    SessionOptions options;
    // With standard output in a file, the error line can be compared byte for byte, apart from the
    // prompt and echo on the screen.
    options.standardOutputToFile = true;
    TerminalSession session(READ_INTEGER_EXERCISE_PATH, options);
    ASSERT_TRUE(session.WaitForRow(0, "n =")) << session.Diagnosis();
    session.Type(typed + "\r");
    ExpectExited(session, 106);
    EXPECT_EQ(session.StandardOutput(), errorLine);
    EXPECT_EQ(session.Screen()[0], "n = " + typed);
    EXPECT_EQ(session.Screen()[1], "") << "nothing after the read statement";
  }
}

TEST(ReadIntegerEndToEnd, WithoutAnyTerminalReadsTheLineFromAPipe) {
  // The read passes over the empty line and the leading blank. Both input lines are echoed, each
  // LF as CR LF.
  const harness::PlainRun run = harness::RunWithoutTerminal(READ_INTEGER_EXERCISE_PATH, "\n -7\n");
  EXPECT_EQ(run.status.code, 0);
  EXPECT_EQ(run.standardOutput, "n = \r\n -7\r\nn is -7\r\n");
  const harness::PlainRun bad = harness::RunWithoutTerminal(READ_INTEGER_EXERCISE_PATH, "4.5\n");
  EXPECT_EQ(bad.status.code, 106);
  EXPECT_EQ(bad.standardOutput,
            "n = 4.5\r\nRuntime error 106 at " + ReadStatementPlace() + ".\r\n");
}

}  // namespace
