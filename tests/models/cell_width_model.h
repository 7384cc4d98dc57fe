// The cell widths a terminal in a UTF-8 locale gives characters, from the C
// library (glibc's wcwidth in C.UTF-8): the model of our own width table.
#pragma once

#include <vector>

namespace model {

// wcwidth in C.UTF-8: 0, 1 or 2; a character it cannot say (-1) counts 1.
int LibraryCellsOf(char32_t c);

struct WidthRange {
  char32_t first;
  char32_t last;
};
// The maximal runs of code points U+0080..U+10FFFF, surrogates aside, whose
// width is `width`.
std::vector<WidthRange> RangesOfWidth(int width);

}  // namespace model
