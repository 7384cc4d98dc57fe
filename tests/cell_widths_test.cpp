// Our own table of cell widths against the C library's in C.UTF-8, on every
// code point, so the echo counts cells as a UTF-8 terminal here does.
#include "terminal/cell_widths.h"

#include <gtest/gtest.h>

#include "cell_width_model.h"

namespace {

TEST(CellWidths, EveryCodePointTakesTheCellsTheLibraryGivesIt) {
  int mismatches = 0;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (console::CellsOfCodePoint(c) != model::LibraryCellsOf(c) && ++mismatches <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": table "
                    << console::CellsOfCodePoint(c) << ", library " << model::LibraryCellsOf(c);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(CellWidths, KnownCharactersTakeTheirCells) {
  struct Case {
    char32_t c;
    int cells;
  };
  const Case cases[] = {
      {U'é', 1}, {0x0301, 0}, {U'中', 2}, {0x1F600, 2}, {0xFF21, 2}, {U'Ж', 1}, {0x10FFFF, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console::CellsOfCodePoint(c.c), c.cells) << static_cast<unsigned>(c.c);
  }
}

}  // namespace
