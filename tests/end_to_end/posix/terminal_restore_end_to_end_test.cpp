// The terminal a run borrows: raw whatever the user had set, and handed back
// exactly as it was however the run ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <cstring>
#include <string>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectSettingsRestored;
using harness::SessionOptions;
using harness::TerminalSession;
using namespace std::chrono_literals;

// Input translations a user may have switched on, and a line typed at
// piecewise's prompt that they would spoil if they stayed on in raw mode.
struct Translation {
  const char* name;
  tcflag_t on;
  const char* typed;  // ends with Enter
};

void ExpectRawDespite(const Translation& c) {
  SCOPED_TRACE(c.name);
  SessionOptions options;
  options.userSettings = [&c](termios& settings) { settings.c_iflag |= c.on; };
  TerminalSession session(PIECEWISE_PATH, options);
  ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
  session.Type(c.typed);
  ASSERT_TRUE(session.WaitForRow(2, "f =  0.997", 3s)) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[1], "x = 2");
  session.Type("\r");  // Enter as the final key
  const harness::ExitStatus status = session.WaitForExit(3s);
  ASSERT_FALSE(status.timedOut) << session.Diagnosis();
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(session.UnreadInput(), "");
  EXPECT_EQ(session.SettingsNow().c_iflag & c.on, c.on) << "the user's translations come back";
  ExpectSettingsRestored(session);
}

TEST(UserInputTranslations, AreOffDuringTheRunAndBackAfterIt) {
  const Translation cases[] = {
      {"IGNCR", IGNCR, "2\r"},
      {"IGNCR and INLCR", IGNCR | INLCR, "2\r"},
      // Ctrl+S is the rub-out key, not a stop of the output.
      {"IXON", IXON | IXANY,
       "9\x13"
       "2\r"},
      // é is one character: one Backspace takes it whole.
      {"ISTRIP", ISTRIP,
       "\xc3\xa9\x7f"
       "2\r"},
  };
  for (const Translation& c : cases) ExpectRawDespite(c);
}

}  // namespace

// Each signal whose default action ends a process, sent while piecewise waits
// at its prompt (halfway through a line) or for its final key: the process
// ends by that signal, with the terminal as it was before.
TEST(EndingSignals, RestoreTheTerminalThenEndTheProcessByTheSameSignal) {
  const int signals[] = {SIGTERM,   SIGHUP,  SIGQUIT,   SIGUSR1,  SIGUSR2,      SIGALRM,
                         SIGVTALRM, SIGPROF, SIGXCPU,   SIGXFSZ,  SIGPIPE,      SIGABRT,
                         SIGSEGV,   SIGBUS,  SIGFPE,    SIGILL,   SIGSYS,       SIGTRAP,
                         SIGIO,     SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  const struct {
    const char* name;
    const char* typed;    // before the signal
    const char* waitRow;  // row 1 or 2 once it is there
    int row;
  } moments[] = {
      {"halfway through the line", "12", "x = 12", 1},
      {"at the final key", "2\r", "f =  0.997", 2},
  };
  for (const int signal : signals) {
    // qemu keeps the host's last real-time signal for itself: it never
    // reaches the program there.
    if (signal == SIGRTMAX && harness::ProgramsRunEmulated()) continue;
    for (const auto& moment : moments) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", " + moment.name);
      TerminalSession session(PIECEWISE_PATH);
      ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
      session.Type(moment.typed);
      ASSERT_TRUE(session.WaitForRow(moment.row, moment.waitRow)) << session.Diagnosis();
      session.SendSignal(signal);
      const harness::ExitStatus status = session.WaitForExit(3s);
      ASSERT_FALSE(status.timedOut) << session.Diagnosis();
      EXPECT_FALSE(status.exited);
      EXPECT_EQ(status.signal, signal);
      ExpectSettingsRestored(session);
      EXPECT_FALSE(session.ProgramExists());
    }
  }
}

// Started with a signal ignored (nohup ignores SIGHUP), the program keeps it
// ignored: the signal does not end the run.
TEST(EndingSignals, IgnoredFromTheStartStayIgnored) {
  for (const int signal : {SIGHUP, SIGUSR1, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    SessionOptions options;
    options.ignoredSignals = {signal};
    TerminalSession session(LOOPSUM_PATH, options);
    ASSERT_TRUE(session.WaitForRow(11, "s =  0.075")) << session.Diagnosis();
    session.SendSignal(signal);
    EXPECT_TRUE(session.WaitForExit(300ms).timedOut) << "the run went on";
    session.Type("k");
    const harness::ExitStatus status = session.WaitForExit(3s);
    ASSERT_FALSE(status.timedOut) << session.Diagnosis();
    EXPECT_EQ(status.code, 0);
    ExpectSettingsRestored(session);
  }
}
