// An exercise that ends without EndProgram, each way a C++ program can: the
// terminal is handed back as it was, the text written before the end is on
// the screen, and the exit is the program's own. Without ConsoleStart the
// first operation starts the console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExitStatus;
using harness::SessionOptions;
using harness::TerminalSession;
using namespace std::chrono_literals;

struct Ending {
  const char* way;  // the program's argument
  int exitCode;     // or -1 when the process must end by SIGABRT
  // What the C++ run-time writes on standard error after the console is closed.
  const char* afterwards;
};

const Ending kEndings[] = {
    {"return-3", 3, ""},
    {"exit-4", 4, ""},
    {"quick-exit-5", 5, ""},
    {"exception", -1, "terminate called after throwing an instance of 'std::runtime_error'"},
    {"abort", -1, ""},
};

TEST(EveryEnding, HandsTheTerminalBackWithTheTextShownAndTheProgramsExit) {
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(ending.way);
    SessionOptions options;
    options.arguments = {ending.way};
    TerminalSession session(ENDING_WAYS_PATH, options);
    const ExitStatus status = session.WaitForExit();
    ASSERT_FALSE(status.timedOut) << session.Diagnosis();
    if (ending.exitCode >= 0) {
      EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
      EXPECT_EQ(status.code, ending.exitCode);
    } else {
      EXPECT_FALSE(status.exited);
      EXPECT_EQ(status.signal, SIGABRT);
    }
    EXPECT_TRUE(session.WaitForRow(0, std::string("before the end: ") + ending.way, 1s))
        << session.Diagnosis();
    // The run-time's message comes on a line of its own: the terminal was
    // no longer raw when it was written.
    EXPECT_EQ(session.Screen()[1], ending.afterwards);
    harness::ExpectSettingsRestored(session);
    EXPECT_FALSE(session.ProgramExists());
  }
}

TEST(EveryEnding, WithoutConsoleStartTheFirstOperationStartsTheConsole) {
  SessionOptions options;
  options.arguments = {"without-start"};
  TerminalSession session(ENDING_WAYS_PATH, options);
  ASSERT_TRUE(session.WaitForRow(0, "no start; a key:")) << session.Diagnosis();
  ASSERT_TRUE(harness::WaitForRawMode(session)) << "the key wait is raw";
  session.Type("k");
  harness::ExpectExited(session, 0);
  EXPECT_EQ(session.Screen()[0], "no start; a key: k");
  EXPECT_EQ(session.Cursor(), std::make_pair(1, 0));
  EXPECT_EQ(session.UnreadInput(), "");
}

// Without a terminal the text goes to standard output, as it is.
TEST(EveryEnding, OnPlainStreamsKeepsTheTextAndTheExitCode) {
  for (const Ending& ending : kEndings) {
    if (ending.exitCode < 0) continue;
    SCOPED_TRACE(ending.way);
    const harness::PlainRun run =
        harness::RunWithoutTerminal(ENDING_WAYS_PATH, "", 10s, {ending.way});
    ASSERT_FALSE(run.status.timedOut);
    EXPECT_TRUE(run.status.exited);
    EXPECT_EQ(run.status.code, ending.exitCode);
    EXPECT_EQ(run.standardOutput, std::string("before the end: ") + ending.way + "\r\n");
    EXPECT_EQ(run.standardError, "");
  }
}

struct LostRun {
  ExitStatus status;
  std::string standardError;
};

// Runs the exercise without a terminal, its standard output a full device.
LostRun RunWithFullOutput(const char* way) {
  int error[2];
  if (pipe(error) != 0) throw std::runtime_error("pipe");
  const std::string command = "exec " + harness::ShellCommandFor(ENDING_WAYS_PATH) + " " + way;
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int full = open("/dev/full", O_WRONLY);
    const int none = open("/dev/null", O_RDONLY);
    if (full < 0 || none < 0) _exit(126);
    dup2(none, STDIN_FILENO);
    dup2(full, STDOUT_FILENO);
    dup2(error[1], STDERR_FILENO);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(error[1]);
  LostRun run;
  char buffer[512];
  for (;;) {
    pollfd p{error[0], POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) {
      kill(child, SIGKILL);
      run.status.timedOut = true;
      break;
    }
    const ssize_t n = read(error[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.standardError.append(buffer, static_cast<std::size_t>(n));
  }
  close(error[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status.exited = WIFEXITED(status);
  run.status.code = run.status.exited ? WEXITSTATUS(status) : -1;
  return run;
}

// No failure passes as success: text that could not be written ends the
// run with 74 and says why. The handler that sees the exit does not know
// its code, so a code of the program's own gives way to 74 as well.
TEST(EveryEnding, LostTextTurnsTheExitInto74AndIsReported) {
  for (const char* way : {"return-0", "return-3", "exit-4", "quick-exit-5"}) {
    SCOPED_TRACE(way);
    const LostRun run = RunWithFullOutput(way);
    ASSERT_FALSE(run.status.timedOut);
    EXPECT_TRUE(run.status.exited);
    EXPECT_EQ(run.status.code, 74);
    EXPECT_EQ(run.standardError, "ending_ways: write error: No space left on device\n");
  }
}

}  // namespace
