/*
 * Looks a code point up in two sorted range tables, zero width before double width, and counts one
 * cell for whatever neither holds.
 */
#include "terminal/cell_widths.h"

namespace console {
namespace {

bool InRanges(char32_t c, const CodePointRange* ranges, int count) {
  int low = 0, high = count - 1;  // binary search over sorted, disjoint runs
  while (low <= high) {
    const int middle = (low + high) / 2;
    if (c < ranges[middle].first) {
      high = middle - 1;
    } else if (c > ranges[middle].last) {
      low = middle + 1;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace

int CellsOfCodePoint(char32_t c) {
  // ASCII skips both searches; control codes get 1 here too, so CellsOfCharacter rejects them
  // before it calls.
  if (c < 0x80) return 1;
  if (InRanges(c, cell_tables::kZeroWidth, cell_tables::kZeroWidthCount)) return 0;
  if (InRanges(c, cell_tables::kDoubleWidth, cell_tables::kDoubleWidthCount)) return 2;
  return 1;
}

}  // namespace console
