// Key presses from the bytes real terminals send, on a scripted terminal.
#include "terminal/keys.h"

#include <gtest/gtest.h>

#include <string>

#include "scripted_terminal.h"

namespace {

// Feeds scripted terminal bytes to console::ReadKey and checks which key comes out and how many
// bytes it took. A table pairs each byte sequence with its expected result, either a character
// code or an extended key told apart by its second code. The fixture starts a new console for each
// sequence; tests that need several keys from one stream script it themselves and call ReadKey
// repeatedly. The later tests cover where one key ends and the next begins: pauses, cut sequences
// and control bytes after Esc.
struct KeyCase {
  const char* bytes;
  int code;        // character code, or -1 for an extended key
  int secondCode;  // of an extended key
  const char* name;
};

// Some literals are split after \x1b because a hex escape takes in every hex digit that follows:
// "\x1ba" would be one oversized escape, not Esc and 'a'. Q is no hex digit, so "\x1bQ" needs no
// split.
const KeyCase kKeys[] = {
    {"a", 'a', 0, "letter"},
    {"\r", 13, 0, "Enter"},
    {"\x7f", 8, 0, "Backspace as DEL"},
    {"\x08", 8, 0, "Backspace as ^H"},
    {"\x03", 3, 0, "Ctrl+C"},
    {"\x13", 19, 0, "Ctrl+S"},
    {"\x11", 17, 0, "Ctrl+Q"},
    {"\x1b", 27, 0, "lone Esc"},
    {"\x1b[A", -1, 72, "Up"},
    {"\x1b[B", -1, 80, "Down"},
    {"\x1b[C", -1, 77, "Right"},
    {"\x1b[D", -1, 75, "Left"},
    {"\x1bOA", -1, 72, "Up, application mode"},
    {"\x1bOD", -1, 75, "Left, application mode"},
    {"\x1b[H", -1, 71, "Home"},
    {"\x1bOH", -1, 71, "Home, application mode"},
    {"\x1b[1~", -1, 71, "Home as 1~"},
    {"\x1b[7~", -1, 71, "Home as 7~"},
    {"\x1b[F", -1, 79, "End"},
    {"\x1bOF", -1, 79, "End, application mode"},
    {"\x1b[4~", -1, 79, "End as 4~"},
    {"\x1b[8~", -1, 79, "End as 8~"},
    {"\x1b[2~", -1, 82, "Insert"},
    {"\x1b[3~", -1, 83, "Delete"},
    {"\x1b[5~", -1, 73, "PgUp"},
    {"\x1b[6~", -1, 81, "PgDn"},
    {"\x1bOP", -1, 59, "F1"},
    {"\x1bOS", -1, 62, "F4"},
    {"\x1b[[A", -1, 59, "F1, Linux console"},
    {"\x1b[[E", -1, 63, "F5, Linux console"},
    {"\x1b[15~", -1, 63, "F5"},
    {"\x1b[17~", -1, 64, "F6"},
    {"\x1b[21~", -1, 68, "F10"},
    {"\x1b[23~", -1, 133, "F11"},
    {"\x1b[24~", -1, 134, "F12"},
    {"\x1b[1;5D", -1, 115, "Ctrl+Left"},
    {"\x1b[1;5C", -1, 116, "Ctrl+Right"},
    {"\x1b[1;3A", -1, 152, "Alt+Up"},
    {"\x1b[1;2B", -1, 80, "Shift+Down"},
    {"\x1b[15;5~", -1, 98, "Ctrl+F5"},
    {"\x1b[1;2P", -1, 84, "Shift+F1"},
    {"\x1bO5P", -1, 94, "Ctrl+F1, old SS3 form"},
    {"\x1b[Z", -1, 15, "Shift+Tab"},
    {"\x1b[200;1;2;3;4;5;6;7;8;9x", -1, 0, "unknown sequence, many parameters"},
    {"\x1b"
     "a",
     -1, 30, "Alt+a"},
    {"\x1bQ", -1, 16, "Alt+Shift+q"},
    {"\x1b"
     "1",
     -1, 120, "Alt+1"},
    {"\x1b\x7f", -1, 14, "Alt+Backspace as DEL"},
    {"\x1b\x08", -1, 14, "Alt+Backspace as ^H"},
    {"\x1b\r", -1, 28, "Alt+Enter"},
    {"\x1b\t", -1, 165, "Alt+Tab"},
    {"\x1b\x01", -1, 0, "Alt+Ctrl+A"},
    {"\x1b\x1b", -1, 1, "Alt+Esc"},
    {"\x1b\x1b[A", -1, 72, "Alt+Up sent as Esc, Up"},
    {"\x1b\xc3\xa9", -1, 0, "Alt+e acute"},
    {"\xc3\xa9", 0xC3, 0, "e acute in UTF-8"},
    {"\xe2\x82\xac", 0xE2, 0, "euro sign in UTF-8"},
    {"\xf0\x9f\x98\x80", 0xF0, 0, "emoji in UTF-8"},
};

class KeyReading : public testing::Test {
 protected:
  // Reads only the first key, so whatever the decoder did not take still shows in KeysLeft.
  console::Key Read(std::string bytes) {
    scripted::SetKeys(std::move(bytes));
    scripted::StartConsole();
    return console::ReadKey();
  }
};

TEST_F(KeyReading, EveryKeyIsReadWholeAndLeavesNothingBehind) {
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(c.name);
    const console::Key key = Read(c.bytes);
    // A negative code marks an extended row, so secondCode is compared only there and code only
    // for characters.
    if (c.code < 0) {
      EXPECT_TRUE(key.extended);
      EXPECT_EQ(key.secondCode, c.secondCode);
    } else {
      EXPECT_FALSE(key.extended);
      EXPECT_EQ(key.code, c.code);
    }
    // Without this, a decoder that stopped early would pass; its tail would turn up as extra keys.
    EXPECT_EQ(scripted::KeysLeft(), 0u);
  }
}

