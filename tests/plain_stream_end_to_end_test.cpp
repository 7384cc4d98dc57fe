// Runs whose standard streams are files and pipes: what the run leaves of a
// seekable input for the next reader, and text that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExitStatus;
using namespace std::chrono_literals;

struct Ended {
  ExitStatus status;
  std::string standardError;
};

ExitStatus StatusOf(int status) {
  ExitStatus result;
  result.exited = WIFEXITED(status);
  result.code = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

// Runs the program in a session of its own, without a terminal, on the
// given standard input and output; gives its end and what it wrote on
// standard error.
Ended RunOnStreams(const char* program, int input, int output) {
  int error[2];
  if (pipe(error) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(error[1], STDERR_FILENO);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    signal(SIGPIPE, SIG_DFL);
    harness::ExecTarget(program);
  }
  close(error[1]);
  Ended ended;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  char buffer[512];
  for (;;) {
    pollfd p{error[0], POLLIN, 0};
    if (poll(&p, 1, 50) == 0) {
      if (std::chrono::steady_clock::now() < deadline) continue;
      kill(child, SIGKILL);
      ended.status.timedOut = true;
      break;
    }
    const ssize_t n = read(error[0], buffer, sizeof buffer);
    if (n <= 0) break;
    ended.standardError.append(buffer, static_cast<size_t>(n));
  }
  close(error[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!ended.status.timedOut) ended.status = StatusOf(status);
  return ended;
}

// A regular file holding `text`, read from its start.
int FileWith(const std::string& text) {
  char path[] = "/tmp/plain-stream-input-XXXXXX";
  const int fd = mkstemp(path);
  unlink(path);
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string RestOf(int fd) {
  std::string rest;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) rest.append(buffer, static_cast<size_t>(n));
  return rest;
}

constexpr char kRest[] = "the next reader's bytes\n";

// `{ program; cat; } < file`: the program reads its input in blocks, yet what
// it did not take of the file is still there for cat, however the run ends.
TEST(PlainStreams, SeekableInputKeepsWhatTheRunDidNotTake) {
  const struct {
    const char* name;
    const char* program;
    std::string taken;  // what the run reads: its line, its final key
    int exitCode;
  } cases[] = {
      {"piecewise, normal end", PIECEWISE_PATH, "2\nk", 0},
      {"piecewise, a line longer than a block", PIECEWISE_PATH,
       "2 " + std::string(100000, 'a') + "\nk", 0},
      {"piecewise, malformed number", PIECEWISE_PATH, "abc\n", 106},
      {"piecewise, too large a number", PIECEWISE_PATH, "1E39 and more\n", 205},
      {"piecewise, Ctrl+C in a piped line is a character", PIECEWISE_PATH, "12\x03\nk", 0},
      {"loopsum", LOOPSUM_PATH, "k", 0},
      {"matrows", MATROWS_PATH, "\r", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int input = FileWith(c.taken + kRest);
    const int output = open("/dev/null", O_WRONLY);
    const Ended ended = RunOnStreams(c.program, input, output);
    ASSERT_FALSE(ended.status.timedOut);
    EXPECT_TRUE(ended.status.exited);
    EXPECT_EQ(ended.status.code, c.exitCode);
    EXPECT_EQ(RestOf(input), kRest);
    EXPECT_EQ(ended.standardError, "");
    close(input);
    close(output);
  }
}

// A standard input that cannot be read, and the cause the run names.
struct UnreadableInput {
  const char* name;
  const char* cause;
  int (*open)();
};

int WriteOnlyFile() {
  char path[] = "/tmp/plain-stream-write-only-XXXXXX";
  const int fd = mkstemp(path);
  unlink(path);
  const int writeOnly = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY);
  close(fd);
  return writeOnly;
}

// Reading a process's memory at address 0, which no process maps, fails.
int FailingWithEio() {
  return open("/proc/self/mem", O_RDONLY);
}

const UnreadableInput kUnreadableInputs[] = {
    {"a directory", "Is a directory", [] { return open("/", O_RDONLY | O_DIRECTORY); }},
    {"a file open for writing only", "Bad file descriptor", WriteOnlyFile},
    {"a read failing with EIO", "Input/output error", FailingWithEio},
};

// A read that fails is neither the end of the input nor a malformed number:
// the run says why in one line on standard error and exits with 74, at the
// read of each program, what it wrote before left as it was.
TEST(PlainStreams, FailedReadIsReportedWithExitCode74) {
  const struct {
    const char* name;
    const char* program;
    std::string textBefore;  // how standard output begins
    bool whole;              // it ends there too: the read came right after
  } programs[] = {
      {"piecewise", PIECEWISE_PATH, "input x\r\nx = \r\n", true},
      {"loopsum", LOOPSUM_PATH, "a = 12\r\n", false},
      {"matrows", MATROWS_PATH, "ishodnyi massiv m:\r\n", false},
  };
  for (const UnreadableInput& unreadable : kUnreadableInputs) {
    for (const auto& program : programs) {
      SCOPED_TRACE(std::string(program.name) + " reading " + unreadable.name);
      const int input = unreadable.open();
      ASSERT_GE(input, 0);
      const int output = FileWith("");
      const Ended ended = RunOnStreams(program.program, input, output);
      ASSERT_FALSE(ended.status.timedOut);
      EXPECT_TRUE(ended.status.exited) << "ended by signal " << ended.status.signal;
      EXPECT_EQ(ended.status.code, 74);
      EXPECT_EQ(ended.standardError,
                std::string(program.name) + ": read error: " + unreadable.cause + "\n");
      lseek(output, 0, SEEK_SET);
      const std::string written = RestOf(output);
      EXPECT_EQ(written.rfind(program.textBefore, 0), 0u) << written;
      if (program.whole) {
        EXPECT_EQ(written, program.textBefore);
      }
      close(input);
      close(output);
    }
  }
}

// A standard output that takes nothing: a full device, or a pipe whose
// reader has gone (`program | true`).
struct BrokenOutput {
  const char* name;
  const char* cause;  // as the error line on standard error names it
  int (*open)();
};

int FullDevice() {
  return open("/dev/full", O_WRONLY);
}

int PipeWithoutReader() {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  close(ends[0]);
  return ends[1];
}

const BrokenOutput kBrokenOutputs[] = {
    {"/dev/full", "No space left on device", FullDevice},
    {"a pipe without reader", "Broken pipe", PipeWithoutReader},
};

// The text is lost, and the run says so: one line on standard error and exit
// code 74 instead of 0; a run-time error keeps its own code.
TEST(PlainStreams, LostTextIsReportedAndChangesTheExitCode) {
  const struct {
    const char* name;
    const char* program;
    const char* input;
    int exitCode;
  } runs[] = {
      {"piecewise", PIECEWISE_PATH, "2\nk", 74},
      {"piecewise", PIECEWISE_PATH, "abc\n", 106},
      {"loopsum", LOOPSUM_PATH, "k", 74},
      {"matrows", MATROWS_PATH, "k", 74},
  };
  for (const BrokenOutput& broken : kBrokenOutputs) {
    for (const auto& run : runs) {
      SCOPED_TRACE(std::string(run.name) + " on " + run.input + ", output to " + broken.name);
      const int input = FileWith(run.input);
      const int output = broken.open();
      const Ended ended = RunOnStreams(run.program, input, output);
      ASSERT_FALSE(ended.status.timedOut);
      EXPECT_TRUE(ended.status.exited) << "ended by signal " << ended.status.signal;
      EXPECT_EQ(ended.status.code, run.exitCode);
      EXPECT_EQ(ended.standardError,
                std::string(run.name) + ": write error: " + broken.cause + "\n");
      close(input);
      close(output);
    }
  }
}

// On a terminal only the error line goes to standard output; that it cannot
// be written does not change the run's exit code either.
TEST(PlainStreams, ErrorLineLostBesideATerminalKeepsTheRunTimeErrorCode) {
  for (const BrokenOutput& broken : kBrokenOutputs) {
    SCOPED_TRACE(broken.name);
    harness::SessionOptions options;
    options.standardOutput = broken.open();
    harness::TerminalSession session(PIECEWISE_PATH, options);
    close(options.standardOutput);
    ASSERT_TRUE(session.WaitForRow(1, "x =")) << session.Diagnosis();
    session.Type("abc\r");
    const ExitStatus status = session.WaitForExit(3s);
    ASSERT_FALSE(status.timedOut) << session.Diagnosis();
    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, 106);
    EXPECT_TRUE(session.WaitForText(std::string("piecewise: write error: ") + broken.cause, 1s))
        << session.Diagnosis();
    harness::ExpectSettingsRestored(session);
  }
}

}  // namespace
