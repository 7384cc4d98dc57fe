// Private: the screen as the terminal wing draws on it, shared by the files
// that write there: bytes out, the cursor followed cell by cell, and the line
// written since its start, kept in the console's state.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.h"
#include "terminal/console_state.h"

namespace console {

// Shown instead of what would steer the terminal.
inline constexpr unsigned char kPlaceholder = '?';

inline void FlushOutput() {
  platform::FlushConsole();
}

inline void Emit(const char* bytes, std::size_t count) {
  platform::WriteConsoleBytes(bytes, count);
}

inline void Emit(char byte) {
  Emit(&byte, 1);
}

inline void EmitSequence(std::string_view bytes) {
  Emit(bytes.data(), bytes.size());
}

// The decimal digits of a count, row or column: never negative.
void EmitNumber(long long value);

// The cursor to the start of the next row, with CR LF.
void WrapToNextRow();
// A character past the last column moves to the next row at once; CR LF is
// written here so that no terminal's deferred wrap changes what is seen.
void AdvanceColumn();
// A line start: nothing written since it is kept.
void ForgetLine();
// A resized terminal: wrap at its new width from here on.
void FollowWindowSize();
// Adds a character just to be written at the cursor to the line's record.
void RecordCharacter(const char* bytes, std::size_t count, int cells, bool joinsPrevious);
// Shows a character taking `cells` cells; a wide one never straddles two
// rows, unless it goes on the cluster before it.
void PutShownCharacter(const char* bytes, std::size_t count, int cells, bool joinsPrevious = false);
// One byte of text: a control code acts or shows as a placeholder.
void PutCharacter(unsigned char c);
void PutText(std::string_view text);

// A character outside ASCII, or one on a cluster: `ask` lets the terminal be
// asked for the cells it gave it (the typed echo; a program's text is not
// held up). Returns 0 when it went on the cluster before it, else 1.
int EchoCharacter(const char* bytes, std::size_t count, bool afterCharacter, bool ask);
// A text's length as WriteText pads it: in characters, as they are shown.
std::size_t CharacterCount(std::string_view text);
// A program's text: ASCII as PutText takes it; above it each character as
// the echo shows it, and a byte of no showable character as a placeholder,
// so that neither a C1 control nor a stray byte steers the terminal or puts
// the cursor where the layer does not know it.
void PutCharacters(std::string_view text);

// The line since its start again, from the cursor, which is at the start of
// a row.
void PutLineAgain();
// The line since its start again, on the next row.
void DrawLineAgain();

}  // namespace console
