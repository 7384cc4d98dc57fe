// Private: how a terminal shows one character's bytes, so that the echo of a
// key cannot steer the terminal and the cursor is followed cell by cell.
#pragma once

#include <cstddef>

namespace console {

struct CharacterCells {
  // False for bytes that are not one whole UTF-8 character, for the C1
  // controls U+0080..U+009F, which a terminal would act on, not show, and for
  // the bidirectional formatting characters, which would reorder the line.
  // In a single-byte encoding: false for controls and for what it cannot print.
  bool showable;
  int cells;  // 0 (a combining mark), 1 or 2 (a wide character); 1 when not showable
};

CharacterCells CellsOfCharacter(const char* bytes, std::size_t count);

}  // namespace console
