// matrows' routines on rows the random matrix seldom or never produces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <console/console.h>

#include "ext80_mpfr.h"
#include "matrows.h"
#include "scripted_terminal.h"

using model::operator""_ext80;

namespace {

using console::kReal48MinusOne;
using console::kReal48One;
using console::kReal48Zero;
using console::Real48;
using console::RoundToReal48;

// Rounds to the 48-bit format and drops the overflow flag, so values given here must lie within
// that format's range.
Real48 Stored(console::Ext80 value) {
  return RoundToReal48(value).value;
}

// Joins the writes made since the previous call into one text. Expectations therefore depend on
// the bytes and not on how the output was split, and a test can call this after each routine to
// see that routine's text alone.
std::string Written() {
  std::string text;
  for (const std::string& write : scripted::TakeWrites()) text += write;
  return text;
}

class MatrowsRoutines : public testing::Test {
 protected:
  void SetUp() override {
    scripted::SetKeys("");
    scripted::StartConsole();
  }
};

TEST_F(MatrowsRoutines, ClassifyRowsSetsEachRowToTheSignOfItsSum) {
  // A zero sum, a negative sum that prints as -0.000, a positive and a negative one.
  const matrows::Vector sums = {kReal48Zero, Stored(-0.0001_ext80), Stored(3.5_ext80), Stored(-7)};
  matrows::Matrix m{};
  // The starting cells 2 and -2 differ from every expected sign, so a cell left untouched shows
  // up. They also add up to 0 in each row, so the signs can come only from the sums passed in.
  for (auto& row : m) row = {Stored(2), Stored(-2)};
  matrows::ClassifyRows(m, sums);
  const Real48 expected[4] = {kReal48Zero, kReal48MinusOne, kReal48One, kReal48MinusOne};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m[i][0], expected[i]) << "row " << i + 1;
    EXPECT_EQ(m[i][1], expected[i]) << "row " << i + 1;
  }
  // The signs as stored: 1.0 is the exponent byte 129 alone, −1.0 that and the sign bit.
  using Bytes = std::array<std::uint8_t, 6>;
  EXPECT_EQ(m[0][0].bytes, (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(m[1][0].bytes, (Bytes{0x81, 0x00, 0x00, 0x00, 0x00, 0x80}));
  EXPECT_EQ(m[2][0].bytes, (Bytes{0x81, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(MatrowsRoutines, PrintedRowsOfTheResultAndTheVectorKeepTrailingBlanks) {
  matrows::m = {};
  // PrintMatrix takes no argument and prints the global matrix, so the signs are set there first.
  matrows::ClassifyRows(matrows::m, {kReal48Zero, Stored(-0.0001_ext80), Stored(1), Stored(1)});
  matrows::PrintMatrix();
  EXPECT_EQ(Written(),
            " 0.000   0.000  \r\n"
            "-1.000  -1.000  \r\n"
            " 1.000   1.000  \r\n"
            " 1.000   1.000  \r\n");
  // 9.9996 rounds up to 10.000 and fills the six columns. -4.8125 is exact in binary, a true tie
  // at three decimals, and goes away from zero to -4.813.
  matrows::PrintVector(
      {kReal48Zero, Stored(-0.0001_ext80), Stored(9.9996_ext80), Stored(-4.8125_ext80)});
  EXPECT_EQ(Written(), " 0.000  -0.000  10.000  -4.813  \r\n");
}

TEST_F(MatrowsRoutines, ReportMinimumPicksTheLowestIndexAmongEqualSmallest) {
  // Rows 2 and 4 tie at -2.5. The reported index counts from 1, and a later equal value must not
  // replace the earlier one.
  matrows::ReportMinimum({Stored(1), Stored(-2.5_ext80), Stored(0), Stored(-2.5_ext80)});
  EXPECT_EQ(Written(), "minimum v: -2.500\r\nindex min: 2\r\n");
  matrows::ReportMinimum({Stored(-1), Stored(-1), Stored(-1), Stored(-1)});
  EXPECT_EQ(Written(), "minimum v: -1.000\r\nindex min: 1\r\n");
  // The comparison works on stored values: -0.0001 is the smallest here although it prints as
  // -0.000.
  matrows::ReportMinimum({Stored(4), Stored(3), Stored(2), Stored(-0.0001_ext80)});
  EXPECT_EQ(Written(), "minimum v: -0.000\r\nindex min: 4\r\n");
}

TEST_F(MatrowsRoutines, RowSumIsTheStoredSumOfTheRow) {
  matrows::m = {};
  // RowSum counts rows from 1, so m[1] is row 2: 1.25 - 3.5 = -2.25.
  matrows::m[1] = {Stored(1.25_ext80), Stored(-3.5_ext80)};
  EXPECT_EQ(matrows::RowSum(2), Stored(-2.25_ext80));
  EXPECT_EQ(matrows::RowSum(1), kReal48Zero);
}

}  // namespace
