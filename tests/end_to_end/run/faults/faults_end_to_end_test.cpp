// A fault of the working arithmetic in an exercise over the layer, as its
// user sees it: the run ends at the statement that meets it, with the error
// line of that statement's place, and nothing after it reaches the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectSettingsRestored;
using harness::SessionOptions;
using harness::TerminalSession;

// The line of the exercise's source marked as the fault's place, 0 if none.
unsigned MarkedLine(const std::string& exercise) {
  std::ifstream source(std::string(FAULTS_SOURCE_DIR) + "/" + exercise + ".cpp");
  std::string line;
  for (unsigned number = 1; std::getline(source, line); ++number) {
    if (line.find("// the fault's place") != std::string::npos) return number;
  }
  return 0;
}

std::string ErrorLine(int code, unsigned line) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at 0000:%04X.\r\n", code, line);
  return text;
}

struct FaultingExercise {
  const char* name;
  int code;
  std::vector<std::string> screen;  // as left at the end, trailing rows dropped
  bool endsAtExit = false;          // no statement after the fault: place 0000:0000
};

const FaultingExercise kExercises[] = {
    {"written_quotient_by_zero", 200, {"a / b ="}},
    {"written_logarithm_of_minus_one", 207, {"ln m ="}},
    {"written_overflowing_product", 205, {"p * p ="}},
    {"compared_quotient_by_zero", 200, {"comparing a / b with 1"}},
    {"compared_then_returned", 200, {"comparing a / b with 1, then returning"}, true},
};

std::vector<std::string> WithoutBlankRowsAtTheEnd(std::vector<std::string> rows) {
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

TEST(FaultsEndToEnd, EachEndsAtItsStatementWithTheErrorLineOfItsPlace) {
  for (const FaultingExercise& exercise : kExercises) {
    SCOPED_TRACE(exercise.name);
    const unsigned line = MarkedLine(exercise.name);
    ASSERT_EQ(line == 0, exercise.endsAtExit);
    SessionOptions options;
    options.standardOutputToFile = true;
    TerminalSession session(std::string(FAULTS_BINARY_DIR) + "/" + exercise.name, options);
    const harness::ExitStatus status = session.WaitForExit();
    ASSERT_FALSE(status.timedOut) << session.Diagnosis();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, exercise.code);
    EXPECT_EQ(session.StandardOutput(), ErrorLine(exercise.code, line));
    EXPECT_EQ(WithoutBlankRowsAtTheEnd(session.Screen()), exercise.screen);
    ExpectSettingsRestored(session);
    EXPECT_FALSE(session.ProgramExists());
  }
}

}  // namespace
