#include "platform/windows_keys.h"

#include <string_view>

namespace console::windows {
namespace {

// Virtual-key codes of the keys translated here, as the console API numbers them.
namespace vk {
constexpr std::uint16_t kCancel = 0x03;  // Ctrl+Break
constexpr std::uint16_t kBack = 0x08, kTab = 0x09, kClear = 0x0C, kReturn = 0x0D;
constexpr std::uint16_t kShift = 0x10, kControl = 0x11, kMenu = 0x12, kPause = 0x13,
                        kCapital = 0x14;
constexpr std::uint16_t kEscape = 0x1B;
constexpr std::uint16_t kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25,
                        kUp = 0x26, kRight = 0x27, kDown = 0x28, kSnapshot = 0x2C, kInsert = 0x2D,
                        kDelete = 0x2E;
constexpr std::uint16_t kLeftWindows = 0x5B, kApps = 0x5D;
constexpr std::uint16_t kNumpad0 = 0x60, kNumpad9 = 0x69;
constexpr std::uint16_t kF1 = 0x70;
constexpr std::uint16_t kNumLock = 0x90, kScroll = 0x91;
constexpr std::uint16_t kLeftShift = 0xA0, kRightMenu = 0xA5;
constexpr std::uint16_t kBrowserBack = 0xA6, kLaunchApp2 = 0xB7;
constexpr std::uint16_t kProcessKey = 0xE5;
}  // namespace vk

// What an xterm sends for a key named by its final letter (ESC [ A) or by
// its number (ESC [ 15 ~); F1..F4 unmodified go as ESC O P..S.
struct SequenceKey {
  std::uint16_t virtualKey;
  char final;           // the letter, or '~'
  std::uint8_t number;  // before '~'; 1 before a letter that carries a modifier
  bool singleShift;     // ESC O, not ESC [, when no modifier is held
};

constexpr SequenceKey kSequenceKeys[] = {
    {vk::kUp, 'A', 1, false},       {vk::kDown, 'B', 1, false},     {vk::kRight, 'C', 1, false},
    {vk::kLeft, 'D', 1, false},     {vk::kClear, 'E', 1, false},    {vk::kHome, 'H', 1, false},
    {vk::kEnd, 'F', 1, false},      {vk::kInsert, '~', 2, false},   {vk::kDelete, '~', 3, false},
    {vk::kPrior, '~', 5, false},    {vk::kNext, '~', 6, false},     {vk::kF1, 'P', 1, true},
    {vk::kF1 + 1, 'Q', 1, true},    {vk::kF1 + 2, 'R', 1, true},    {vk::kF1 + 3, 'S', 1, true},
    {vk::kF1 + 4, '~', 15, false},  {vk::kF1 + 5, '~', 17, false},  {vk::kF1 + 6, '~', 18, false},
    {vk::kF1 + 7, '~', 19, false},  {vk::kF1 + 8, '~', 20, false},  {vk::kF1 + 9, '~', 21, false},
    {vk::kF1 + 10, '~', 23, false}, {vk::kF1 + 11, '~', 24, false},
};

// A key with no character and none of the keys above: xterm's form of a
// key the decoder knows no code for, so it is still one (extended) press.
constexpr std::string_view kUnknownKey = "\x1b[0~";

struct Modifiers {
  bool shift, alt, ctrl;
  // xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
  int Parameter() const { return 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0); }
};

// AltGr reads as right Alt with left Ctrl; the character it gives is typed
// plainly, not with Alt or Ctrl.
Modifiers ModifiersOf(std::uint32_t state) {
  const bool altGr = (state & kRightAlt) != 0 && (state & kLeftCtrl) != 0;
  return Modifiers{(state & kShift) != 0, !altGr && (state & (kLeftAlt | kRightAlt)) != 0,
                   !altGr && (state & (kLeftCtrl | kRightCtrl)) != 0};
}

// Keys that are no press of their own: modifiers, locks, the Windows and
// menu keys, IME and media keys, Pause and Print Screen, as on a PC keyboard
// none of them gives a key code.
bool GivesNoKey(std::uint16_t key) {
  switch (key) {
    case vk::kShift:
    case vk::kControl:
    case vk::kMenu:
    case vk::kPause:
    case vk::kCapital:
    case vk::kSnapshot:
    case vk::kApps:
    case vk::kNumLock:
    case vk::kScroll:
    case vk::kProcessKey:
      return true;
    default:
      break;
  }
  return (key >= 0x15 && key <= 0x1A) || (key >= 0x1C && key <= 0x1F) ||  // IME
         key == vk::kLeftWindows || key == vk::kLeftWindows + 1 ||
         (key >= vk::kLeftShift && key <= vk::kRightMenu) ||
         (key >= vk::kBrowserBack && key <= vk::kLaunchApp2);
}

// A digit of the keypad, with or without Num Lock: while Alt is held these
// spell a character's number, which arrives when Alt is let go.
bool IsKeypadDigit(const KeyEvent& event) {
  if (event.virtualKey >= vk::kNumpad0 && event.virtualKey <= vk::kNumpad9) return true;
  if ((event.controlState & kEnhancedKey) != 0) return false;  // the separate cursor block
  switch (event.virtualKey) {
    case vk::kInsert:
    case vk::kEnd:
    case vk::kDown:
    case vk::kNext:
    case vk::kLeft:
    case vk::kClear:
    case vk::kRight:
    case vk::kHome:
    case vk::kUp:
    case vk::kPrior:
      return true;
    default:
      return false;
  }
}

class Builder {
 public:
  void Add(std::string_view text) {
    for (const char c : text) Add(c);
  }
  void Add(char c) {
    if (out_.length < kMaxKeyBytes) out_.bytes[out_.length++] = c;
  }
  void AddNumber(int value) {  // 0..99
    if (value >= 10) Add(static_cast<char>('0' + value / 10));
    Add(static_cast<char>('0' + value % 10));
  }
  void AddUtf8(char32_t c) {
    if (c < 0x80) {
      Add(static_cast<char>(c));
    } else if (c < 0x800) {
      Add(static_cast<char>(0xC0 | (c >> 6)));
      Add(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      Add(static_cast<char>(0xE0 | (c >> 12)));
      Add(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      Add(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      Add(static_cast<char>(0xF0 | (c >> 18)));
      Add(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      Add(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      Add(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  KeyBytes Result() const { return out_; }

 private:
  KeyBytes out_{};
};

KeyBytes Bytes(std::string_view text, bool alt) {
  Builder builder;
  if (alt) builder.Add('\x1b');
  builder.Add(text);
  return builder.Result();
}

KeyBytes SequenceBytes(const SequenceKey& key, Modifiers modifiers) {
  Builder builder;
  const int parameter = modifiers.Parameter();
  if (parameter == 1 && key.singleShift) {
    builder.Add("\x1bO");
    builder.Add(key.final);
    return builder.Result();
  }
  builder.Add("\x1b[");
  if (key.final == '~' || parameter != 1) builder.AddNumber(key.number);
  if (parameter != 1) {
    builder.Add(';');
    builder.AddNumber(parameter);
  }
  builder.Add(key.final);
  return builder.Result();
}

const SequenceKey* FindSequenceKey(std::uint16_t virtualKey) {
  for (const SequenceKey& key : kSequenceKeys) {
    if (key.virtualKey == virtualKey) return &key;
  }
  return nullptr;
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

KeyBytes KeyTranslator::Translate(const KeyEvent& event) {
  const Modifiers modifiers = ModifiersOf(event.controlState);
  char32_t character = event.unicodeChar;
  if (!event.keyDown) {
    // Alt let go after an Alt+keypad number: the character it spelled.
    if (event.virtualKey != vk::kMenu || character == 0) return KeyBytes{};
  } else if (GivesNoKey(event.virtualKey) || (modifiers.alt && IsKeypadDigit(event))) {
    return KeyBytes{};
  } else {
    switch (event.virtualKey) {
      case vk::kEscape:  // its character is 0 in some consoles
        return Bytes("\x1b", modifiers.alt);
      case vk::kCancel:
        return Bytes("\x03", false);
      case vk::kBack:
        return Bytes("\x7f", modifiers.alt);
      case vk::kReturn:
        return Bytes("\r", modifiers.alt);
      case vk::kTab:
        if (modifiers.shift && !modifiers.alt && !modifiers.ctrl) return Bytes("\x1b[Z", false);
        return Bytes("\t", modifiers.alt);
      default:
        break;
    }
    // The keypad with Num Lock on sends VK_NUMPAD0.. with digits, not these.
    if (const SequenceKey* key = FindSequenceKey(event.virtualKey)) {
      return SequenceBytes(*key, modifiers);
    }
    if (character == 0) return Bytes(kUnknownKey, false);
  }
  if (IsHighSurrogate(static_cast<char16_t>(character))) {
    highSurrogate_ = static_cast<char16_t>(character);
    return KeyBytes{};
  }
  if (IsLowSurrogate(static_cast<char16_t>(character))) {
    if (highSurrogate_ == 0) return KeyBytes{};  // half a character: nothing typed
    character = 0x10000 + ((char32_t{highSurrogate_} - 0xD800) << 10) + (character - 0xDC00);
  }
  highSurrogate_ = 0;
  Builder builder;
  if (modifiers.alt && event.keyDown) builder.Add('\x1b');
  builder.AddUtf8(character);
  return builder.Result();
}

}  // namespace console::windows
