// Key events of the Windows console, turned into bytes and read back by the
// key decoder on a scripted terminal: every press must give the character
// code or the PC keyboard's second code that the same key gives on a PC.
#include "platform/windows_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "scripted_terminal.h"
#include "terminal/keys.h"

namespace {

using console::windows::kEnhancedKey;
using console::windows::KeyBytes;
using console::windows::KeyEvent;
using console::windows::KeyTranslator;
using console::windows::kLeftAlt;
using console::windows::kLeftCtrl;
using console::windows::kRightAlt;
using console::windows::kShift;

// Virtual-key codes, as the Windows SDK numbers them.
constexpr std::uint16_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10,
                        kVkControl = 0x11, kVkMenu = 0x12, kVkCapital = 0x14, kVkEscape = 0x1B,
                        kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
                        kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
                        kVkInsert = 0x2D, kVkDelete = 0x2E, kVkNumpad2 = 0x62, kVkF1 = 0x70,
                        kVkF13 = 0x7C, kVkLeftShift = 0xA0, kVkLeftWindows = 0x5B;

// Builds a key going down; left out, character and state are 0, which stands for a key that types
// nothing and has no modifier held. Events for a key let go are written out as KeyEvent{false,
// ...} instead.
KeyEvent Down(std::uint16_t virtualKey, char16_t character = 0, std::uint32_t state = 0) {
  return KeyEvent{true, 1, virtualKey, character, state};
}

// One row of the table: a single event and the key that must be read back from its bytes. The sign
// of code chooses which of the two numbers is compared.
struct PressCase {
  KeyEvent event;
  // Beyond ASCII this is only the first UTF-8 byte: the euro sign, U+20AC, is E2 82 AC, so its row
  // expects 0xE2.
  int code;        // character code, or -1 for an extended key
  // Not looked at when code is 0 or more. In an extended row a 0 is a real expectation, as for F13
  // and Alt+e acute.
  int secondCode;  // of an extended key
  const char* name;
};

// The second codes are the PC keyboard's, as its BIOS reports them.
const PressCase kPresses[] = {
    {Down('A', u'a'), 'a', 0, "letter"},
    {Down('A', u'A', kShift), 'A', 0, "capital letter"},
    {Down('1', u'1'), '1', 0, "digit"},
    {Down(kVkReturn, u'\r'), 13, 0, "Enter"},
    {Down(kVkBack, u'\b'), 8, 0, "Backspace"},
    {Down(kVkTab, u'\t'), 9, 0, "Tab"},
    {Down(kVkEscape, 0), 27, 0, "Esc without its character, as wine sends it"},
    {Down(kVkEscape, u'\x1b'), 27, 0, "Esc"},
    {Down('C', u'\x03', kLeftCtrl), 3, 0, "Ctrl+C, processed input off"},
    {Down('A', u'\x01', kLeftCtrl), 1, 0, "Ctrl+A"},
    {Down('S', u'\x13', kLeftCtrl), 19, 0, "Ctrl+S"},
    {Down('D', u'\x04', kLeftCtrl), 4, 0, "Ctrl+D"},
    {Down('F', u'\x06', kLeftCtrl), 6, 0, "Ctrl+F"},
    {Down('Z', u'\x1a', kLeftCtrl), 26, 0, "Ctrl+Z"},
    {Down(kVkUp, 0, kEnhancedKey), -1, 72, "Up"},
    {Down(kVkDown, 0, kEnhancedKey), -1, 80, "Down"},
    {Down(kVkRight, 0, kEnhancedKey), -1, 77, "Right"},
    {Down(kVkLeft, 0, kEnhancedKey), -1, 75, "Left"},
    {Down(kVkHome, 0, kEnhancedKey), -1, 71, "Home"},
    {Down(kVkEnd, 0, kEnhancedKey), -1, 79, "End"},
    {Down(kVkPrior, 0, kEnhancedKey), -1, 73, "PgUp"},
    {Down(kVkNext, 0, kEnhancedKey), -1, 81, "PgDn"},
    {Down(kVkInsert, 0, kEnhancedKey), -1, 82, "Insert"},
    {Down(kVkDelete, 0, kEnhancedKey), -1, 83, "Delete"},
    {Down(kVkUp), -1, 72, "Up on the keypad, Num Lock off"},
    {Down(kVkF1), -1, 59, "F1"},
    {Down(kVkF1 + 3), -1, 62, "F4"},
    {Down(kVkF1 + 4), -1, 63, "F5"},
    {Down(kVkF1 + 9), -1, 68, "F10"},
    {Down(kVkF1 + 10), -1, 133, "F11"},
    {Down(kVkF1 + 11), -1, 134, "F12"},
    {Down(kVkF1, 0, kShift), -1, 84, "Shift+F1"},
    {Down(kVkF1, 0, kLeftCtrl), -1, 94, "Ctrl+F1"},
    {Down(kVkF1, 0, kLeftAlt), -1, 104, "Alt+F1"},
    {Down(kVkF1 + 4, 0, kLeftCtrl), -1, 98, "Ctrl+F5"},
    {Down(kVkF1 + 11, 0, kLeftAlt), -1, 140, "Alt+F12"},
    {Down(kVkRight, 0, kEnhancedKey | kLeftCtrl), -1, 116, "Ctrl+Right"},
    {Down(kVkLeft, 0, kEnhancedKey | kLeftCtrl), -1, 115, "Ctrl+Left"},
    {Down(kVkHome, 0, kEnhancedKey | kLeftCtrl), -1, 119, "Ctrl+Home"},
    {Down(kVkUp, 0, kEnhancedKey | kLeftAlt), -1, 152, "Alt+Up"},
    {Down(kVkDelete, 0, kEnhancedKey | kLeftCtrl), -1, 147, "Ctrl+Delete"},
    {Down(kVkTab, u'\t', kShift), -1, 15, "Shift+Tab"},
    {Down(kVkTab, u'\t', kLeftAlt), -1, 165, "Alt+Tab"},
    {Down('X', u'x', kLeftAlt), -1, 45, "Alt+x"},
    {Down('A', u'a', kRightAlt), -1, 30, "Alt+a with the right Alt"},
    {Down('1', u'1', kLeftAlt), -1, 120, "Alt+1"},
    {Down(kVkReturn, u'\r', kLeftAlt), -1, 28, "Alt+Enter"},
    {Down(kVkBack, u'\b', kLeftAlt), -1, 14, "Alt+Backspace"},
    {Down(kVkEscape, 0, kLeftAlt), -1, 1, "Alt+Esc"},
    {Down(kVkF13), -1, 0, "F13, a key the PC has no code for"},
    {Down('Q', u'@', kRightAlt | kLeftCtrl), '@', 0, "AltGr+Q giving @"},
    {Down(0xDE, u'\u00e9'), 0xC3, 0, "e acute, in UTF-8"},
    {Down('E', u'\u20ac', kRightAlt | kLeftCtrl), 0xE2, 0, "euro sign by AltGr"},
    {Down(0xDE, u'\u00e9', kLeftAlt), -1, 0, "Alt+e acute"},
    {KeyEvent{false, 1, kVkMenu, u'\u00e9', 0}, 0xC3, 0, "Alt let go after Alt+0233"},
};

// Each test gets a fresh fixture and so a fresh translator, but the break request lives outside
// the fixture and would carry over from one test to the next.
class WindowsKeys : public testing::Test {
 protected:
  // Reading Ctrl+C leaves a break requested, so it is cleared on both sides of a test.
  void SetUp() override { console::platform::ClearBreak(); }
  void TearDown() override { console::platform::ClearBreak(); }

