// Private: the console's input buffer as the tests see it; the buffer itself
// is part of the console's state (terminal/console_state.h).
#pragma once

#include <string_view>

namespace console {

// The input buffer's current line, CR LF included.
std::string_view BufferedInput();

}  // namespace console
