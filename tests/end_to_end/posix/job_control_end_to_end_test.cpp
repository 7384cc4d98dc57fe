// The terminal in every job-control state: under a real interactive bash,
// stopped and continued into the background and the foreground, in an
// orphaned process group, with settings put under the program by another
// one, and with signals the user ignored. What is waited for is always seen:
// a row, a process state, the terminal's settings.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectExited;
using harness::ExpectSettingsRestored;
using harness::SessionOptions;
using harness::StateOf;
using harness::StatFields;
using harness::TerminalSession;
using harness::WaitForRawMode;
using harness::WaitUntil;
using namespace std::chrono_literals;

constexpr char kReadStatementPlace[] = PIECEWISE_READ_PLACE;

// Of a zombie: its wait status, as its parent will be given it.
constexpr std::size_t kExitCodeField = 49;

// The child of `parent`, waited for until it exists; 0 if none comes.
pid_t ChildOf(pid_t parent) {
  pid_t child = 0;
  WaitUntil([&] {
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return false;
    while (const dirent* entry = readdir(processes)) {
      const pid_t pid = std::atoi(entry->d_name);
      const std::vector<std::string> fields =
          pid > 0 ? StatFields(pid) : std::vector<std::string>{};
      if (fields.size() > 1 && std::atoi(fields[1].c_str()) == parent) child = pid;
    }
    closedir(processes);
    return child != 0;
  });
  return child;
}

// The screen's rows, for a failed expectation's message.
std::string ShownRows(const TerminalSession& session) {
  std::string shown;
  for (const std::string& row : session.Screen()) shown += "|" + row + "|\n";
  return shown;
}

// The program as words a shell splits by itself, behind the emulator in a
// cross build: in `$P` the shell's job lines stay short.
std::string ProgramWords(const std::string& program) {
  std::string words = harness::ShellCommandFor(program);
  words.erase(std::remove(words.begin(), words.end(), '\''), words.end());
  return words;
}

// An interactive bash on the terminal, with job control, no start-up files
// and "$ " as its prompt; piecewise is `$P` there.
class Bash {
 public:
  Bash() : session_(BASH_PATH, Options()) {
    EXPECT_TRUE(session_.WaitForRow(0, "$")) << session_.Diagnosis();
    EXPECT_TRUE(WaitUntil([&] { return harness::KeysUnechoed(session_.SettingsNow()); }))
        << "readline's own settings";
    promptSettings_ = session_.SettingsNow();
  }

  TerminalSession& Session() { return session_; }

  // Starts piecewise as the foreground job and types `typed` at its prompt.
  pid_t StartPiecewise(const std::string& typed) {
    session_.Type("$P\r");
    EXPECT_TRUE(session_.WaitForRow(1, "x =")) << session_.Diagnosis();
    session_.Type(typed);
    EXPECT_TRUE(session_.WaitForRow(1, "x = " + typed)) << session_.Diagnosis();
    return ChildOf(session_.ProgramId());
  }

  // Types a command line and waits for a row below it that holds
  // `lastOutput`: gives the rows from the command's own row on to the last
  // one written.
  std::vector<std::string> Run(const std::string& command, const std::string& lastOutput) {
    session_.Type(command + "\r");
    std::vector<std::string> rows;
    const bool seen = session_.WaitForScreen([&](const std::vector<std::string>& screen) {
      const auto commandRow = std::find(screen.rbegin(), screen.rend(), "$ " + command);
      if (commandRow == screen.rend()) return false;
      rows.assign(commandRow.base() - 1, screen.end());
      while (!rows.empty() && rows.back().empty()) rows.pop_back();
      return std::any_of(rows.begin() + 1, rows.end(), [&](const std::string& row) {
        return row.find(lastOutput) != std::string::npos;
      });
    });
    EXPECT_TRUE(seen) << ShownRows(session_) << session_.Diagnosis();
    return rows;
  }

  // Ends the shell; the terminal holds the settings it had at the first prompt.
  void Exit() {
    // Between a job's end and its next prompt bash holds cooked settings a while.
    WaitUntil([&] { return harness::SameSettings(session_.SettingsNow(), promptSettings_); });
    EXPECT_TRUE(harness::SameSettings(session_.SettingsNow(), promptSettings_))
        << "at the first prompt: " << harness::DescribeSettings(promptSettings_)
        << "\nnow: " << harness::DescribeSettings(session_.SettingsNow());
    session_.Type("exit\r");
    // A loaded bash may not have seen its job end yet: asked again, it exits.
    if (session_.WaitForText("There are stopped jobs.", 1s)) session_.Type("exit\r");
    EXPECT_FALSE(session_.WaitForExit().timedOut) << session_.Diagnosis();
  }

