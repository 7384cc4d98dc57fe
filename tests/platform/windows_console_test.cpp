// The Windows side of the seam on a real console (under wine, the console of
// a pseudo-terminal): the console API path of the screen on a buffer of its
// own, read back cell by cell, and the seam itself, fed key events through
// the console's input buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/windows_platform.h"
#include "platform/windows_platform_console.h"
#include "terminal/keys.h"

namespace {

namespace platform = console::platform;
using console::windows::ApiScreenWriter;
using console::windows::AttributeUnderCursor;

constexpr WORD kScreenAttribute = 0x1E;  // yellow on blue
constexpr WORD kOtherAttribute = 0x4F;   // white on red

// A screen buffer of its own, 80 by 25, filled with 'x' in kOtherAttribute.
class WindowsConsoleApi : public testing::Test {
 protected:
  void SetUp() override {
    // The buffer is never made the active one, so these tests do not disturb what the console
    // shows.
    buffer_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(buffer_, INVALID_HANDLE_VALUE) << "no console: " << GetLastError();
    DWORD done = 0;
    // Filling the cells with a letter and a foreign colour makes blanks and attributes that were
    // really written stand out from cells left alone.
    FillConsoleOutputCharacterW(buffer_, L'x', 80 * 25, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(buffer_, kOtherAttribute, 80 * 25, COORD{0, 0}, &done);
    SetConsoleTextAttribute(buffer_, kScreenAttribute);
    // Virtual terminal processing stays off, so the console itself does not interpret escape
    // sequences; the writer has to carry them out through API calls.
    SetConsoleMode(buffer_, ENABLE_PROCESSED_OUTPUT);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(buffer_, &info);
    // The window need not start at the buffer's origin, so its position is kept for the helpers,
    // which all count from its corner.
    window_ = info.srWindow;
  }
  void TearDown() override { CloseHandle(buffer_); }

  // A failed assertion leaves only this helper; the calling test goes on to its own checks.
  void Write(const std::string& bytes) {
    ASSERT_TRUE(writer_.Write(buffer_, kScreenAttribute, bytes.data(), bytes.size()));
  }
  // The row's text in the window, and each cell's attribute.
  std::wstring Row(int row, int columns = 80) {
    std::wstring text(static_cast<std::size_t>(columns), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(buffer_, text.data(), static_cast<DWORD>(columns), Cell(0, row),
                                &read);
    // A short read gives a shorter string, which then fails the comparison instead of passing as
    // blanks.
    text.resize(read);
    return text;
  }
  WORD AttributeAt(int column, int row) {
    WORD attribute = 0;
    DWORD read = 0;
    ReadConsoleOutputAttribute(buffer_, &attribute, 1, Cell(column, row), &read);
    return attribute;
  }
  // Turns a window position into a buffer position: with the window's top at 5, row 3 is buffer
  // row 8.
  COORD Cell(int column, int row) const {
    return COORD{static_cast<SHORT>(window_.Left + column), static_cast<SHORT>(window_.Top + row)};
  }
  // Gives row before column, the reverse of COORD's X and Y, and counts both from the window's
  // corner.
  std::pair<int, int> Cursor() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(buffer_, &info);
    return {info.dwCursorPosition.Y - window_.Top, info.dwCursorPosition.X - window_.Left};
  }

  HANDLE buffer_ = INVALID_HANDLE_VALUE;
  SMALL_RECT window_{};
  // One writer serves a whole test, so a sequence cut off in one Write can be finished by the
  // next; each test gets a new one with its fixture.
  ApiScreenWriter writer_;
};

// Bit 7 is the top bit of the background half: 0x9E becomes 0x1E and 0xF0 becomes 0x70, while
// values without it stay as they are.
TEST_F(WindowsConsoleApi, AttributeIsTheCellsUnderTheCursorWithBit7Cleared) {
  struct Case {
    WORD cell;
    WORD expected;
  } cases[] = {{0x9E, 0x1E}, {0x1E, 0x1E}, {0x07, 0x07}, {0xF0, 0x70}};
  for (const Case c : cases) {
    SCOPED_TRACE(c.cell);
    DWORD done = 0;
    WriteConsoleOutputAttribute(buffer_, &c.cell, 1, Cell(5, 3), &done);
    // The cursor has to stand on the very cell just coloured, as the attribute is taken from there
    // and not from the buffer's current one.
    SetConsoleCursorPosition(buffer_, Cell(5, 3));
    EXPECT_EQ(AttributeUnderCursor(buffer_), c.expected);
  }
}

TEST_F(WindowsConsoleApi, ClearingBlanksTheWindowInTheAttributeAndHomesTheCursor) {
  // Starting away from the corner makes the final cursor check show that it was moved home.
  SetConsoleCursorPosition(buffer_, Cell(10, 7));
  Write("\x1b[H\x1b[2J");
  for (int row = 0; row < 25; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Row(row), std::wstring(80, L' '));
    EXPECT_EQ(AttributeAt(0, row), kScreenAttribute);
    EXPECT_EQ(AttributeAt(79, row), kScreenAttribute);
  }
  EXPECT_EQ(Cursor(), std::make_pair(0, 0));
}

TEST_F(WindowsConsoleApi, TextGoesInTheAttributeWithItsLineEndsAndBackspaces) {
  Write("\x1b[H\x1b[2J");
  // The two backspaces step from column 3 to column 1 without erasing, so X replaces only the b
  // and c stays. The closing bell neither prints nor moves the cursor, which ends at the start of
  // row 2.
  Write("h =  0.474\r\nabc\b\bX\r\n\x07");
  EXPECT_EQ(Row(0, 10), L"h =  0.474");
  EXPECT_EQ(Row(1, 3), L"aXc");
  EXPECT_EQ(AttributeAt(0, 0), kScreenAttribute);
  EXPECT_EQ(AttributeAt(9, 0), kScreenAttribute);
  EXPECT_EQ(Cursor(), std::make_pair(2, 0));
}

TEST_F(WindowsConsoleApi, RubbingOutOnARowAboveMovesUpToTheColumnAndBlanksTheRest) {
  Write("\x1b[H\x1b[2J");
  Write("x = 123456\r\n789");
  // From row 1 the cursor goes up one row, then to column 7 counted from one, which is index 6,
  // and the rest is blanked. Six characters remain, and 74 blanks fill the row.
  Write("\x1b[1A\x1b[7G\x1b[K");
  EXPECT_EQ(Row(0), L"x = 12" + std::wstring(74, L' '));
  EXPECT_EQ(AttributeAt(79, 0), kScreenAttribute);
  EXPECT_EQ(Cursor(), std::make_pair(0, 6));
}

// The cuts fall after the escape, after the bracket and between the two UTF-8 bytes of one letter.
// Row 1 has lost its x filling only if the clearing sequence was put together again.
TEST_F(WindowsConsoleApi, SequencesAndCharactersCutBetweenWritesAreWhole) {
  Write("\x1b");
  Write("[H\x1b[");
  Write("2J\xc3");
  Write("\xa9!");
  EXPECT_EQ(Row(0, 3), L"\u00e9! ");
  EXPECT_EQ(Row(1, 3), L"   ");
}

// The seam on the console the test runs in: its settings taken over and put
// back, and keys written into its input buffer read back as bytes.
class WindowsConsoleSeam : public testing::Test {
 protected:
  void SetUp() override {
    // CONIN$ and CONOUT$ name the console itself, so the tests reach it even when the standard
    // streams are redirected.
    input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(input_, INVALID_HANDLE_VALUE);
    ASSERT_NE(output_, INVALID_HANDLE_VALUE);
    // Events left over from before would otherwise be read as this test's keys.
    FlushConsoleInputBuffer(input_);
  }
  void TearDown() override {
    // Closing here restores the console even after a failed assertion. One test has closed it
    // already by then, so a second call must do no harm.
    platform::CloseConsole();
    CloseHandle(input_);
    CloseHandle(output_);
  }

