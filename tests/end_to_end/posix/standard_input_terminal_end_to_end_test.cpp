// Started without a controlling terminal (setsid -w) while its standard
// streams are on one: the program still drives that terminal as it drives
// its own, raw keys, a cleared screen and the settings back at the end.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectSettingsRestored;
using harness::SessionOptions;
using harness::TerminalSession;
using namespace std::chrono_literals;

SessionOptions InItsOwnSession() {
  SessionOptions options;
  options.withoutControllingTerminal = true;
  return options;
}

// The line typed once, echoed once, and the final key taken alone: no Enter
// needed after it and nothing left behind for the shell.
TEST(WithoutControllingTerminal, PiecewiseEndsByEachKindOfFinalKey) {
  const struct {
    const char* name;
    const char* finalKey;
    int exitCode;
    const char* rowBelow;  // row 3 afterwards
  } cases[] = {
      {"a letter", "k", 0, ""},
      {"Enter", "\r", 0, ""},
      {"Ctrl+C", "\x03", 255, "^C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession session(PIECEWISE_PATH, InItsOwnSession());
    ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
    session.Type("2\r");
    ASSERT_TRUE(session.WaitForRow(2, "f =  0.997")) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[0], "input x");
    EXPECT_EQ(session.Screen()[1], "x = 2");
    EXPECT_NE(session.RawOutput().find("\x1b[2J"), std::string::npos) << "the screen is cleared";
    session.Type(c.finalKey);
    const harness::ExitStatus status = session.WaitForExit(3s);
    ASSERT_FALSE(status.timedOut) << session.Diagnosis();
    EXPECT_EQ(status.code, c.exitCode);
    EXPECT_EQ(session.Screen()[3], c.rowBelow);
    EXPECT_EQ(session.UnreadInput(), "");
    ExpectSettingsRestored(session);
  }
}

TEST(WithoutControllingTerminal, SignalEndsTheRunWithTheTerminalRestored) {
  TerminalSession session(LOOPSUM_PATH, InItsOwnSession());
  ASSERT_TRUE(session.WaitForRow(11, "s =  0.075")) << session.Diagnosis();
  session.SendSignal(SIGTERM);
  const harness::ExitStatus status = session.WaitForExit(3s);
  ASSERT_FALSE(status.timedOut) << session.Diagnosis();
  EXPECT_EQ(status.signal, SIGTERM);
  ExpectSettingsRestored(session);
}

}  // namespace
