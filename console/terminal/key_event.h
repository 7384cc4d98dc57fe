// Private: what a read of the keys gave, named apart from the decoder so
// that the console's state (console_state.h) can carry it without it.
#pragma once

#include <cstdint>

namespace console {

// What a read gave: a key press, or the news that came instead of one.
enum class KeyEvent : std::uint8_t {
  kNone,        // a key press
  kEndOfInput,  // the input ended (run out, or the terminal hung up): no key will ever come
  kContinued,   // the program was stopped and has continued
  kResized,     // the window's size has changed
  kReadFailed,  // the input could not be read
};

}  // namespace console
