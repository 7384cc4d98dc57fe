// matrows as a user sees it: under the real clock, and with its wall clock
// frozen from outside the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "program_lines.h"
#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

using harness::ExpectSettingsRestored;
using harness::SessionOptions;
using harness::TerminalSession;

using model::TimeOfDay;

// 2026-01-01 at the given time of day, UTC, for a program started with these
// options. The clock stands seven thousandths into the hundredth, so a program
// that rounded the fraction instead of cutting it would show another matrix.
SessionOptions FrozenAt(TimeOfDay t) {
  constexpr long long kNewYear2026 = 1767225600;  // seconds since the epoch
  const long long seconds = kNewYear2026 + t.hour * 3600LL + t.minute * 60LL + t.second;
  char instant[64];
  std::snprintf(instant, sizeof instant, "FROZEN_CLOCK=%lld.%02u7", seconds, t.hundredths);
  SessionOptions options;
  options.environment = {instant, "TZ=UTC", std::string("LD_PRELOAD=") + FROZEN_CLOCK_LIBRARY};
  options.inheritEnvironment = false;
  return options;
}

std::vector<std::string> Screen(std::vector<std::string> lines) {
  lines.resize(25);
  return lines;
}

// At midnight the seed is 0: the lines written out here and those of the
// exact model must agree, and the screen must show them.
TEST(MatrowsEndToEnd, AtMidnightShowsTheMatrixOfSeedZeroAndEndsAtAKey) {
  TerminalSession session(MATROWS_PATH, FrozenAt({0, 0, 0, 0}));
  ASSERT_TRUE(session.WaitForRow(13, "index min: 3")) << session.Diagnosis();
  const std::vector<std::string> seedZero = {
      "ishodnyi massiv m:",
      " 0.000   0.314",
      "-1.390   2.026",
      " 2.729  -3.283",
      " 3.187   1.618",
      "massiv summ elementov po strokam (v):",
      " 0.314   0.636  -0.554   4.805",
      "itogovyi massiv m:",
      " 1.000   1.000",
      " 1.000   1.000",
      "-1.000  -1.000",
      " 1.000   1.000",
      "minimum v: -0.554",
      "index min: 3",
  };
  EXPECT_EQ(seedZero, model::MatrowsLines({0, 0, 0, 0})) << "the exact model gives other lines";
  EXPECT_EQ(session.Screen(), Screen(seedZero));
  EXPECT_EQ(session.Cursor(), std::make_pair(14, 0));
  session.Type("\r");
  const harness::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  ExpectSettingsRestored(session);
  EXPECT_EQ(session.UnreadInput(), "");
}

TEST(MatrowsEndToEnd, UnderTheRealClockShowsTheMatrixOfAMomentOfItsRun) {
  SessionOptions options;
  options.environment = {"TZ=UTC"};
  const long long first = model::HundredthsNow();
  TerminalSession session(MATROWS_PATH, options);
  ASSERT_TRUE(session.WaitForText("index min: ")) << session.Diagnosis();
  const long long last = model::HundredthsNow();
  const std::vector<std::string> screen = session.Screen();
  // Some hundredth from the one the run started in to the one it showed its last line in.
  bool matched = false;
  for (long long h = first; h <= last && !matched; ++h) {
    matched = screen == Screen(model::MatrowsLines(model::TimeOfDayAt(h)));
  }
  EXPECT_TRUE(matched) << "no hundredth between the start and the last line gives this screen:\n"
                       << testing::PrintToString(screen);
  session.Type("\r");
  EXPECT_EQ(session.WaitForExit().code, 0);
  ExpectSettingsRestored(session);
}

TEST(MatrowsEndToEnd, OtherTimesOfDayGiveTheirOwnMatrices) {
  for (const TimeOfDay t :
       {TimeOfDay{13, 37, 42, 57}, TimeOfDay{23, 59, 59, 99}, TimeOfDay{7, 5, 0, 1}}) {
    SCOPED_TRACE(testing::Message()
                 << t.hour << ":" << t.minute << ":" << t.second << "." << t.hundredths);
    const std::vector<std::string> expected = model::MatrowsLines(t);
    TerminalSession session(MATROWS_PATH, FrozenAt(t));
    ASSERT_TRUE(session.WaitForRow(13, expected[13])) << session.Diagnosis();
    EXPECT_EQ(session.Screen(), Screen(expected));
    session.Type("x");
    EXPECT_EQ(session.WaitForExit().code, 0);
    ExpectSettingsRestored(session);
  }
}

// The key wait tells a lone Esc from a sequence by a pause, which a frozen
// wall clock must not stretch.
TEST(MatrowsEndToEnd, LoneEscapeStillEndsTheWaitUnderAFrozenClock) {
  TerminalSession session(MATROWS_PATH, FrozenAt({0, 0, 0, 0}));
  ASSERT_TRUE(session.WaitForRow(13, "index min: 3")) << session.Diagnosis();
  session.Type("\x1b");
  const harness::ExitStatus status = session.WaitForExit();
  EXPECT_FALSE(status.timedOut);
  EXPECT_EQ(status.code, 0);
  ExpectSettingsRestored(session);
  EXPECT_EQ(session.UnreadInput(), "");
}

}  // namespace
