// The bytes the console writes for each statement, on a scripted terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <console/console.h>

#include "ext80_mpfr.h"
#include "run/run_end.h"
#include "scripted_terminal.h"
#include "standard_output_alone.h"

using model::operator""_ext80;

namespace {

using console::platform::ConsoleKind;
using Writes = std::vector<std::string>;

// The expectations below rely on this fresh start leaving no writes behind and the cursor in the
// first column of a screen 80 columns wide.
class ConsoleOutput : public testing::Test {
 protected:
  void SetUp() override {
    scripted::SetKeys("");
    scripted::StartConsole();
  }
};

// Text, numbers and line ends gather until CheckIo, which marks the end of a statement and sends
// them out as a single write, the clear sequence in front.
TEST_F(ConsoleOutput, EachStatementIsOneWriteAtItsEnd) {
  console::ClearScreen();
  console::WriteText("a = ");
  console::WriteInteger(12);
  console::EndLine();
  EXPECT_EQ(scripted::TakeWrites(), Writes{}) << "nothing may show before the statement ends";
  console::CheckIo();
  EXPECT_EQ(scripted::TakeWrites(), Writes{"\x1b[H\x1b[2J"
                                           "a = 12\r\n"});
  console::WriteText("x = ");
  console::CheckIo();
  EXPECT_EQ(scripted::TakeWrites(), Writes{"x = "});  // a prompt shows without a line end
}

// The value 1 in width 6 with three decimals gives " 1.000", and the two blanks after it must
// reach the terminal although a line end follows later.
TEST_F(ConsoleOutput, RowOfTheMatrixKeepsItsTrailingBlanks) {
  console::ClearScreen();
  console::CheckIo();
  // Drops the write of the clear, so that the last expectation holds the row alone.
  scripted::TakeWrites();
  for (int j = 0; j < 2; ++j) {
    console::WriteFixed(1, 6, 3);
    console::WriteText("  ");
    console::CheckIo();
  }
  console::EndLine();
  console::CheckIo();
  EXPECT_EQ(scripted::TakeWrites(), (Writes{" 1.000  ", " 1.000  ", "\r\n"}));
}

TEST_F(ConsoleOutput, WidthsPadOnTheLeftAndNeverCut) {
  const struct {
    void (*write)();
    const char* text;
  } cases[] = {
      {[] { console::WriteFixed(0.4736842105_ext80, 6, 3); }, " 0.474"},
      {[] { console::WriteFixed(12, 6, 3); }, "12.000"},
      {[] { console::WriteFixed(-12, 6, 3); }, "-12.000"},
      {[] { console::WriteFixed(0, 6, 3); }, " 0.000"},
      {[] { console::WriteFixed(-0.0001_ext80, 6, 3); }, "-0.000"},
      {[] { console::WriteFixed(1, 0, 3); }, "1.000"},
      {[] { console::WriteInteger(3); }, "3"},
      {[] { console::WriteInteger(-3); }, "-3"},
      {[] { console::WriteInteger(-2147483647 - 1); }, "-2147483648"},
      {[] { console::WriteInteger(42, 5); }, "   42"},
      {[] { console::WriteInteger(-42, 2); }, "-42"},
      {[] { console::WriteText("  "); }, "  "},
      {[] { console::WriteText("ab", 5); }, "   ab"},
      {[] { console::WriteText("abc", 2); }, "abc"},
  };
  // The screen is not cleared between cases, so their texts run on along one row. Together they
  // take 68 of its 80 columns; cases adding 12 or more cells would fill the row and bring a "\r\n"
  // into an expected text.
  for (const auto& c : cases) {
    c.write();
    console::CheckIo();
    EXPECT_EQ(scripted::TakeWrites(), Writes{c.text});
  }
}

// After 79 characters the cursor stands in the last column. The y fills it and brings "\r\n" at
// once, so z lands in the first column of the next row.
TEST_F(ConsoleOutput, WritingTheLastColumnMovesToTheNextRowAtOnce) {
  console::ClearScreen();
  console::WriteText(std::string(79, 'x'));
  console::CheckIo();
  EXPECT_EQ(scripted::TakeWrites(), Writes{"\x1b[H\x1b[2J" + std::string(79, 'x')});
  console::WriteText("yz");
  console::CheckIo();
  // The layer ends the row itself right after the last column.
  EXPECT_EQ(scripted::TakeWrites(), Writes{"y\r\nz"});
  // One cell, the z, lies to the left of the cursor, so the first backspace is written and the
  // other two are dropped.
  console::WriteText("\b\b\b");  // back to the first column, and no further
  console::CheckIo();
  EXPECT_EQ(scripted::TakeWrites(), Writes{"\b"});
}

// Two line ends come out: one from the wrap after the 80th dash, one from EndLine, which then ends
// an empty row.
TEST_F(ConsoleOutput, ExactlyFullRowThenLineEndLeavesABlankRow) {
  console::ClearScreen();
  console::WriteText(std::string(80, '-'));
  console::EndLine();
  console::CheckIo();
  EXPECT_EQ(scripted::TakeWrites(), Writes{"\x1b[H\x1b[2J" + std::string(80, '-') + "\r\n\r\n"});
}

// The bell goes out unchanged, but the escape byte becomes '?', which turns the colour sequence
// after it into ordinary text.
TEST_F(ConsoleOutput, BellPassesAndOtherControlCodesTakeACellWithoutSteeringTheTerminal) {
  console::WriteText("\a\x1b[31m");
  console::CheckIo();
  EXPECT_EQ(scripted::TakeWrites(), Writes{"\a?[31m"});
}

// ClearScreen adds no bytes on this kind of terminal. With ten columns the wrap comes right after
// the 9, before "ab".
TEST(ConsoleOutputDumb, NoControlSequencesButTheSameWrapping) {
  scripted::SetKeys("");
  scripted::StartConsole(ConsoleKind::kDumbTerminal, {10, 5});
  console::ClearScreen();
  console::WriteText("0123456789ab");
  console::CheckIo();
  EXPECT_EQ(scripted::TakeWrites(), Writes{"0123456789\r\nab"});
}

// The size given here is the same ten columns, yet no wrap is inserted, and backspace and escape
// pass unchanged. ClearScreen writes nothing, while EndLine still gives "\r\n".
TEST(ConsoleOutputPlain, StreamsTakeTheTextAsItIs) {
  scripted::SetKeys("");
  scripted::StartConsole(ConsoleKind::kPlainStreams, {10, 5});
  console::ClearScreen();
  console::WriteText("0123456789ab\b\x1b");
  console::EndLine();
  console::CheckIo();
  EXPECT_EQ(scripted::TakeWrites(), Writes{"0123456789ab\b\x1b\r\n"});
}

TEST(ErrorLine, CodeInThreeDigitsAndPlaceInUpperCaseHexadecimal) {
  EXPECT_EQ(console::FormatErrorLine(106, {0x0000, 0x001C}).View(),
            "Runtime error 106 at 0000:001C.\r\n");
  EXPECT_EQ(console::FormatErrorLine(5, {0xABCD, 0xEF01}).View(),
            "Runtime error 005 at ABCD:EF01.\r\n");
}

// A pending input error ends the run at CheckIo, with its code: standard
// output holds the error line alone, whatever the statement wrote on the
// console, and the place is the one given or else the line of the call.
struct FailingStatement {
  // The place the error line must show; it has to agree with what the checkIo of the same row
  // passes or implies.
  console::Place place;
  const char* written;  // on the console before the check
  void (*checkIo)();
};

// Meant to run as the statement of a death test, since the check ends the process. The text is
// written before the error is raised, so it is still waiting when the check finds the error, and
// must stay out of the error line. EXPECT_EXIT matches standard error, so the standard output has
// to be made visible to it before anything is written.
void RunFailingStatement(const FailingStatement& failing) {
  scripted::SetKeys("");
  scripted::StartConsole();
  harness::ShowStandardOutputAlone();
  console::WriteText(failing.written);
  console::RaiseIoError(106);
  failing.checkIo();
}

TEST(FailRun, WritesTheLineOnStandardOutputAndExitsWithTheCode) {
  // In the last two rows __LINE__ and the CheckIo call must stay on one source line. Breaking such
  // a row in two would make the expected place differ from the line the call reports.
  const FailingStatement statements[] = {
      {{0x0000, 0x0042},
       "",
       [] {
         console::CheckIo(console::Place{0x0000, 0x0042});
       }},
      {{0x1234, 0xABCD},
       "x = ",
       [] {
         console::CheckIo(console::Place{0x1234, 0xABCD});
       }},
      {console::PlaceOfLine(__LINE__), "", [] { console::CheckIo(); }},
      {console::PlaceOfLine(__LINE__), "x = ", [] { console::CheckIo(); }},
  };
  for (const FailingStatement& failing : statements) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "Runtime error 106 at %04X:%04X.\r\n",
                  failing.place.segment, failing.place.offset);
    SCOPED_TRACE(expected);
    // Eq compares the whole output, where a bare string would be taken as a regular expression and
    // could match a part of it.
    EXPECT_EXIT(RunFailingStatement(failing), testing::ExitedWithCode(106),
                testing::Eq(std::string(expected)));
  }
}

