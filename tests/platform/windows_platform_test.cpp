// The Windows side of the seam where it needs no console: Ctrl+Break through
// the control handler (which no key of wine's can send), standard input
// without a console, the time of day, and the UTF-8 text the console is
// written in.
#include "platform/windows_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <console/console.h>
#include <console/input.h>

#include "platform/platform.h"
#include "platform/windows_platform_console.h"
#include "scripted_terminal.h"

namespace {

using console::platform::HandleConsoleControl;

struct ControlCase {
  DWORD event;
  const char* name;
};

// Both events the console sends for the break keys end the run as on a PC.
const ControlCase kBreakEvents[] = {
    {CTRL_BREAK_EVENT, "Ctrl+Break"},
    {CTRL_C_EVENT, "Ctrl+C with processed input on, or a SIGINT under wine"},
};

TEST(WindowsControlHandler, BreakEventsEndTheKeyWaitWithCaretCAndExitCode255) {
  for (const ControlCase& c : kBreakEvents) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          scripted::SetKeys("typed ahead");
          scripted::StartConsole();
          scripted::TranscribeToStandardError();
          console::WriteText("prompt");
          console::EndLine();
          if (!HandleConsoleControl(c.event)) std::exit(1);  // the system would end the run
          console::WaitKey();
        },
        testing::ExitedWithCode(255), testing::Eq("prompt\r\n<discarded \"typed ahead\">^C\r\n"));
  }
}

TEST(WindowsControlHandler, BreakDuringALineEndsTheRunAtTheNextKeyRead) {
  EXPECT_EXIT(
      {
        scripted::SetKeys("12");
        scripted::StartConsole();
        scripted::TranscribeToStandardError();
        HandleConsoleControl(CTRL_BREAK_EVENT);
        console::ReadNumber();
      },
      testing::ExitedWithCode(255), testing::Eq("<discarded \"12\">^C\r\n"));
}

TEST(WindowsControlHandler, BreakWhileAStatementWritesEndsItAfterItsText) {
  EXPECT_EXIT(
      {
        scripted::SetKeys("");
        scripted::StartConsole();
        scripted::TranscribeToStandardError();
        HandleConsoleControl(CTRL_BREAK_EVENT);
        console::WriteText("abc");
      },
      testing::ExitedWithCode(255), testing::Eq("abc^C\r\n"));
}

TEST(WindowsControlHandler, ClosingLogoffAndShutdownAreLeftToTheSystemAndRequestNoBreak) {
  scripted::SetKeys("");
  scripted::StartConsole();
  for (const DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE(event);
    EXPECT_FALSE(HandleConsoleControl(event));
    EXPECT_FALSE(console::platform::BreakRequested());
  }
}

// Standard input as the test sets it, for the seam's plain streams; the
// one before put back at the end. Under a terminal wine gives the test a
// console, and the seam then reads it, not standard input.
class WindowsPlainInput : public testing::Test {
 protected:
  void TearDown() override {
    console::platform::CloseConsole();
    SetStdHandle(STD_INPUT_HANDLE, saved_);
  }
  void OpenWithStandardInput(HANDLE input) {
    SetStdHandle(STD_INPUT_HANDLE, input);
    console::platform::OpenConsole();
    if (console::platform::Kind() != console::platform::ConsoleKind::kPlainStreams) {
      GTEST_SKIP() << "a console is there; run without a terminal";
    }
  }

 private:
  HANDLE saved_ = GetStdHandle(STD_INPUT_HANDLE);
};

