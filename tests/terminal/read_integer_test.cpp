// The integer read statement on a scripted terminal and on plain input: the
// token rules it shares with the real one, and the texts it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <console/failure.h>
#include <console/input.h>

#include "run/run_end.h"
#include "scripted_terminal.h"

namespace {

using console::platform::ConsoleKind;

struct IntegerReadCase {
  std::string typed;  // the keys, Enter included
  std::int32_t value;
  bool error106;
};

TEST(ReadInteger, TypedLines) {
  const IntegerReadCase cases[] = {
      {"42\r", 42, false},
      {"  -7\r", -7, false},
      {"+7\r", 7, false},
      {"\r\r\t5 and further words\r", 5, false},  // blank lines do not end the read
      {"2147483647\r", 2147483647, false},
      {"-2147483648\r", -2147483647 - 1, false},
      {"000000000000000000042\r", 42, false},
      {"2147483648\r", 0, true},
      {"-2147483649\r", 0, true},
      {"4.5\r", 0, true},
      {"1e3\r", 0, true},
      {"abc\r", 0, true},
      {"12abc\r", 0, true},
      {std::string(20, '9') + "\r", 0, true},
      {"-\r", 0, true},
      {"+\r", 0, true},
      {".\r", 0, true},  // a real's read takes it as 0
  };
  for (const IntegerReadCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    scripted::SetKeys(c.typed);
    scripted::StartConsole();
    EXPECT_EQ(console::ReadInteger(), c.value);
    console::SkipRestOfLine();
    EXPECT_EQ(console::PendingIoError(), c.error106 ? 106 : 0);
    EXPECT_EQ(scripted::KeysLeft(), 0u) << "the read took exactly its lines";
    console::RaiseIoError(0);
  }
}

// Two integers on a line are two reads; a refused one takes its line's
// rest with it, so the next read starts on the next line.
TEST(ReadInteger, TheLineAfterATokenStaysAndARefusedOneTakesIt) {
  scripted::SetKeys("12 -34 4.5 99\r8\r");
  scripted::StartConsole();
  EXPECT_EQ(console::ReadInteger(), 12);
  EXPECT_EQ(console::ReadInteger(), -34);
  EXPECT_EQ(console::ReadInteger(), 0);
  EXPECT_EQ(console::PendingIoError(), 106);
  console::RaiseIoError(0);
  EXPECT_EQ(console::ReadInteger(), 8);
  EXPECT_EQ(console::PendingIoError(), 0);
}

TEST(ReadInteger, PendingErrorMakesTheReadDoNothing) {
  scripted::SetKeys("5\r");
  scripted::StartConsole();
  console::RaiseIoError(106);
  EXPECT_EQ(console::ReadInteger(), 0);
  EXPECT_EQ(scripted::KeysLeft(), 2u);
  console::RaiseIoError(0);
}

// The token is as long as a line can be: 126 characters, from a pipe
// whose line comes in parts as well.
TEST(ReadInteger, TokenOf126CharactersIsReadAndOneMoreIsRefused) {
  for (const ConsoleKind kind : {ConsoleKind::kTerminal, ConsoleKind::kPlainStreams}) {
    scripted::SetKeys(std::string(125, '0') + "7\n");
    scripted::StartConsole(kind);
    EXPECT_EQ(console::ReadInteger(), 7);
    EXPECT_EQ(console::PendingIoError(), 0);
  }
  scripted::SetKeys(std::string(126, '0') + "7\n");
  scripted::StartConsole(ConsoleKind::kPlainStreams);
  EXPECT_EQ(console::ReadInteger(), 0);
  EXPECT_EQ(console::PendingIoError(), 106);
  console::RaiseIoError(0);
}

TEST(ReadInteger, CtrlZFromAPipeGivesZeroWithoutError) {
  scripted::SetKeys(
      "\x1a"
      "5\n");
  scripted::StartConsole(ConsoleKind::kPlainStreams);
  EXPECT_EQ(console::ReadInteger(), 0);
  EXPECT_EQ(console::PendingIoError(), 0);
  console::SkipRestOfLine();
}

TEST(ReadInteger, EndOfPlainInputBeforeAnIntegerIsMalformed) {
  scripted::SetKeys("4");
  scripted::StartConsole(ConsoleKind::kPlainStreams);
  EXPECT_EQ(console::ReadInteger(), 4);
  EXPECT_EQ(console::PendingIoError(), 0);
  EXPECT_EQ(console::ReadInteger(), 0);
  EXPECT_EQ(console::PendingIoError(), 106);
  console::RaiseIoError(0);
}

}  // namespace
