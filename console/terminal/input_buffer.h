// Private: the console's input buffer as start-up and the tests see it.
#pragma once

#include <string_view>

namespace console {

// Empties the buffer and the recall mark; the console's start-up does it.
void ResetInputBuffer();

// The input buffer's current line, CR LF included.
std::string_view BufferedInput();

}  // namespace console