// No handle handed over, or one no object has (closed before the start),
// as a closed descriptor is on POSIX: the end of the input, not a read error.
TEST_F(WindowsPlainInput, NoStandardInputIsTheEndOfTheInput) {
  const HANDLE closed = reinterpret_cast<HANDLE>(std::uintptr_t{0x7ffffff0});
  const struct {
    HANDLE input;
    const char* name;
  } cases[] = {{nullptr, "none"}, {INVALID_HANDLE_VALUE, "invalid"}, {closed, "closed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithStandardInput(c.input);
    EXPECT_EQ(console::platform::ReadConsoleByte(-1), console::platform::kEndOfInput);
  }
}

// A read that waits on a pipe which stays open is woken by Ctrl+Break. Were
// it not, the pipe is closed after a while, so that the test ends.
TEST_F(WindowsPlainInput, CtrlBreakWakesAReadWaitingOnAnOpenPipe) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writeEnd, "12", 2, &written, nullptr));
  OpenWithStandardInput(readEnd);
  EXPECT_EQ(console::platform::ReadConsoleByte(-1), '1');
  EXPECT_EQ(console::platform::ReadConsoleByte(-1), '2');
  HANDLE answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool wokenByTheBreak = false;
  std::thread breaker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    HandleConsoleControl(CTRL_BREAK_EVENT);
    wokenByTheBreak = WaitForSingleObject(answered, 30000) == WAIT_OBJECT_0;
    CloseHandle(writeEnd);  // the read still waiting ends too
  });
  const int result = console::platform::ReadConsoleByte(-1);
  SetEvent(answered);
  breaker.join();
  EXPECT_TRUE(wokenByTheBreak) << "the read went on until the pipe was closed";
  EXPECT_EQ(result, console::platform::kInterrupted);
  console::platform::ClearBreak();
  CloseHandle(answered);
}

long long HundredthsOfDay(const SYSTEMTIME& t) {
  return ((t.wHour * 60LL + t.wMinute) * 60 + t.wSecond) * 100 + t.wMilliseconds / 10;
}

TEST(WindowsTimeOfDay, IsTheLocalTimeCutToHundredths) {
  SYSTEMTIME before{}, after{};
  GetLocalTime(&before);
  const console::platform::TimeOfDay now = console::platform::LocalTimeOfDay();
  GetLocalTime(&after);
  EXPECT_LT(now.hour, 24u);
  EXPECT_LT(now.minute, 60u);
  EXPECT_LT(now.second, 61u);
  EXPECT_LT(now.hundredths, 100u);
  const long long read = ((now.hour * 60LL + now.minute) * 60 + now.second) * 100 + now.hundredths;
  if (HundredthsOfDay(before) <= HundredthsOfDay(after)) {  // not across midnight
    EXPECT_GE(read, HundredthsOfDay(before));
    EXPECT_LE(read, HundredthsOfDay(after));
  }
}

std::wstring Decoded(const std::vector<std::string>& pieces) {
  console::windows::Utf8Decoder decoder;
  std::wstring text;
  for (const std::string& piece : pieces) {
    std::vector<wchar_t> units(piece.size() + 4);
    text.append(units.data(), decoder.Decode(piece.data(), piece.size(), units.data()));
  }
  return text;
}

struct DecodeCase {
  std::vector<std::string> pieces;
  std::wstring text;
  const char* name;
};

TEST(WindowsUtf8Decoder, GivesTheUtf16OfEachCharacterWhereverThePiecesAreCut) {
  const DecodeCase cases[] = {
      {{"a = 12\r\n"}, L"a = 12\r\n", "ASCII, control codes kept"},
      {{"\xc3\xa9"}, L"\u00e9", "two bytes"},
      {{"\xc3", "\xa9"}, L"\u00e9", "two bytes cut apart"},
      {{"\xe2\x82", "\xac!"}, L"\u20ac!", "three bytes cut apart"},
      {{"\xf0\x9f", "\x98", "\x80"}, L"\xd83d\xde00", "four bytes, a surrogate pair"},
      {{"\xff"
        "a"},
       L"\xfffd"
       L"a",
       "a byte no character starts with"},
      {{"\xc3"
        "a"},
       L"\xfffd"
       L"a",
       "a character cut short by the next"},
      {{"\xe0\x80\x80"}, L"\xfffd\xfffd\xfffd", "an overlong form"},
      {{"\xed\xa0\x80"}, L"\xfffd\xfffd\xfffd", "a surrogate's encoding"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decoded(c.pieces), c.text);
  }
}

}  // namespace
