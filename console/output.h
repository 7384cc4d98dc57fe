// Private: the console's character output, for the line editor's echo.
#pragma once

#include <cstddef>
#include <string_view>

namespace console::output {

// One character cell: the bytes of one character as the terminal sent them.
void PutCell(const char* bytes, std::size_t count);
void PutText(std::string_view text);
// Shows everything written so far with one write.
void Flush();
// Ends the run with "^C" if Ctrl+Break has been requested.
void ExamineBreak();

}  // namespace console::output
