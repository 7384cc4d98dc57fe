// Private: a key event of the Windows console as the bytes an xterm sends for
// the same key, so that one decoder (keys.cpp) turns both platforms' keys
// into the same codes and second codes. Pure: it needs no Windows header, so
// it is tested on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console::windows {

// A KEY_EVENT_RECORD's fields that decide the key.
struct KeyEvent {
  bool keyDown;
  std::uint16_t repeatCount;   // 1 for one press; more while a key is held
  std::uint16_t virtualKey;    // VK_*
  char16_t unicodeChar;        // 0 when the key gives no character
  std::uint32_t controlState;  // *_PRESSED, ENHANCED_KEY
};

// The control-key flags of a key event, as the console API numbers them.
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;

// The longest translation of one press: ESC [ 2 4 ; 8 ~, or a character's
// four UTF-8 bytes behind an Esc for Alt.
inline constexpr std::size_t kMaxKeyBytes = 8;

struct KeyBytes {
  char bytes[kMaxKeyBytes];
  std::uint8_t length;  // 0: the event is no key press (key up, a modifier alone)
};

// Turns key events into bytes, one press at a time (the repeat count is the
// caller's). It keeps the first half of a character outside the Basic
// Multilingual Plane, which arrives as two events.
class KeyTranslator {
 public:
  KeyBytes Translate(const KeyEvent& event);
  void Reset() { highSurrogate_ = 0; }

 private:
  char16_t highSurrogate_ = 0;
};

}  // namespace console::windows
