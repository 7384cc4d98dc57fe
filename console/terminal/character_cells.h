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
  int cells;           // 0 (a combining mark), 1 or 2 (a wide character); 1 when not showable
  char32_t codePoint;  // the byte itself in a single-byte encoding
};

CharacterCells CellsOfCharacter(const char* bytes, std::size_t count);

// Whether a character goes on the grapheme cluster whose last character is
// `last` (`loneRegionalIndicator`: that cluster is one regional indicator),
// as one unit on screen and in rub-out: marks, joiners, variation selectors
// and skin tones do, a pictograph after a zero-width joiner does, and so does
// the second regional indicator of a flag. UTF-8 only.
bool JoinsCluster(char32_t last, bool loneRegionalIndicator, char32_t next);
bool IsRegionalIndicator(char32_t c);

// The cells the terminal was seen to give a cluster of up to
// kLearnedClusterBytes bytes; a few dozen are kept (in the console's state,
// console_state.h), the oldest forgotten. -1 when not seen.
int LearnedCells(const char* bytes, std::size_t count);
void LearnCells(const char* bytes, std::size_t count, int cells);

}  // namespace console
