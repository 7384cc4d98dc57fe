// The functions' constant tables, word for word against MPFR and GMP: the
// bits of 2/π for the cosine's reduction, π/2, ln 2, the tables of
// sixty-fourths, the powers of two of sixty-fourths, the logarithm steps, and
// the series' coefficients.
#include "functions/function_tables.h"

#include <gtest/gtest.h>

#include "function_constants_model.h"

namespace {

namespace tables = console::functions::tables;
using model::Function;

TEST(FunctionTables, TwoOverPiHasMpfrsBits) {
  const auto expected = model::TwoOverPiWords();
  for (int j = 0; j < tables::kTwoOverPiWordCount; ++j) {
    // ASSERT ends the test at the first differing word, so one wrong word doesn't print the whole
    // tail; the other tables use EXPECT and report every wrong entry.
    ASSERT_EQ(tables::kTwoOverPi[j], expected[j]) << "word " << j;
  }
}

TEST(FunctionTables, SingleConstantsHaveMpfrsBits) {
  EXPECT_EQ(tables::kPiOverTwo, model::PiOverTwo());
  EXPECT_EQ(tables::kLn2, model::Ln2());
}

TEST(FunctionTables, SixtyFourthsHaveMpfrsBits) {
  for (int j = 0; j < tables::kArcTangentPoints; ++j) {
    EXPECT_EQ(tables::kArcTangentOfSixtyFourths[j], model::OfSixtyFourths(Function::kArcTangent, j))
        << "atan(" << j << "/64)";
  }
  // Sine and cosine share one index range, entry j of both belonging to the argument j/64, so one
  // loop covers the pair.
  for (int j = 0; j < tables::kSineCosinePoints; ++j) {
    EXPECT_EQ(tables::kSineOfSixtyFourths[j], model::OfSixtyFourths(Function::kSine, j))
        << "sin(" << j << "/64)";
    EXPECT_EQ(tables::kCosineOfSixtyFourths[j], model::OfSixtyFourths(Function::kCosine, j))
        << "cos(" << j << "/64)";
  }
}

TEST(FunctionTables, PowersOfTwoOfSixtyFourthsHaveMpfrsBits) {
  for (int j = 0; j < tables::kTwoToSixtyFourthsPoints; ++j) {
    EXPECT_EQ(tables::kTwoToSixtyFourths[j], model::TwoToSixtyFourths(j)) << "2^(" << j << "/64)";
  }
  // The finer table complements the one above: 2^(130/4096), for example, is 2^(2/64) times
  // 2^(2/4096), one factor from each.
  for (int j = 0; j < tables::kTwoToFourThousandNinetySixthsPoints; ++j) {
    EXPECT_EQ(tables::kTwoToFourThousandNinetySixths[j], model::TwoToFourThousandNinetySixths(j))
        << "2^(" << j << "/4096)";
  }
}

TEST(FunctionTables, LogarithmStepsHaveMpfrsBits) {
  // The step index is inclusive at both ends and need not start at 0, so the first step is
  // subtracted to reach entry 0. The multiplier comes from the tables' own header: this checks
  // each logarithm against its multiplier, not the choice of multipliers.
  for (int i = tables::kLogFirstStep1; i <= tables::kLogLastStep1; ++i) {
    EXPECT_EQ(tables::kMinusLogStep1[i - tables::kLogFirstStep1],
              model::MinusLogOf(tables::LogStep1Multiplier(i), tables::kLogStep1Bits))
        << "step 1, i = " << i;
  }
  for (int j = tables::kLogFirstStep2; j <= tables::kLogLastStep2; ++j) {
    EXPECT_EQ(tables::kMinusLogStep2[j - tables::kLogFirstStep2],
              model::MinusLogOf(tables::LogStep2Multiplier(j), tables::kLogStep2Bits))
        << "step 2, j = " << j;
  }
}

TEST(FunctionTables, SeriesCoefficientsAreGmpsFloors) {
  for (int k = 0; k < tables::kSeriesCoefficientCount; ++k) {
    // Entry 0 is compared too, though 1/0 has no value: it must equal what the model returns for k
    // = 0.
    EXPECT_EQ(tables::kReciprocals[k], model::FloorOfReciprocal(k)) << "1/" << k;
    EXPECT_EQ(tables::kInverseFactorials[k], model::FloorOfInverseFactorial(k)) << "1/" << k << "!";
  }
}

}  // namespace
