// Our own table of cell widths against the C library's in C.UTF-8 with
// Unicode 15.1's additions, on every code point, so the echo counts cells as
// a UTF-8 terminal of today does.
#include "terminal/cell_widths.h"

#include <gtest/gtest.h>

#include "cell_width_model.h"

namespace {

TEST(CellWidths, EveryCodePointTakesTheCellsTheModelGivesIt) {
  int mismatches = 0;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (console::CellsOfCodePoint(c) != model::CellsOf(c) && ++mismatches <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": table "
                    << console::CellsOfCodePoint(c) << ", model " << model::CellsOf(c);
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
      {U'é', 1},    {0x0301, 0},   {U'中', 2},   {0x1F600, 2}, {0xFF21, 2},
      {U'Ж', 1},    {0x10FFFF, 1}, {0x00AD, 1},  {0xFE0F, 0},  {0x200D, 0},
      {0x1F3FD, 2}, {0x1F1E6, 1},  {0x1FAE8, 2},  // shaking face, Unicode 15.0
      {0x31350, 2},                               // CJK Extension H, Unicode 15.0
      {0x2EBF0, 2},                               // CJK Extension I, Unicode 15.1
      {0x11F42, 0},                               // Kawi conjoiner, Unicode 15.0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console::CellsOfCodePoint(c.c), c.cells) << static_cast<unsigned>(c.c);
  }
}

}  // namespace