  // Reads the one key that the bytes of these events make.
  console::Key Read(const std::vector<KeyEvent>& events) {
    std::string bytes;
    for (const KeyEvent& event : events) {
      const KeyBytes translated = translator_.Translate(event);
      // The length is passed because the bytes may include a zero, at which a plain C string would
      // stop. An event that gives nothing has length 0 and adds nothing.
      bytes.append(translated.bytes, translated.length);
    }
    scripted::SetKeys(bytes);
    scripted::StartConsole();
    // Takes one key only; bytes beyond it stay in the script, where KeysLeft can count them.
    return console::ReadKey();
  }

  // Keeps state between events: the first half of a surrogate pair waits here for the second. Read
  // and direct calls to Translate in one test share it.
  KeyTranslator translator_;
};

// All rows pass through one translator in turn, so a row that left something pending in it could
// spoil the next.
TEST_F(WindowsKeys, EveryPressGivesThePcCodeAndLeavesNothingBehind) {
  for (const PressCase& c : kPresses) {
    SCOPED_TRACE(c.name);
    const console::Key key = Read({c.event});
    if (c.code < 0) {
      EXPECT_TRUE(key.extended);
      EXPECT_EQ(key.secondCode, c.secondCode);
    } else {
      EXPECT_FALSE(key.extended);
      EXPECT_EQ(key.code, c.code);
    }
    // For e acute, C3 A9, the code checked above covers only C3; this shows that A9 was taken with
    // it and won't turn up as a key of its own.
    EXPECT_EQ(scripted::KeysLeft(), 0u);
  }
}

// The neighbours in kPresses differ by little: Alt let go gives bytes only when it carries a
// character, and an arrow with Alt gives a code when kEnhancedKey marks it as not from the keypad.
TEST_F(WindowsKeys, KeysThatAreNoPressGiveNoBytes) {
  for (const KeyEvent& event : {
           Down(kVkShift, 0, kShift), Down(kVkLeftShift, 0, kShift), Down(kVkControl, 0, kLeftCtrl),
           Down(kVkMenu, 0, kLeftAlt), Down(kVkCapital), Down(kVkLeftWindows),
           KeyEvent{false, 1, 'A', u'a', 0},                                  // a letter let go
           KeyEvent{false, 1, kVkMenu, 0, 0}, Down(kVkNumpad2, 0, kLeftAlt),  // a digit of Alt+0233
           Down(kVkDown, 0, kLeftAlt),  // the same digit with Num Lock off
       }) {
    // The number is printed in decimal, 18 for kVkMenu, which stands in the list twice: pressed
    // and let go.
    SCOPED_TRACE(testing::Message() << "virtual key " << event.virtualKey);
    EXPECT_EQ(translator_.Translate(event).length, 0);
  }
}

// The halves combine as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, whose UTF-8 form is F0 9F 98 80.
// Virtual key 0 means that the character alone decides.
TEST_F(WindowsKeys, CharacterBeyondTheBasicPlaneArrivesInTwoEventsAndIsOneKey) {
  // U+1F600 as UTF-16: D83D DE00.
  const console::Key key = Read({Down(0, u'\xd83d'), Down(0, u'\xde00')});
  EXPECT_FALSE(key.extended);
  // Compares the whole sequence, since a code would show only its first byte.
  EXPECT_EQ(std::string(key.bytes, key.length), "\xf0\x9f\x98\x80");
  EXPECT_EQ(scripted::KeysLeft(), 0u);
}

// The order matters: the low half must come while no high half is pending, and the high half must
// be the last event before the letter.
TEST_F(WindowsKeys, HalfACharacterIsNothingTyped) {
  EXPECT_EQ(translator_.Translate(Down(0, u'\xde00')).length, 0);  // a low half alone
  // No bytes yet, but the translator now holds this half when Read sends it the letter.
  EXPECT_EQ(translator_.Translate(Down(0, u'\xd83d')).length, 0);
  // A high half followed by no low one is dropped; the key after it counts.
  const console::Key key = Read({Down('A', u'a')});
  EXPECT_EQ(key.code, 'a');
}

// ReadKey still returns the key as code 3; the request is set besides, and the run does not end
// here.
TEST_F(WindowsKeys, CtrlCRequestsTheBreakAsOnATerminal) {
  const console::Key key = Read({Down('C', u'\x03', kLeftCtrl)});
  EXPECT_EQ(key.code, console::kKeyCtrlC);
  EXPECT_TRUE(console::platform::BreakRequested());
}

// Doesn't use Read, which would join the bytes of both events into one string with no pause
// between them.
TEST_F(WindowsKeys, EscapeThenALetterTypedApartAreTwoKeys) {
  std::vector<std::string> chunks;
  for (const KeyEvent& event : {Down(kVkEscape), Down('X', u'x')}) {
    const KeyBytes translated = translator_.Translate(event);
    // One chunk for each event, so that the pause falls exactly between Esc and the letter.
    chunks.emplace_back(translated.bytes, translated.length);
  }
  scripted::SetKeysWithPauses(chunks);
  scripted::StartConsole();
  // Esc must be returned alone, leaving x for the second read from the same started console.
  EXPECT_EQ(console::ReadKey().code, console::kKeyEscape);
  EXPECT_EQ(console::ReadKey().code, 'x');
}

}  // namespace
