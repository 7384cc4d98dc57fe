// The read statements and the line editor, on a scripted terminal; values
// are checked against the compiler's correctly rounded decimal literals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <console/console.h>
#include <console/input.h>
#include <console/real48.h>

#include "ext80_mpfr.h"
#include "run/run_end.h"
#include "scripted_terminal.h"
#include "terminal/input_buffer.h"

using model::operator""_ext80;

namespace {

using console::Ext80;
using console::RoundToReal48;

// Lets a test compare the echo as a whole, however it was divided into writes.
std::string Joined(const std::vector<std::string>& writes) {
  std::string text;
  for (const std::string& w : writes) text += w;
  return text;
}

class Reading : public testing::Test {
 protected:
  // Called once for each case, so a test can start over with new keys inside a loop.
  void Start(std::string keys) {
    scripted::SetKeys(std::move(keys));
    scripted::StartConsole();
  }
};

// For malformed input the expected value is 0, since the read still returns a number while the
// error is pending.
struct ReadCase {
  const char* typed;  // the keys, Enter included
  Ext80 value;
  bool error106;
};

// The cases cover what ends a number and what spoils it. Blanks, tabs and empty lines before it
// are passed over, and a blank ends it, so "7 and" gives 7, while "12abc" and "1,5" are malformed.
// A lone point reads as 0, but a lone sign is an error. The exponent may be hexadecimal: in "1E$A"
// the $A is 10, which gives 1e10.
TEST_F(Reading, TypedLines) {
  const ReadCase cases[] = {
      {"  2\r", 2, false},
      {"7 and further words\r", 7, false},
      {"\r\r2\r", 2, false},  // empty lines do not end the read
      {"1.\r", 1, false},
      {".5\r", 0.5_ext80, false},
      {"-.5\r", -0.5_ext80, false},
      {".\r", 0, false},
      {"+\r", 0, true},
      {"2e-1\r", 0.2_ext80, false},
      {"1E$A\r", 1e10_ext80, false},
      {"1E\r", 0, true},
      {"1E5000\r", 0, true},
      {"1,5\r", 0, true},
      {"abc\r", 0, true},
      {"12abc\r", 0, true},
      {"1E-39\r", 1e-39_ext80, false},
      {"\t3\r", 3, false},
  };
  for (const ReadCase& c : cases) {
    // PrintToString shows control characters such as "\r" as escapes, so the trace stays readable.
    SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
    Start(c.typed);
    const Ext80 value = console::ReadNumber();
    console::SkipRestOfLine();
    EXPECT_EQ(console::PendingIoError(), c.error106 ? 106 : 0);
    // Both sides are rounded to Real48 first, so the comparison is made at the precision of that
    // format and not at that of Ext80.
    EXPECT_EQ(RoundToReal48(value).value, RoundToReal48(c.value).value);
    EXPECT_EQ(scripted::KeysLeft(), 0u) << "the read took exactly its lines";
    // Raising 0 clears the pending error; left standing, it would make the next read return 0
    // without taking its keys.
    console::RaiseIoError(0);
  }
}

// 1E39 lies beyond the range of Real48 but well within that of Ext80, so the read succeeds and the
// overflow appears when the value is rounded for storage.
TEST_F(Reading, NumberTooLargeForStorageIsReadWithoutError) {
  Start("1E39\r");
  EXPECT_TRUE(RoundToReal48(console::ReadNumber()).overflow);
  EXPECT_EQ(console::PendingIoError(), 0);
}

// Seventy nines are 1e70 less 1, so the quotient differs from 1 by far less than the tolerance.
// The buffer still holds the whole line after the skip: 70 digits and "\r\n" make 72.
TEST_F(Reading, SeventyDigitsAreOneToken) {
  Start(std::string(70, '9') + "\r");
  const Ext80 value = console::ReadNumber();
  EXPECT_EQ(console::PendingIoError(), 0);
  EXPECT_NEAR(static_cast<double>(value / 1e70_ext80), 1.0, 1e-15);
  console::SkipRestOfLine();
  EXPECT_EQ(console::BufferedInput().size(), 72u);
}

// Both keys of "5\r" are still unread at the end: neither the read nor the skip takes input while
// an error is pending.
TEST_F(Reading, PendingErrorMakesTheReadDoNothing) {
  Start("5\r");
  console::RaiseIoError(106);
  EXPECT_EQ(console::ReadNumber(), 0);
  console::SkipRestOfLine();
  EXPECT_EQ(scripted::KeysLeft(), 2u);
  console::RaiseIoError(0);
}

// The 4 has no line end after it, and the end of input completes the number without an error. The
// second read finds no digits at all, returns 0 and raises 106.
TEST_F(Reading, EndOfPlainInputBeforeANumberIsMalformed) {
  scripted::SetKeys("4");
  scripted::StartConsole(console::platform::ConsoleKind::kPlainStreams);
  EXPECT_EQ(console::ReadNumber(), 4);
  console::SkipRestOfLine();
  EXPECT_EQ(console::PendingIoError(), 0);
  EXPECT_EQ(console::ReadNumber(), 0);  // nothing more: no number for x
  EXPECT_EQ(console::PendingIoError(), 106);
  console::RaiseIoError(0);
}

// The buffer ends in "\r\n" although the pipe sent a bare line feed, so a line looks the same
// there as one ended with Enter.
TEST_F(Reading, PipeEndsALineAtLineFeed) {
  scripted::SetKeys("2\n");
  scripted::StartConsole(console::platform::ConsoleKind::kPlainStreams);
  EXPECT_EQ(console::ReadNumber(), 2);
  console::SkipRestOfLine();
  EXPECT_EQ(console::BufferedInput(), "2\r\n");
}

// The line editor: what each key echoes and what the line holds after Enter.
struct EditCase {
  const char* name;
  // The pause is what tells a lone Esc from the start of a key sequence: "123\x1b" followed by a
  // pause clears the line, while "\x1b[D" arriving together is an arrow key.
  std::vector<std::string> keys;  // chunks typed with a pause between them
  const char* echo;
  const char* line;
};

TEST(LineEditor, Keys) {
  // Rubbing out one cell is echoed as "\b \b": back, a blank over the character, back again. Key
  // strings are split after some hexadecimal escapes because a digit right behind would be read as
  // part of the escape. In the last case one Backspace removes both bytes of the é with a single
  // "\b \b"; the euro sign is echoed as its three bytes, but the line holds one byte for it.
  const EditCase cases[] = {
      {"Backspace as DEL",
       {"12\x7f"
        "3\r"},
       "12\b \b3\r\n",
       "13\r\n"},
      {"Backspace as ^H",
       {"12\x08"
        "3\r"},
       "12\b \b3\r\n",
       "13\r\n"},
      {"Ctrl+S rubs out too",
       {"12\x13"
        "3\r"},
       "12\b \b3\r\n",
       "13\r\n"},
      {"Backspace on an empty line",
       {"\x7f\x7f"
        "5\r"},
       "5\r\n",
       "5\r\n"},
      {"arrow key in the middle", {"1\x1b[D2\r"}, "12\r\n", "12\r\n"},
      {"Ctrl+Left and F5 whole", {"1\x1b[1;5D\x1b[15~2\r"}, "12\r\n", "12\r\n"},
      {"Esc clears the line", {"123\x1b", "4\r"}, "123\b \b\b \b\b \b4\r\n", "4\r\n"},
      {"Ctrl+A clears the line",
       {"12\x01"
        "4\r"},
       "12\b \b\b \b4\r\n",
       "4\r\n"},
      {"Ctrl+Z and other controls ignored",
       {"1\x1a\t\x02"
        "2\r"},
       "12\r\n",
       "12\r\n"},
      {"character outside ASCII",
       {"\xc3\xa9\x7f"
        "1\xe2\x82\xac\r"},
       "\xc3\xa9\x1b[6n\b \b1\xe2\x82\xac\r\n",
       "1\xe2\r\n"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    scripted::SetKeysWithPauses(c.keys);
    scripted::StartConsole();
    console::ReadLine();
    // Compares the bytes regardless of how they were split; the next test checks the division into
    // writes.
    EXPECT_EQ(Joined(scripted::TakeWrites()), c.echo);
    EXPECT_EQ(console::BufferedInput(), c.line);
  }
}

TEST(LineEditor, EachKeyIsEchoedWithOneWrite) {
  scripted::SetKeys("12\x7f\r");
  scripted::StartConsole();
  console::ReadLine();
  EXPECT_EQ(scripted::TakeWrites(), (std::vector<std::string>{"1", "2", "\b \b", "\r\n"}));
}

// Recall goes by position: the typed 9 stands in place of the old 1, so the next character
// recalled is the 2.
TEST(LineEditor, CtrlDAndCtrlFRecallThePreviousLine) {
  scripted::SetKeys("12345\r9\x04\x06\x04\r");
  scripted::StartConsole();
  console::ReadLine();
  scripted::TakeWrites();
  console::ReadLine();
  // Ctrl+D re-types "2", Ctrl+F the rest up to the old line end, then nothing.
  EXPECT_EQ(Joined(scripted::TakeWrites()), "92345\r\n");
  EXPECT_EQ(console::BufferedInput(), "92345\r\n");
}

// The first Ctrl+F brings back "12" and the second finds nothing beyond it, so typing goes on to
// "123456". The third line recalls all six characters, which shows that the longer line has
// replaced the first as the previous one.
TEST(LineEditor, RecallStopsAtTheEndOfAShorterPreviousLine) {
  scripted::SetKeys(
      "12\r\x06\x06"
      "3456\r\x06\r");
  scripted::StartConsole();
  console::ReadLine();
  console::ReadLine();
  EXPECT_EQ(console::BufferedInput(), "123456\r\n");
  console::ReadLine();
  EXPECT_EQ(console::BufferedInput(), "123456\r\n");
  // And a recall on the first line has nothing to recall.
  scripted::SetKeys(
      "\x06\x04"
      "7\r");
  // The restart must forget the earlier lines: a surviving "123456" would be recalled here and
  // give "1234567".
  scripted::StartConsole();
  console::ReadLine();
  EXPECT_EQ(console::BufferedInput(), "7\r\n");
}

// The line holds 126 characters plus "\r\n". The four extra keys are neither stored nor echoed,
// and Enter is still accepted on the full line.
TEST(LineEditor, TheHundredTwentySeventhCharacterIsIgnored) {
  scripted::SetKeys(std::string(130, '8') + "\r");
  scripted::StartConsole();
  console::ReadLine();
  EXPECT_EQ(console::BufferedInput(), std::string(126, '8') + "\r\n");
  const std::string echo = Joined(scripted::TakeWrites());
  EXPECT_EQ(std::count(echo.begin(), echo.end(), '8'), 126);
}

TEST(LineEditor, FloodIsTakenKeyByKeyAndKeepsTheFirst126) {
  scripted::SetKeys(std::string(1000000, '7') + "\r");
  scripted::StartConsole();
  console::ReadLine();
  EXPECT_EQ(console::BufferedInput(), std::string(126, '7') + "\r\n");
  // At most 126 echoes and one line end: the ignored keys must not cause writes of their own.
  EXPECT_LE(scripted::TakeWrites().size(), 127u);
}

// The echo of "12" comes first; the keys behind Ctrl+C, Enter included, are discarded without
// being echoed.
TEST(LineEditor, CtrlCEndsTheRunWithCaretCAfterTheEchoAndDiscardsTheKeysAfterIt) {
  EXPECT_EXIT(
      {
        scripted::SetKeys(
            "12\x03"
            "34\r");
        scripted::StartConsole();
        scripted::TranscribeToStandardError();
        console::ReadLine();
      },
      testing::ExitedWithCode(255), testing::Eq("12<discarded \"34\r\">^C\r\n"));
}

}  // namespace
