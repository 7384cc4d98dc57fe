// The checks every end-to-end test makes after a run: the terminal's settings
// are exactly what they were before the program started; and the waits beside them.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <thread>

#include "terminal_session.h"

namespace harness {

inline void ExpectSettingsRestored(const TerminalSession& session) {
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()))
      << "before: " << DescribeSettings(session.SettingsBefore())
      << "\nafter:  " << DescribeSettings(session.SettingsNow());
}

// The run exits (not ended by a signal) with `code`, the settings back.
inline void ExpectExited(TerminalSession& session, int code,
                         std::chrono::milliseconds timeout = 10s) {
  const ExitStatus status = session.WaitForExit(timeout);
  ASSERT_FALSE(status.timedOut) << session.Diagnosis();
  EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
  EXPECT_EQ(status.code, code);
  ExpectSettingsRestored(session);
}

// Polls the condition every ten milliseconds until it holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = 10s) {
  constexpr auto kStep = 10ms;
  for (auto waited = 0ms; waited < timeout; waited += kStep) {
    if (condition()) return true;
    std::this_thread::sleep_for(kStep);
  }
  return false;
}

// Whether the settings are the program's raw mode.
inline bool IsRaw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

// Keys one by one and unechoed, signals on or off: raw mode, readline's, wine's.
inline bool KeysUnechoed(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO)) == 0;
}

// Waits, up to five seconds, for the program to have put the terminal into
// raw mode (again, after a stop).
inline bool WaitForRawMode(const TerminalSession& session) {
  return WaitUntil([&] { return IsRaw(session.SettingsNow()); }, 5s);
}

}  // namespace harness
