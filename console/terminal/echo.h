// Private: the console's character output, for the line editor's echo.
#pragma once

#include <cstddef>
#include <string_view>

#include "run/run_end.h"

namespace console::output {

// Echoes one typed character, the bytes as the terminal sent them, and
// returns the cells it takes. What would steer the terminal shows as one
// placeholder cell; so does a combining mark that is not `afterCharacter`.
int EchoCharacter(const char* bytes, std::size_t count, bool afterCharacter);
// Rubs out the last `characters` characters written, wherever they stand on
// the screen, and leaves the cursor where the first of them began.
void RubOut(std::size_t characters);
// The line written since its last start again, on a fresh row: the screen
// may have been changed under the program while it was stopped.
void RedrawLine();
// The window's size has changed: the line is drawn once more where it
// starts, over whatever the terminal cut or re-wrapped of its rows, so that
// rubbing out acts on what is shown.
void FollowResize();
// The input could not be read: the console closes, one line on standard
// error says why, and the run ends with kExitCodeReadError.
[[noreturn]] void EndByReadError();
void PutText(std::string_view text);
// Shows everything written so far with one write.
void Flush();
// Ends the run with "^C" if Ctrl+Break has been requested.
void ExamineBreak();

}  // namespace console::output