  // Puts one key record into the input buffer. A repeat above 1 stands for a held key in a single
  // record, and down set to false makes it a release.
  void Press(WORD virtualKey, wchar_t character, DWORD state = 0, WORD repeat = 1,
             bool down = true) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = repeat;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(input_, &record, 1, &written));
  }
  std::string ReadAvailable() {
    std::string bytes;
    // Reads until the first negative result, normally the timeout once no byte has come for 100
    // ms, so call it only after the keys are written.
    for (int byte; (byte = platform::ReadConsoleByte(100)) >= 0;) {
      bytes += static_cast<char>(byte);
    }
    return bytes;
  }

  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
};

TEST_F(WindowsConsoleSeam, TakesTheConsoleOverAndPutsItsSettingsBackAtTheEnd) {
  DWORD inputBefore = 0, outputBefore = 0;
  // The modes, code pages and attribute must be noted before OpenConsole changes them, as they are
  // what the end of the test compares with.
  GetConsoleMode(input_, &inputBefore);
  GetConsoleMode(output_, &outputBefore);
  const UINT codePageBefore = GetConsoleCP(), outputCodePageBefore = GetConsoleOutputCP();
  CONSOLE_SCREEN_BUFFER_INFO before{};
  GetConsoleScreenBufferInfo(output_, &before);
  // The cell under the cursor blinks in the user's colours.
  const WORD cell = 0xAE;
  DWORD done = 0;
  WriteConsoleOutputAttribute(output_, &cell, 1, before.dwCursorPosition, &done);

  platform::OpenConsole();
  EXPECT_EQ(platform::Kind(), platform::ConsoleKind::kTerminal);
  // The window's edges are inclusive, hence the + 1: columns 0 to 79 make 80.
  EXPECT_EQ(platform::Window().columns, before.srWindow.Right - before.srWindow.Left + 1);
  EXPECT_EQ(platform::Window().rows, before.srWindow.Bottom - before.srWindow.Top + 1);
  DWORD inputMode = 0;
  GetConsoleMode(input_, &inputMode);
  // Without these modes keys arrive one at a time and unechoed, and Ctrl+C comes as a key. The
  // other mode bits are left unchecked.
  EXPECT_EQ(inputMode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT), 0u);
  EXPECT_EQ(GetConsoleCP(), static_cast<UINT>(CP_UTF8));
  EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  CONSOLE_SCREEN_BUFFER_INFO during{};
  GetConsoleScreenBufferInfo(output_, &during);
  EXPECT_EQ(during.wAttributes, 0x2E);  // the cell's, blink bit cleared

  platform::CloseConsole();
  DWORD inputAfter = 0, outputAfter = 0;
  GetConsoleMode(input_, &inputAfter);
  GetConsoleMode(output_, &outputAfter);
  EXPECT_EQ(inputAfter, inputBefore);
  EXPECT_EQ(outputAfter, outputBefore);
  EXPECT_EQ(GetConsoleCP(), codePageBefore);
  EXPECT_EQ(GetConsoleOutputCP(), outputCodePageBefore);
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(output_, &after);
  // The attribute returns to the one in force before, not to the colour of the cell written above.
  EXPECT_EQ(after.wAttributes, before.wAttributes);
}