// A code no exit code could carry is no failure that passes as success.
TEST(FailRun, ACodeOutsideOneTo255EndsWithTheInvalidOperation) {
  // An exit status on POSIX systems keeps the low eight bits, so 256 would arrive as 0 and 300 as
  // 44. Codes outside 1 to 255 therefore end with 207, in the printed line as well as in the exit
  // code.
  const struct {
    std::uint16_t code;
    int exitCode;
  } cases[] = {{1, 1}, {150, 150}, {255, 255}, {0, 207}, {256, 207}, {300, 207}, {65535, 207}};
  for (const auto& c : cases) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "Runtime error %03d at 0000:0042.\r\n", c.exitCode);
    SCOPED_TRACE(expected);
    EXPECT_EXIT(
        {
          scripted::StartConsole();
          harness::ShowStandardOutputAlone();
          console::FailRun(c.code, console::Place{0x0000, 0x0042});
        },
        testing::ExitedWithCode(c.exitCode), testing::Eq(std::string(expected)));
  }
}

// Ctrl+Break requested while a statement writes: the run ends at that write,
// after its text, with ^C and exit code 255.
TEST(ConsoleBreak, RequestedBeforeAWriteEndsTheRunAfterItsText) {
  // No CheckIo is called here: the pending break alone has to bring out "abc" and end the run. The
  // line end comes after ^C, so it is not one that EndLine wrote before the end.
  EXPECT_EXIT(
      {
        scripted::SetKeys("");
        scripted::StartConsole();
        scripted::TranscribeToStandardError();
        console::platform::RequestBreak();
        console::WriteText("abc");
        console::EndLine();
      },
      testing::ExitedWithCode(255), testing::Eq("abc^C\r\n"));
}

