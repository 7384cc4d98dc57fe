// Runs whose standard streams are files and pipes: what the run leaves of a
// seekable input for the next reader, and text that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// All a run wrote to the file, from the file's start.
std::string WrittenTo(int fd) {
  lseek(fd, 0, SEEK_SET);
  return RestOf(fd);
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
      const std::string written = WrittenTo(output);
      EXPECT_EQ(written.rfind(program.textBefore, 0), 0u) << written;
      if (program.whole) {
        EXPECT_EQ(written, program.textBefore);
      }
      close(input);
      close(output);
    }
  }
}

// Lines of blanks, tabs, CRs and other codes up to 32 (Ctrl+Z aside, which
// ends the text) of every length from 0 to `longest`, so that the parts a
// line is taken in (126 characters, or up to its LF) fall everywhere.
std::string BlankLinesOfEveryLength(std::size_t longest) {
  constexpr char kBlanks[] = {' ', '\t', '\r', '\0', '\x01', '\x1f', ' ', ' '};
  std::string lines;
  for (std::size_t length = 0; length <= longest; ++length) {
    for (std::size_t i = 0; i < length; ++i) lines += kBlanks[(i * 7 + length) % sizeof kBlanks];
    lines += '\n';
  }
  return lines;
}

// Large inputs in files, taken in blocks and echoed in writes of a block:
// the echo is still the text read, line ends as CR LF, up to the end of the
// number's line, and what follows is left for the key wait and for the next
// reader of the file.
TEST(PlainStreams, EchoOfLargeInputsIsTheTextReadUpToTheNumbersLine) {
  constexpr std::size_t kBlock = 64 * 1024;  // the layer's read size
  const struct {
    const char* name;
    std::string read;  // what the read statement takes, the number's line last
    const char* f;
  } cases[] = {
      {"2, then a megabyte of text", "2 " + std::string(1 << 20, 'x') + "\n", " 0.997"},
      {"a megabyte of blank lines, then 2", std::string(1 << 20, '\n') + "2\n", " 0.997"},
      {"a megabyte of blanks, then 2", std::string(1 << 20, ' ') + "2\n", " 0.997"},
      {"blank lines of every length", BlankLinesOfEveryLength(700) + "3 and more\n", " 1.000"},
      {"a number across the end of a block", std::string(kBlock - 1, '\n') + "1.5\n", " 0.983"},
      {"a number across the end of a line part", std::string(125, ' ') + "1.5\n", " 0.983"},
      {"a number after a line of 126 blanks", std::string(126, ' ') + "\n1.5\n", " 0.983"},
      {"a number at the start of a block", std::string(kBlock, '\n') + "1.5\n", " 0.983"},
      {"a number behind 3 blocks of blank parts",
       std::string(3 * kBlock + 5, ' ') + "\n \n" + std::string(300, '\t') + "2\n", " 0.997"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int input = FileWith(c.read + "k" + kRest);
    const int output = FileWith("");
    const Ended ended = RunOnStreams(PIECEWISE_PATH, input, output);
    ASSERT_FALSE(ended.status.timedOut);
    EXPECT_TRUE(ended.status.exited);
    EXPECT_EQ(ended.status.code, 0);
    EXPECT_EQ(RestOf(input), kRest);
    const std::string shown = WrittenTo(output);
    const std::string expected =
        "input x\r\nx = " + harness::WithCrLf(c.read) + "f = " + c.f + "\r\n";
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected)
        << "first difference at byte "
        << std::mismatch(shown.begin(), shown.end(), expected.begin(), expected.end()).first -
               shown.begin();
    close(input);
    close(output);
  }
}

// Where the part of a plain line that holds byte `at` ends: a line is taken
// in parts of 126 characters, the last one up to and with its LF.
std::size_t EndOfLinePart(const std::string& text, std::size_t at) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t lineFeed = text.find('\n', start);
    const std::size_t end =
        std::min(start + 126, lineFeed == std::string::npos ? text.size() : lineFeed + 1);
    if (at < end) return end;
    start = end;
  }
}

// A CR that no LF follows ends the skip of the number's line; the rest of
// the line part it stands in is dropped, and the byte after that part is the
// key wait's key: so the part boundaries show in what the file keeps, and
// blank parts taken together must fall where taking them one by one would.
TEST(PlainStreams, BareCarriageReturnAfterTheNumberLeavesTheRestBeyondItsLinePart) {
  const std::string tail = "2\r" + std::string(300, 'y') + "\n";
  const std::string prefixes[] = {
      std::string(130, ' '),
      std::string(252, ' '),
      std::string(125, ' ') + "\n" + std::string(127, '\t'),
      BlankLinesOfEveryLength(300) + std::string(3 * 126 + 7, ' '),
      std::string(64 * 1024 + 3, ' '),
  };
  for (const std::string& prefix : prefixes) {
    SCOPED_TRACE(prefix.size());
    const std::string text = prefix + tail + kRest;
    const std::size_t keyAt = EndOfLinePart(text, prefix.size() + 1);  // after the CR's part
    const int input = FileWith(text);
    const int output = FileWith("");
    const Ended ended = RunOnStreams(PIECEWISE_PATH, input, output);
    ASSERT_FALSE(ended.status.timedOut);
    EXPECT_EQ(ended.status.code, 0);
    EXPECT_EQ(RestOf(input), text.substr(keyAt + 1));
    EXPECT_TRUE(WrittenTo(output) ==
                "input x\r\nx = " + harness::WithCrLf(text.substr(0, keyAt)) + "f =  0.997\r\n");
    close(input);
    close(output);
  }
}

// Blank input that ends without a number: all of it is echoed, the open line
// ended, before the run-time error line.
TEST(PlainStreams, LargeBlankInputWithoutANumberIsEchoedWholeBeforeTheErrorLine) {
  const std::string blank = std::string(200000, '\n') + std::string(1000, ' ');
  const int input = FileWith(blank);
  const int output = FileWith("");
  const Ended ended = RunOnStreams(PIECEWISE_PATH, input, output);
  ASSERT_FALSE(ended.status.timedOut);
  EXPECT_EQ(ended.status.code, 106);
  EXPECT_TRUE(WrittenTo(output) == "input x\r\nx = " + harness::WithCrLf(blank) + "\r\n" +
                                       "Runtime error 106 at " PIECEWISE_READ_PLACE ".\r\n");
  close(input);
  close(output);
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