TEST_F(WindowsConsoleSeam, KeyEventsArriveAsTheBytesOfTheirKeys) {
  platform::OpenConsole();
  Press(VK_SHIFT, 0, SHIFT_PRESSED);
  Press('A', L'A', SHIFT_PRESSED);
  Press('A', L'A', SHIFT_PRESSED, 1, false);
  Press(VK_UP, 0, ENHANCED_KEY);
  Press('Z', L'z', 0, 3);  // held: three presses
  Press(VK_ESCAPE, 0);
  Press(VK_F1 + 11, 0);
  // Shift alone and the release of A give nothing. Up becomes its escape sequence, the repeat
  // count gives three z, Escape is a single byte, and VK_F1 + 11 is F12, which ends in 24~.
  EXPECT_EQ(ReadAvailable(), "A\x1b[Azzz\x1b\x1b[24~");
}

TEST_F(WindowsConsoleSeam, ChangeOfSizeIsReadAsAResizeBeforeTheKeysAfterIt) {
  platform::OpenConsole();
  INPUT_RECORD record{};
  record.EventType = WINDOW_BUFFER_SIZE_EVENT;
  record.Event.WindowBufferSizeEvent.dwSize = COORD{40, 25};
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(input_, &record, 1, &written));
  // Written after the size record, so the key must wait until the resize has been reported.
  Press('7', L'7');
  EXPECT_EQ(platform::ReadConsoleByte(100), platform::kResized);
  EXPECT_TRUE(platform::WindowChanged());
  EXPECT_EQ(ReadAvailable(), "7");
}