class KeyWait : public testing::Test {
 protected:
  // The keys are scripted before the console starts, as in the other tests that need keys.
  void StartWithKeys(std::string keys) {
    scripted::SetKeys(std::move(keys));
    scripted::StartConsole();
  }
};

// The first wait takes the three bytes of the up arrow, returns 0 and keeps 72 for the next call.
// The count of one key left, before and after the second wait, shows that the 72 came without
// touching the x.
TEST_F(KeyWait, ExtendedKeyReturnsZeroThenItsSecondCodeWithoutReadingAgain) {
  StartWithKeys("\x1b[Ax");
  EXPECT_EQ(console::WaitKey(), 0);
  EXPECT_EQ(scripted::KeysLeft(), 1u);
  EXPECT_EQ(console::WaitKey(), 72);
  EXPECT_EQ(scripted::KeysLeft(), 1u);
  EXPECT_EQ(console::WaitKey(), 'x');
}

// Terminals commonly send 0x7F for Backspace; the wait turns it into 8.
TEST_F(KeyWait, BackspaceAsDelete) {
  StartWithKeys("\x7f");
  EXPECT_EQ(console::WaitKey(), 8);
}

// With no keys left the wait returns 0x1A, the code of Ctrl+Z, instead of blocking.
TEST_F(KeyWait, EndOfPlainInputSatisfiesTheWait) {
  StartWithKeys("");
  EXPECT_EQ(console::WaitKey(), 0x1A);
}

// WaitKey itself sends out the gathered text, without a CheckIo before it, so a prompt is on the
// screen while the program waits.
TEST_F(KeyWait, PendingTextIsShownBeforeTheWait) {
  StartWithKeys("k");
  console::WriteText("prompt");
  console::WaitKey();
  EXPECT_EQ(scripted::TakeWrites(), Writes{"prompt"});
}

// The transcript fixes the order of the ending: the prompt first, then the discarding of the keys
// still unread, then ^C and the line end.
TEST(KeyWaitBreak, CtrlCEndsTheRunWithCaretCAndExitCode255AndDiscardsTheKeysAfterIt) {
  EXPECT_EXIT(
      {
        scripted::SetKeys("\x03typed after");
        scripted::StartConsole();
        scripted::TranscribeToStandardError();
        console::WriteText("prompt");
        console::WaitKey();
      },
      testing::ExitedWithCode(255), testing::Eq("prompt<discarded \"typed after\">^C\r\n"));
}

}  // namespace
