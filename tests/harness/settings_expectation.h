// The check every end-to-end test makes after a run: the terminal's settings
// are exactly what they were before the program started.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <thread>

#include "terminal_session.h"

namespace harness {

inline void ExpectSettingsRestored(const TerminalSession& session) {
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()))
      << "before: " << DescribeSettings(session.SettingsBefore())
      << "\nafter:  " << DescribeSettings(session.SettingsNow());
}

// Whether the settings are the program's raw mode.
inline bool IsRaw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

// Waits, up to five seconds, for the program to have put the terminal into
// raw mode (again, after a stop).
inline bool WaitForRawMode(const TerminalSession& session) {
  for (int i = 0; i < 500; ++i) {
    if (IsRaw(session.SettingsNow())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace harness
