// --help, --version and refused arguments of every program, as a user meets
// them: at a real terminal, with standard output redirected, and with no
// terminal at all. None of these runs may touch the terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectSettingsRestored;
using harness::SessionOptions;
using harness::TerminalSession;

struct Program {
  std::string name;
  const char* path;
};

const Program kPrograms[] = {
    {"loopsum", LOOPSUM_PATH},
    {"matrows", MATROWS_PATH},
    {"piecewise", PIECEWISE_PATH},
};

enum class Answer { kHelp, kVersion, kRefusal };

struct Case {
  std::vector<std::string> arguments;
  Answer answer;
  std::string complaint;  // for a refusal: the first line after "NAME: "
};

const Case kCases[] = {
    {{"--help"}, Answer::kHelp, ""},
    {{"--version"}, Answer::kVersion, ""},
    // Long options may be abbreviated, as getopt_long allows.
    {{"--h"}, Answer::kHelp, ""},
    {{"--vers"}, Answer::kVersion, ""},
    // Options come before operands, and the first option decides.
    {{"--help", "--bogus"}, Answer::kHelp, ""},
    {{"foo", "--version"}, Answer::kVersion, ""},
    {{"--version", "--help"}, Answer::kVersion, ""},
    {{"--x"}, Answer::kRefusal, "unrecognized option '--x'"},
    {{"--bogus", "--help"}, Answer::kRefusal, "unrecognized option '--bogus'"},
    {{"--helpx"}, Answer::kRefusal, "unrecognized option '--helpx'"},
    {{"--help=yes"}, Answer::kRefusal, "option '--help' doesn't allow an argument"},
    {{"--vers=1"}, Answer::kRefusal, "option '--version' doesn't allow an argument"},
    {{"-x"}, Answer::kRefusal, "invalid option -- 'x'"},
    {{"-hv"}, Answer::kRefusal, "invalid option -- 'h'"},
    {{"foo"}, Answer::kRefusal, "extra operand 'foo'"},
    {{"foo", "bar"}, Answer::kRefusal, "extra operand 'foo'"},
    {{"-"}, Answer::kRefusal, "extra operand '-'"},
    {{""}, Answer::kRefusal, "extra operand ''"},
    // After "--" every argument is an operand.
    {{"--", "--help"}, Answer::kRefusal, "extra operand '--help'"},
};

std::string Describe(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += " '" + argument + "'";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The help as a reader needs it: the synopsis first, both options, the way
// to the manual page last, and every line short enough for an 80-column
// terminal.
void ExpectHelp(const std::string& text, const std::string& name) {
  EXPECT_EQ(text.rfind("Usage: " + name + " [OPTION]\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n      --help     display this help and exit\n"
                      "      --version  output version information and exit\n"),
            std::string::npos)
      << text;
  const std::string last = "\nFull documentation: man " + name + "\n";
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
  EXPECT_NE(text.find("Ctrl+C"), std::string::npos) << "the keys are named:\n" << text;
  for (const std::string& line : Lines(text)) EXPECT_LT(line.size(), 80u) << line;
}

// Checks one run's two streams and exit code against the case.
void ExpectAnswer(const Case& c, const std::string& name, const harness::ExitStatus& status,
                  const std::string& standardOutput, const std::string& standardError) {
  ASSERT_TRUE(status.exited) << "signal " << status.signal
                             << (status.timedOut ? ", timed out" : "");
  switch (c.answer) {
    case Answer::kHelp:
      EXPECT_EQ(status.code, 0);
      ExpectHelp(standardOutput, name);
      EXPECT_EQ(standardError, "");
      break;
    case Answer::kVersion:
      EXPECT_EQ(status.code, 0);
      EXPECT_EQ(standardOutput, name + " " + PROJECT_VERSION + "\n");
      EXPECT_EQ(standardError, "");
      break;
    case Answer::kRefusal:
      EXPECT_EQ(status.code, 2);
      EXPECT_EQ(standardOutput, "");
      EXPECT_EQ(standardError,
                name + ": " + c.complaint + "\nTry '" + name + " --help' for more information.\n");
      break;
  }
}

std::vector<std::string> ScreenOf(const std::string& text, int rows) {
  std::vector<std::string> screen = Lines(text);
  screen.resize(static_cast<std::size_t>(rows));
  return screen;
}

TEST(CommandLine, WithoutATerminalEachStreamGetsItsText) {
  for (const Program& program : kPrograms) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(program.name + Describe(c.arguments));
      const harness::PlainRun run =
          harness::RunWithoutTerminal(program.path, "", std::chrono::seconds(10), c.arguments);
      ExpectAnswer(c, program.name, run.status, run.standardOutput, run.standardError);
    }
  }
}