TEST_F(WindowsConsoleSeam, TimedReadTimesOutAndTypeAheadCanBeDiscarded) {
  platform::OpenConsole();
  // With nothing typed the read has to end by its timeout; the same result after the discard shows
  // that both keys are gone.
  EXPECT_EQ(platform::ReadConsoleByte(50), platform::kTimedOut);
  Press('Q', L'q');
  Press('W', L'w');
  platform::DiscardTypeAhead();
  EXPECT_EQ(platform::ReadConsoleByte(50), platform::kTimedOut);
}

// The records are read in batches: more keys than one holds arrive whole and
// in order; what the batch read holds is type-ahead too, and the break is
// seen before its next key.
TEST_F(WindowsConsoleSeam, KeysBeyondOneBatchOfRecordsArriveInOrder) {
  platform::OpenConsole();
  std::string typed;
  for (int i = 0; i < 300; ++i) {
    // As 7 and 26 share no factor, the letters run through all 26 before repeating: a, h, o, v, c
    // and so on. Neighbours always differ, so a lost or swapped key changes the string.
    const char letter = static_cast<char>('a' + i * 7 % 26);
    Press(static_cast<WORD>(letter - 'a' + 'A'), static_cast<wchar_t>(letter));
    typed += letter;
  }
  EXPECT_EQ(ReadAvailable(), typed);
}

TEST_F(WindowsConsoleSeam, DiscardedTypeAheadIncludesTheRecordsAlreadyRead) {
  platform::OpenConsole();
  // Taking 32 from a small letter gives its capital, whose code is also the virtual key code.
  for (const char letter : {'q', 'w', 'e'}) Press(static_cast<WORD>(letter - 32), letter);
  // Reading one key may fetch the records of all three, so the discard must drop fetched keys as
  // well as those still in the console's buffer.
  EXPECT_EQ(platform::ReadConsoleByte(50), 'q');
  platform::DiscardTypeAhead();
  EXPECT_EQ(platform::ReadConsoleByte(50), platform::kTimedOut);
}

TEST_F(WindowsConsoleSeam, BreakIsSeenBeforeTheNextKeyOfABatch) {
  platform::OpenConsole();
  for (const char letter : {'q', 'w'}) Press(static_cast<WORD>(letter - 32), letter);
  EXPECT_EQ(platform::ReadConsoleByte(50), 'q');
  // Calls the control handler directly in place of a real key press. The w typed earlier is still
  // unread, yet the break must come first.
  platform::HandleConsoleControl(CTRL_BREAK_EVENT);
  EXPECT_EQ(platform::ReadConsoleByte(50), platform::kInterrupted);
  // The request outlasts the read that reported it, so it is cleared here to keep it from the next
  // test.
  platform::ClearBreak();
}

TEST_F(WindowsConsoleSeam, CtrlBreakWakesAWaitingRead) {
  platform::OpenConsole();
  std::thread breaker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    platform::HandleConsoleControl(CTRL_BREAK_EVENT);
  });
  const auto start = std::chrono::steady_clock::now();
  // A negative timeout waits without limit, so only the break from the other thread can end this
  // read; if it did not, the test would hang.
  const int result = platform::ReadConsoleByte(-1);
  breaker.join();
  EXPECT_EQ(result, platform::kInterrupted);
  // The break comes after 200 ms; the lower bound of 150 leaves room for timer slack while still
  // showing that the read waited.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_TRUE(platform::BreakRequested());
  platform::ClearBreak();
}

}  // namespace