 private:
  static SessionOptions Options() {
    SessionOptions options;
    options.arguments = {"--norc", "--noprofile", "-i"};
    options.environment = {"PS1=$ ", "PROMPT_COMMAND=", "HISTFILE=/dev/null", "INPUTRC=/dev/null",
                           "P=" + ProgramWords(PIECEWISE_PATH)};
    return options;
  }

  TerminalSession session_;
  termios promptSettings_{};
};

// `kill -STOP` from another terminal, then `kill %1`: bash sends SIGTERM and
// SIGCONT to a job in the background, which ends by SIGTERM there without
// touching the terminal's settings, now the shell's.
TEST(UnderBash, StoppedFromOutsideThenKilledEndsBySigterm) {
  Bash bash;
  const pid_t program = bash.StartPiecewise("12");
  ASSERT_GT(program, 0);
  kill(program, SIGSTOP);
  ASSERT_TRUE(WaitUntil([&] { return StateOf(program) == 'T'; }));
  ASSERT_TRUE(bash.Session().WaitForRow(3, "$")) << bash.Session().Diagnosis();
  bash.Session().Type("kill %1\r");
  ASSERT_TRUE(WaitUntil([&] {
    const char state = StateOf(program);
    return state == 0 || state == 'Z';
  })) << bash.Session().Diagnosis();
  // A loaded bash may leave the zombie unreaped for long: the kernel shows
  // how it ended. Reaped, it is the shell that tells at its next prompt.
  const std::vector<std::string> fields = StatFields(program);
  if (fields.size() > kExitCodeField) {
    const int status = std::atoi(fields[kExitCodeField].c_str());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
  } else {
    bash.Session().Type("\r");
    EXPECT_TRUE(bash.Session().WaitForScreen([](const std::vector<std::string>& screen) {
      return std::any_of(screen.begin(), screen.end(), [](const std::string& row) {
        return row.find("[1]+  Terminated") != std::string::npos &&
               row.find("$P") != std::string::npos;
      });
    })) << "by SIGTERM; "
        << bash.Session().Diagnosis();
  }
  bash.Exit();
}