// At a terminal the same text arrives as it is, through the terminal's own
// line-end translation: no control sequence, no clearing, no raw mode.
TEST(CommandLine, AtATerminalTheTextAppearsAsWrittenAndTheTerminalIsUntouched) {
  for (const Program& program : kPrograms) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(program.name + Describe(c.arguments));
      const harness::PlainRun plain =
          harness::RunWithoutTerminal(program.path, "", std::chrono::seconds(10), c.arguments);
      const std::string text = plain.standardOutput + plain.standardError;
      ASSERT_NE(text, "");
      SessionOptions options;
      options.arguments = c.arguments;
      TerminalSession session(program.path, options);
      const harness::ExitStatus status = session.WaitForExit();
      ASSERT_TRUE(status.exited) << session.Diagnosis();
      EXPECT_EQ(status.code, plain.status.code);
      EXPECT_EQ(session.RawOutput(), harness::WithCrLf(text));
      EXPECT_EQ(session.Screen(), ScreenOf(text, 25));
      ExpectSettingsRestored(session);
    }
  }
}

TEST(CommandLine, AtATerminalWithOutputRedirectedOnlyTheComplaintsReachTheScreen) {
  for (const Program& program : kPrograms) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(program.name + Describe(c.arguments));
      const harness::PlainRun plain =
          harness::RunWithoutTerminal(program.path, "", std::chrono::seconds(10), c.arguments);
      ASSERT_NE(plain.standardOutput + plain.standardError, "");
      SessionOptions options;
      options.arguments = c.arguments;
      options.standardOutputToFile = true;
      TerminalSession session(program.path, options);
      const harness::ExitStatus status = session.WaitForExit();
      ASSERT_TRUE(status.exited) << session.Diagnosis();
      EXPECT_EQ(status.code, plain.status.code);
      EXPECT_EQ(session.StandardOutput(), plain.standardOutput);
      EXPECT_EQ(session.RawOutput(), harness::WithCrLf(plain.standardError));
      ExpectSettingsRestored(session);
    }
  }
}

// Keys typed while the program answers are left for the shell: it neither
// read nor discarded them.
TEST(CommandLine, KeysTypedAheadAreLeftForTheShell) {
  for (const Program& program : kPrograms) {
    for (const char* argument : {"--version", "--bogus"}) {
      SCOPED_TRACE(program.name + " " + argument);
      SessionOptions options;
      options.arguments = {argument};
      options.typeAhead = "k";
      TerminalSession session(program.path, options);
      ASSERT_TRUE(session.WaitForExit().exited) << session.Diagnosis();
      EXPECT_EQ(session.UnreadInput(), "k");
      ExpectSettingsRestored(session);
    }
  }
}

// "--" alone ends the options before any is given: the run is an ordinary one.
TEST(CommandLine, DoubleDashAloneRunsTheProgramAsWithoutArguments) {
  for (const auto& [path, input] :
       {std::pair{LOOPSUM_PATH, ""}, std::pair{PIECEWISE_PATH, "2\n"}}) {
    SCOPED_TRACE(path);
    const harness::PlainRun bare = harness::RunWithoutTerminal(path, input);
    const harness::PlainRun ended =
        harness::RunWithoutTerminal(path, input, std::chrono::seconds(10), {"--"});
    EXPECT_EQ(ended.status.code, 0);
    EXPECT_EQ(ended.standardOutput, bare.standardOutput);
    EXPECT_NE(ended.standardOutput, "");
    EXPECT_EQ(ended.standardError, "");
  }
}

// The shell's report of a command: what it wrote on standard error, then its
// exit code, with standard output sent to a full device.
std::string RunIntoAFullDevice(const char* path, const char* argument) {
  const std::string command =
      harness::ShellCommandFor(path) + " " + argument + " 2>&1 >/dev/full; echo \"exit $?\"";
  std::string report;
  FILE* shell = popen(command.c_str(), "r");
  if (shell == nullptr) return report;
  char buffer[512];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, shell)) > 0) report.append(buffer, n);
  pclose(shell);
  return report;
}

TEST(CommandLine, TextThatCannotBeWrittenIsAFailure) {
  for (const Program& program : kPrograms) {
    for (const char* argument : {"--help", "--version"}) {
      SCOPED_TRACE(program.name + " " + argument);
      EXPECT_EQ(RunIntoAFullDevice(program.path, argument),
                program.name + ": write error\nexit 1\n");
    }
  }
}

}  // namespace
