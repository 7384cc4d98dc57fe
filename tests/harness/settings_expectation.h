// The check every end-to-end test makes after a run: the terminal's settings
// are exactly what they were before the program started.
#pragma once

#include <gtest/gtest.h>

#include "terminal_session.h"

namespace harness {

inline void ExpectSettingsRestored(const TerminalSession& session) {
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()))
      << "before: " << DescribeSettings(session.SettingsBefore())
      << "\nafter:  " << DescribeSettings(session.SettingsNow());
}

}  // namespace harness
