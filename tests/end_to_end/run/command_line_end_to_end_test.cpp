// --help, --version and the ignored arguments of every program, as a user
// meets them: at a real terminal, with standard output redirected, and with no
// terminal at all. The two answers may not touch the terminal; any other
// argument leaves the run exactly as it is without arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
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

enum class Answer { kHelp, kVersion };

struct Case {
  std::vector<std::string> arguments;
  Answer answer;
};

// The first of the two options decides, wherever it stands before "--".
const Case kCases[] = {
    {{"--help"}, Answer::kHelp},
    {{"--version"}, Answer::kVersion},
    {{"--help", "--bogus"}, Answer::kHelp},
    {{"foo", "--version"}, Answer::kVersion},
    {{"--version", "--help"}, Answer::kVersion},
    {{"-x", "--he=lp", "--help"}, Answer::kHelp},
};

// Arguments a run takes no notice of: option-like or not, abbreviations of
// the two options, the two options after "--", and Windows' own help request
// "/?", a path like any other here.
const std::vector<std::string> kIgnoredArguments[] = {
    {"extra"},  {"--no-such-option"},  {"-x", "y"}, {"--", "--help"},
    {"-"},      {"--he=lp", "1", "2"}, {"--"},      {"--h"},
    {"--vers"}, {"--help=yes"},        {"-hv"},     {""},
    {"/?"},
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
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(standardError, "");
  if (c.answer == Answer::kHelp) {
    ExpectHelp(standardOutput, name);
  } else {
    EXPECT_EQ(standardOutput, name + " " + PROJECT_VERSION + "\n");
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

TEST(CommandLine, AtATerminalWithOutputRedirectedNothingReachesTheScreen) {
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
    for (const char* argument : {"--version", "--help"}) {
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

// A run of a program as a user makes it: after each wait, the keys.
struct Step {
  int row;
  std::string text;  // the row reads exactly this
  std::string keys;
};

struct Script {
  const char* path;
  std::string input;  // the same keys, piped in when there is no terminal
  std::vector<Step> steps;
};

const Script kScripts[] = {
    {LOOPSUM_PATH, "", {{11, "s =  0.075", "k"}}},
    {PIECEWISE_PATH, "2\n", {{1, "x =", "2\r"}, {2, "f =  0.997", "k"}}},
};

struct Seen {
  harness::ExitStatus status;
  std::string rawOutput;
  std::vector<std::string> screen;
};

Seen RunAtATerminal(const Script& run, const std::vector<std::string>& arguments) {
  SessionOptions options;
  options.arguments = arguments;
  TerminalSession session(run.path, options);
  for (const Step& step : run.steps) {
    EXPECT_TRUE(session.WaitForRow(step.row, step.text)) << session.Diagnosis();
    EXPECT_TRUE(harness::WaitForRawMode(session));
    session.Type(step.keys);
  }
  Seen seen{session.WaitForExit(), session.RawOutput(), session.Screen()};
  EXPECT_TRUE(seen.status.exited) << session.Diagnosis();
  ExpectSettingsRestored(session);
  EXPECT_EQ(session.UnreadInput(), "");
  return seen;
}

TEST(CommandLine, AtATerminalOtherArgumentsLeaveTheRunAsWithoutArguments) {
  for (const Script& run : kScripts) {
    const Seen bare = RunAtATerminal(run, {});
    ASSERT_EQ(bare.status.code, 0);
    for (const std::vector<std::string>& arguments : kIgnoredArguments) {
      SCOPED_TRACE(run.path + Describe(arguments));
      const Seen seen = RunAtATerminal(run, arguments);
      EXPECT_EQ(seen.status.code, bare.status.code);
      EXPECT_EQ(seen.rawOutput, bare.rawOutput);
      EXPECT_EQ(seen.screen, bare.screen);
    }
  }
}

TEST(CommandLine, WithoutATerminalOtherArgumentsLeaveTheRunAsWithoutArguments) {
  for (const Script& run : kScripts) {
    const harness::PlainRun bare = harness::RunWithoutTerminal(run.path, run.input);
    ASSERT_TRUE(bare.status.exited);
    ASSERT_EQ(bare.status.code, 0);
    ASSERT_NE(bare.standardOutput, "");
    for (const std::vector<std::string>& arguments : kIgnoredArguments) {
      SCOPED_TRACE(run.path + Describe(arguments));
      const harness::PlainRun plain =
          harness::RunWithoutTerminal(run.path, run.input, std::chrono::seconds(10), arguments);
      EXPECT_TRUE(plain.status.exited);
      EXPECT_EQ(plain.status.code, bare.status.code);
      EXPECT_EQ(plain.standardOutput, bare.standardOutput);
      EXPECT_EQ(plain.standardError, bare.standardError);
    }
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