// Stopped (from outside, or by SIGTSTP, which gives the terminal back at
// once), then continued: into the background nothing is drawn (the program
// stops again at its read, as any program reading the terminal does), and
// in the foreground the line is drawn once, right after the shell's row.
TEST(UnderBash, ContinuedTheLineIsDrawnOnlyInTheForegroundOnceAfterTheShellsRow) {
  const struct {
    const char* name;
    int stop;
    bool throughTheBackground;
  } cases[] = {
      {"SIGTSTP, fg", SIGTSTP, false},
      {"SIGSTOP, fg", SIGSTOP, false},
      {"SIGTSTP, bg, jobs, fg", SIGTSTP, true},
      {"SIGSTOP, bg, jobs, fg", SIGSTOP, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bash bash;
    TerminalSession& session = bash.Session();
    const pid_t program = bash.StartPiecewise("12");
    ASSERT_GT(program, 0);
    kill(program, c.stop);
    ASSERT_TRUE(WaitUntil([&] { return StateOf(program) == 'T'; }));
    ASSERT_TRUE(session.WaitForRow(3, "$")) << session.Diagnosis();
    if (c.throughTheBackground) {
      const std::vector<std::string> continued = bash.Run("bg", "$P &");
      ASSERT_GE(continued.size(), 2u) << ShownRows(session);
      EXPECT_EQ(continued[1], "[1]+ $P &");
      // Back in the background it reads, and the kernel stops it there: the
      // shell tells so when asked (each time in a command line of its own).
      std::vector<std::string> jobs;
      for (int asked = 0; asked < 100; ++asked) {
        jobs = bash.Run("jobs # " + std::to_string(asked), "[1]+");
        if (jobs.size() > 1 && jobs[1].find("Stopped") != std::string::npos) break;
      }
      ASSERT_GE(jobs.size(), 2u) << ShownRows(session);
      EXPECT_EQ(jobs[1].find("[1]+  Stopped"), 0u) << ShownRows(session);
      EXPECT_EQ(jobs[0].find("$ jobs"), 0u) << "nothing drawn before the shell's next command";
      const std::vector<std::string> screen = session.Screen();
      EXPECT_EQ(std::count_if(screen.begin(), screen.end(),
                              [](const std::string& row) { return row.find("x =") == 0; }),
                1)
          << "nothing drawn in the background:\n"
          << ShownRows(session);
    }
    const std::vector<std::string> rows = bash.Run("fg", "x = 12");
    ASSERT_EQ(rows.size(), 3u) << session.Diagnosis();
    EXPECT_EQ(rows[1], "$P") << "the shell names the job it brings back";
    EXPECT_EQ(rows[2], "x = 12") << "drawn on the row right after it, once";
    ASSERT_TRUE(WaitForRawMode(session));
    const int lineRow = session.Cursor().first;
    EXPECT_EQ(session.Cursor().second, 6);
    session.Type(
        "\x7f"
        "5\r");
    ASSERT_TRUE(session.WaitForRow(lineRow + 1, "f =  0.818")) << session.Diagnosis();
    EXPECT_EQ(session.Screen()[static_cast<std::size_t>(lineRow)], "x = 15");
    const std::vector<std::string> screen = session.Screen();
    EXPECT_EQ(std::count(screen.begin(), screen.end(), "x = 12"), 1) << "the line as first typed";
    session.Type("k");
    bash.Run("echo status=$?", "status=0");
    bash.Exit();
  }
}

// Continued without having been stopped: nothing to draw again, fifty times.
TEST(JobControl, ContinuesWithoutAStopDrawNothing) {
  TerminalSession session(PIECEWISE_PATH);
  ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
  session.Type("12");
  ASSERT_TRUE(session.WaitForRow(1, "x = 12"));
  for (int i = 0; i < 50; ++i) session.SendSignal(SIGCONT);
  session.Type("3");
  ASSERT_TRUE(session.WaitForRow(1, "x = 123")) << session.Diagnosis();
  EXPECT_EQ(session.Cursor(), std::make_pair(1, 7));
  session.Type("\r");
  ASSERT_TRUE(session.WaitForRow(2, "f =  0.581")) << session.Diagnosis();
  const std::vector<std::string> screen = session.Screen();
  EXPECT_TRUE(std::all_of(screen.begin() + 3, screen.end(), [](const std::string& row) {
    return row.empty();
  })) << session.Diagnosis();
  session.Type("k");
  EXPECT_EQ(session.WaitForExit().code, 0);
  ExpectSettingsRestored(session);
}

// Where a piecewise run is when something is done to it: "x = 1" typed, or
// 12 read and its f shown, at the final key.
struct Moment {
  const char* name;
  bool atTheFinalKey;
};
constexpr Moment kMoments[] = {{"halfway through the line", false}, {"at the final key", true}};

void Reach(TerminalSession& session, const Moment& moment) {
  ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
  session.Type(moment.atTheFinalKey ? "12\r" : "1");
  ASSERT_TRUE(session.WaitForRow(moment.atTheFinalKey ? 2 : 1,
                                 moment.atTheFinalKey ? "f =  0.865" : "x = 1"))
      << session.Diagnosis();
}

// Halfway through the line: "2" and Enter make it 12, read as shown.
void FinishTheLine(TerminalSession& session) {
  session.Type("2\r");
  ASSERT_TRUE(session.WaitForRow(2, "f =  0.865")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[1], "x = 12");
}

// As tmux runs a pane's command (and `script -c`, `ssh -t`, `xterm -e`): the
// process group is orphaned and the kernel discards the stop SIGTSTP asks
// for. The run goes on raw: keys one by one, and Ctrl+D is a key like any
// other, not the end of a cooked terminal's input.
TEST(JobControl, StopDiscardedInAnOrphanedProcessGroupLeavesTheTerminalRaw) {
  if (harness::ProgramsRunEmulated()) {
    GTEST_SKIP() << "qemu carries a stop out by SIGSTOP, which the kernel does not discard for "
                    "an orphaned process group: the case cannot arise under it";
  }
  for (const Moment& moment : kMoments) {
    SCOPED_TRACE(moment.name);
    SessionOptions options;
    options.leadsItsOwnSession = true;
    TerminalSession session(PIECEWISE_PATH, options);
    Reach(session, moment);
    session.SendSignal(SIGTSTP);
    if (!moment.atTheFinalKey) {
      // Echoed by the program, once, raw: the stop is behind it.
      session.Type("2");
      ASSERT_TRUE(session.WaitForRow(1, "x = 12")) << session.Diagnosis();
      EXPECT_TRUE(harness::IsRaw(session.SettingsNow()));
      session.Type("\r");
      ASSERT_TRUE(session.WaitForRow(2, "f =  0.865")) << session.Diagnosis();
    } else {
      EXPECT_TRUE(WaitForRawMode(session));
    }
    EXPECT_NE(StateOf(session.ProgramId()), 'T');
    session.Type("\x04");  // Ctrl+D as the final key
    ExpectExited(session, 0);
    EXPECT_EQ(session.Screen()[3], "");
  }
}

// Another program on the same terminal puts its own settings back under the
// running one (`sh -c 'piecewise & sleep .5; exec piecewise'`): Ctrl+D then
// reads as the end of a cooked terminal's input, yet the terminal is still
// there and the program's. The raw settings go back and the run goes on.
TEST(JobControl, EndOfFileOfSettingsPutUnderTheProgramIsNoHangUp) {
  for (const Moment& moment : kMoments) {
    SCOPED_TRACE(moment.name);
    TerminalSession session(PIECEWISE_PATH);
    Reach(session, moment);
    session.PutSettings(session.SettingsBefore());
    session.Type("\x04");  // Ctrl+D, the cooked terminal's end of file
    ASSERT_TRUE(WaitForRawMode(session)) << session.Diagnosis();
    if (!moment.atTheFinalKey) FinishTheLine(session);
    session.Type("k");
    ExpectExited(session, 0);
  }
}

// A signal ignored from the start (a background job of a non-interactive
// shell ignores SIGINT and SIGQUIT, nohup SIGHUP) stays ignored: the run goes
// on. Ctrl+C is still read as a key, and still ends the run.
TEST(JobControl, SignalsIgnoredFromTheStartStayIgnored) {
  const struct {
    const char* name;
    int ignored;
    bool sentAsSignal;  // else Ctrl+C typed
  } cases[] = {
      {"SIGINT", SIGINT, true},
      {"SIGTSTP", SIGTSTP, true},
      {"SIGQUIT", SIGQUIT, true},
      {"SIGHUP", SIGHUP, true},
      {"SIGINT ignored, Ctrl+C typed", SIGINT, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.ignoredSignals = {c.ignored};
    TerminalSession session(PIECEWISE_PATH, options);
    Reach(session, kMoments[0]);
    if (!c.sentAsSignal) {
      session.Type("\x03");
      ExpectExited(session, 255);
      EXPECT_EQ(session.Screen()[1], "x = 1^C");
      continue;
    }
    session.SendSignal(c.ignored);
    FinishTheLine(session);  // taken and echoed: the signal had no effect
    EXPECT_NE(StateOf(session.ProgramId()), 'T');
    session.Type("k");
    ExpectExited(session, 0);
  }
}

// Under nohup a hang-up of the terminal is the end of the input, not the
// end of the program: piecewise's read finds no number (106 at the read
// statement; what was typed without Enter was never entered), a key wait
// ends as at the end of a plain stream, and each run exits with its code.
TEST(JobControl, HangUpWithSighupIgnoredIsTheEndOfTheInput) {
  const struct {
    const char* name;
    const char* program;
    std::function<void(TerminalSession&)> reach;
    int exitCode;
  } cases[] = {
      {"piecewise at its prompt", PIECEWISE_PATH,
       [](TerminalSession& s) {
         ASSERT_TRUE(s.WaitForRow(1, "x =")) << s.Diagnosis();
         s.Type("12");
         ASSERT_TRUE(s.WaitForRow(1, "x = 12")) << s.Diagnosis();
       },
       106},
      {"piecewise at its final key", PIECEWISE_PATH,
       [](TerminalSession& s) {
         ASSERT_TRUE(s.WaitForRow(1, "x =")) << s.Diagnosis();
         s.Type("2\r");
         ASSERT_TRUE(s.WaitForRow(2, "f =  0.997")) << s.Diagnosis();
       },
       0},
      {"loopsum", LOOPSUM_PATH,
       [](TerminalSession& s) { ASSERT_TRUE(s.WaitForRow(11, "s =  0.075")) << s.Diagnosis(); }, 0},
      {"matrows", MATROWS_PATH,
       [](TerminalSession& s) { ASSERT_TRUE(s.WaitForText("index min: ")) << s.Diagnosis(); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.ignoredSignals = {SIGHUP};
    options.standardOutputToFile = true;
    TerminalSession session(c.program, options);
    c.reach(session);
    session.HangUp();
    const harness::ExitStatus status = session.WaitForExit();
    ASSERT_FALSE(status.timedOut) << session.Diagnosis();
    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, c.exitCode);
    EXPECT_EQ(session.StandardOutput(), c.exitCode == 106 ? std::string("Runtime error 106 at ") +
                                                                kReadStatementPlace + ".\r\n"
                                                          : "");
  }
}

}  // namespace
