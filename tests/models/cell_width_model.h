// The cell widths a terminal in a UTF-8 locale gives characters, from the C
// library (glibc's wcwidth in C.UTF-8) and the characters Unicode 15.0 and
// 15.1 added, which Debian 12's library (Unicode 14) does not know: the model
// of our own width table.
#pragma once

#include <vector>

namespace model {

// wcwidth in C.UTF-8: 0, 1 or 2; a character it cannot say (-1) counts 1.
int LibraryCellsOf(char32_t c);

// The library's width, or the Unicode 15.1 width of a character added since
// Unicode 14.
int CellsOf(char32_t c);

struct WidthRange {
  char32_t first;
  char32_t last;
};
// The maximal runs of code points U+0080..U+10FFFF, surrogates aside, whose
// width is `width`.
std::vector<WidthRange> RangesOfWidth(int width);

}  // namespace model
