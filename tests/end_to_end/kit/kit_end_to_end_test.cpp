// Exercises built outside this tree against the installed kit, run as a user
// runs them: in a real terminal, and with --help and --version.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectExited;
using harness::SessionOptions;
using harness::TerminalSession;
using namespace std::chrono_literals;

// A real in fixed notation, as wide and with as many decimals as asked.
std::string Fixed(double value, int width, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
  return text;
}

// The run-time error place of an exercise's read: the line of the first
// CheckIo from the line of its ReadNumber on, in hexadecimal.
std::string ReadPlace(const char* path) {
  std::ifstream source(path);
  std::string line;
  int number = 0;
  bool afterRead = false;
  while (std::getline(source, line)) {
    ++number;
    afterRead = afterRead || line.find("ReadNumber()") != std::string::npos;
    if (afterRead && line.find("CheckIo(") != std::string::npos) break;
  }
  char place[16];
  std::snprintf(place, sizeof place, "0000:%04X", static_cast<unsigned>(number));
  return place;
}

struct Build {
  const char* name;
  const char* path;
};

// The teacher's square, made each way a teacher may make it.
const Build kSquareBuilds[] = {
    {"console_add_exercise", SQUARE_PATH},
    {"add_executable", SQUARE_PLAIN_PATH},
    {"pkg-config", SQUARE_PKG_CONFIG_PATH},
};

// Returning from main, with no EndProgram, ends the run as well: the screen
// kept, the terminal's settings back, the key read and the next one left for
// the shell.
TEST(Kit, SquareOfEachBuildPrintsXTimesXPlusOneAndReturnsFromMainAfterAKey) {
  const struct {
    const char* typed;
    double x;
  } inputs[] = {{"3", 3}, {"-1.5", -1.5}, {"0.3", 0.3}};
  for (const Build& build : kSquareBuilds) {
    for (const auto& input : inputs) {
      SCOPED_TRACE(std::string(build.name) + ", x = " + input.typed);
      TerminalSession session(build.path);
      ASSERT_TRUE(session.WaitForRow(0, "x =")) << session.Diagnosis();
      session.Type(std::string(input.typed) + "\r");
      const std::string result = "x*x + 1 = " + Fixed(input.x * input.x + 1, 6, 3);
      ASSERT_TRUE(session.WaitForRow(1, result)) << session.Diagnosis();
      EXPECT_EQ(session.Screen()[0], std::string("x = ") + input.typed);
      session.Type("kz");
      ExpectExited(session, 0);
      EXPECT_EQ(session.Screen()[1], result);
      EXPECT_EQ(session.UnreadInput(), "z");
    }
  }
}

TEST(Kit, SquareOfEachBuildEndsWithRuntimeError106OnAMalformedNumber) {
  for (const Build& build : kSquareBuilds) {
    SCOPED_TRACE(build.name);
    SessionOptions options;
    options.standardOutputToFile = true;
    TerminalSession session(build.path, options);
    ASSERT_TRUE(session.WaitForRow(0, "x =")) << session.Diagnosis();
    session.Type("x\r");
    ExpectExited(session, 106);
    EXPECT_EQ(session.StandardOutput(),
              "Runtime error 106 at " + ReadPlace(SQUARE_SOURCE) + ".\r\n");
  }
}

// The answers come from console_add_exercise's NAME, VERSION, USAGE and
// MANUAL; a program made without it has only the name it was started by.
TEST(Kit, ExercisesAnswerHelpAndVersionWithTheirOwnIdentity) {
  const struct {
    const char* path;
    const char* argument;
    std::string output;
  } cases[] = {
      {SQUARE_PATH, "--version", "square 2.0\n"},
      {SQUARE_PATH, "--help",
       "Usage: square [OPTION]\n"
       "Asks for a real x, prints x*x + 1 and waits for one key.\n"
       "\n"
       "      --help     display this help and exit\n"
       "      --version  output version information and exit\n"
       "Any other argument is ignored.\n"},
      {SQUARE_PLAIN_PATH, "--version", "square_plain\n"},
      {NEWTON_PATH, "--version", "newton 1.0.0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.argument);
    const harness::PlainRun run = harness::RunWithoutTerminal(c.path, "", 10s, {c.argument});
    EXPECT_EQ(run.status.code, 0);
    EXPECT_EQ(run.standardOutput, c.output);
    EXPECT_EQ(run.standardError, "");
  }
  const harness::PlainRun newtonHelp =
      harness::RunWithoutTerminal(NEWTON_PATH, "", 10s, {"--help"});
  EXPECT_EQ(newtonHelp.standardOutput.rfind("Usage: newton [OPTION]\n", 0), 0u);
  const std::string manualLine = "\nFull documentation: man newton\n";
  EXPECT_TRUE(newtonHelp.standardOutput.ends_with(manualLine)) << newtonHelp.standardOutput;
}

TEST(Kit, NewtonBuiltOutOfTreeFindsTheSquareRootOfTwo) {
  TerminalSession session(NEWTON_PATH);
  ASSERT_TRUE(session.WaitForRow(1, "a =")) << session.Diagnosis();
  session.Type("2\r");
  const std::string square = "x*x = " + Fixed(2, 6, 3);
  ASSERT_TRUE(session.WaitForRow(4, square)) << session.Diagnosis();
  std::vector<std::string> top = session.Screen();
  top.resize(6);
  EXPECT_EQ(top, (std::vector<std::string>{"square root by Newton's method", "a = 2",
                                           "x = " + Fixed(std::sqrt(2.0), 6, 3), "steps = 6",
                                           square, ""}));
  session.Type("k");
  ExpectExited(session, 0);
  EXPECT_EQ(session.UnreadInput(), "");
}

TEST(Kit, NewtonBuiltOutOfTreeEndsWithRuntimeError106OnStandardOutput) {
  SessionOptions options;
  options.standardOutputToFile = true;
  TerminalSession session(NEWTON_PATH, options);
  ASSERT_TRUE(session.WaitForRow(1, "a =")) << session.Diagnosis();
  session.Type("abc\r");
  ExpectExited(session, 106);
  EXPECT_EQ(session.StandardOutput(), "Runtime error 106 at " + ReadPlace(NEWTON_SOURCE) + ".\r\n");
  EXPECT_EQ(session.Screen()[1], "a = abc");
  EXPECT_EQ(session.Screen()[2], "") << "no result";
}

}  // namespace
