// matrows: a 4 x 2 matrix of random reals, its row sums, the sign of each
// row's sum, and the smallest sum with its index.
#include "matrows.h"

#include <console/command_line.h>
#include <console/console.h>
#include <console/random.h>

using namespace console;

namespace matrows {

// Rows and columns are numbered from 1, as the program prints them.
Matrix m;
Vector v;
std::int16_t k;

namespace {
// Takes i in 1..4 and j in 1..2 without checking them; (1, 1) is matrix[0][0]. The reference lets
// callers assign through it.
Real48& Element(Matrix& matrix, int i, int j) {
  return matrix[i - 1][j - 1];
}
Real48& Element(Vector& vector, int i) {
  return vector[i - 1];
}
}  // namespace

void FillMatrix() {
  for (int i = 1; i <= 4; ++i) {
    // The fraction is scaled, then shifted: 0.25 becomes -2.5 and 0.5 becomes 0.
    for (int j = 1; j <= 2; ++j) Element(m, i, j) = StoreReal48(RandomFraction() * 10 - 5);
  }
}

void PrintMatrix() {
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 2; ++j) {
      WriteFixed(LoadReal48(Element(m, i, j)), 6, 3);
      WriteText("  ");
      CheckIo();
    }
    EndLine();
    CheckIo();
  }
}

// Reads the global m, so it gives the sums of the random values only until ClassifyRows overwrites
// them. The running sum is rounded to Real48 after each addition.
Real48 RowSum(std::int16_t r) {
  Real48 s = kReal48Zero;
  for (int j = 1; j <= 2; ++j) s = StoreReal48(LoadReal48(s) + LoadReal48(Element(m, r, j)));
  return s;
}

void PrintVector(Vector x) {
  for (int i = 1; i <= 4; ++i) {
    WriteFixed(LoadReal48(Element(x, i)), 6, 3);
    WriteText("  ");
    CheckIo();
  }
  EndLine();
  CheckIo();
}

// The parameter m hides the global of that name. Both elements of a row get the sign of its sum: a
// sum of -1.5 leaves -1 and -1.
void ClassifyRows(Matrix& m, Vector x) {
  for (int i = 1; i <= 4; ++i) {
    const Ext80 sum = LoadReal48(Element(x, i));
    const Real48 sign = sum > 0 ? kReal48One : sum == 0 ? kReal48Zero : kReal48MinusOne;
    Element(m, i, 1) = sign;
    Element(m, i, 2) = sign;
  }
}

void ReportMinimum(Vector x) {
  // Starting from the first element, not from zero, keeps the result right when all sums are
  // positive.
  Real48 min = Element(x, 1);
  std::int16_t idx = 1;
  for (std::int16_t i = 2; i <= 4; ++i) {
    if (LoadReal48(Element(x, i)) < LoadReal48(min)) {  // strictly: the lowest index wins a tie
      min = Element(x, i);
      idx = i;
    }
  }
  WriteText("minimum v: ");
  WriteFixed(LoadReal48(min), 6, 3);
  EndLine();
  CheckIo();
  WriteText("index min: ");
  WriteInteger(idx, 0);
  EndLine();
  CheckIo();
}

}  // namespace matrows

#ifndef MATROWS_ROUTINES_ONLY
int main(int argc, char** argv) {
  using namespace matrows;
  HandleCommandLine(argc, argv);
  ConsoleStart();
  ClearScreen();
  SeedFromClock();
  FillMatrix();
  WriteText("ishodnyi massiv m:");
  EndLine();
  CheckIo();
  PrintMatrix();
  // The sums must be in v before ClassifyRows replaces the elements they come from; v itself stays
  // unchanged for ReportMinimum.
  for (k = 1; k <= 4; ++k) Element(v, k) = RowSum(k);
  WriteText("massiv summ elementov po strokam (v):");
  EndLine();
  CheckIo();
  PrintVector(v);
  ClassifyRows(m, v);
  WriteText("itogovyi massiv m:");
  EndLine();
  CheckIo();
  PrintMatrix();
  ReportMinimum(v);
  WaitKey();
  EndProgram(0);
}
#endif