TEST_F(KeyReading, CharacterOutsideAsciiKeepsItsBytesForTheEcho) {
  const console::Key key = Read("\xe2\x82\xac");
  // The code holds just the lead byte, 0xE2, so the other two bytes can only come from here.
  EXPECT_EQ(std::string(key.bytes, key.length), "\xe2\x82\xac");
}

TEST_F(KeyReading, KeysInARowStopAtTheirOwnEnd) {
  scripted::SetKeys("\x1b[1;5Dx\x1b[3~\x7f");
  scripted::StartConsole();
  EXPECT_EQ(console::ReadKey().secondCode, 115);
  EXPECT_EQ(console::ReadKey().code, 'x');
  EXPECT_EQ(console::ReadKey().secondCode, 83);
  EXPECT_EQ(console::ReadKey().code, 8);
  // The fifth read finds the script used up and reports that as an event.
  EXPECT_EQ(console::ReadKey().event, console::KeyEvent::kEndOfInput);
}

TEST_F(KeyReading, ControlByteCutsASequenceShortAndIsTheNextKey) {
  const console::Key cut = Read("\x1b[1;\x03");
  EXPECT_FALSE(cut.extended);
  // The unfinished sequence yields no key of its own; the byte that cut it does.
  EXPECT_EQ(cut.code, 3);
  // Here the second Esc cuts the first sequence and starts Up.
  EXPECT_EQ(Read("\x1b[\x1b[A").secondCode, 72);
}

TEST_F(KeyReading, EscapeAfterAPauseThenAControlKeyAreTwoKeys) {
  // The pause decides it: the same two bytes sent together are Alt+Enter in the table.
  scripted::SetKeysWithPauses({"\x1b", "\r"});
  scripted::StartConsole();
  EXPECT_EQ(console::ReadKey().code, 27);
  EXPECT_EQ(console::ReadKey().code, 13);
}

TEST_F(KeyReading, CtrlCRightAfterEscapeStaysCtrlBreak) {
  // No pause here, yet 3 is kept apart from Esc, unlike \x01, which joins it as an extended key.
  scripted::SetKeys("\x1b\x03");
  scripted::StartConsole();
  EXPECT_EQ(console::ReadKey().code, 27);
  EXPECT_EQ(console::ReadKey().code, 3);
}

TEST_F(KeyReading, IntroducerAloneIsAltOfThatCharacter) {
  // Esc O also opens sequences such as F1, so only the lack of a further byte makes it Alt+O.
  const console::Key key = Read("\x1bO");
  EXPECT_TRUE(key.extended);
  EXPECT_EQ(key.secondCode, 24);  // Alt+O
}

TEST_F(KeyReading, EndlessSequenceIsReadToItsEndInBoundedMemory) {
  // No integer type holds a parameter of a million digits; the key must still be extended and the
  // closing ~ consumed.
  const console::Key key = Read("\x1b[" + std::string(1000000, '1') + "~");
  EXPECT_TRUE(key.extended);
  EXPECT_EQ(scripted::KeysLeft(), 0u);
}

}  // namespace
