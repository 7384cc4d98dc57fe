// Private: how many cells a terminal gives a character, by our own table, so
// every platform counts the echo alike whatever its C library knows.
#pragma once

namespace console {

// A run of code points first..last, both included.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// 0 for a combining mark or another character drawn over its neighbour, 2 for
// a wide (East Asian) character, 1 for every other code point U+0080 and up.
int CellsOfCodePoint(char32_t c);

namespace cell_tables {
// Sorted, disjoint, generated (cell_widths_tables.cpp).
extern const CodePointRange kZeroWidth[];
extern const int kZeroWidthCount;
extern const CodePointRange kDoubleWidth[];
extern const int kDoubleWidthCount;
}  // namespace cell_tables

}  // namespace console
