// matrows: its variables and routines, declared for the program's own tests.
#pragma once

#include <array>
#include <cstdint>

#include <console/real48.h>

namespace matrows {

using console::Real48;
using Matrix = std::array<std::array<Real48, 2>, 4>;  // row after row
using Vector = std::array<Real48, 4>;

extern Matrix m;
extern Vector v;

void FillMatrix();
void PrintMatrix();
Real48 RowSum(std::int16_t r);
void PrintVector(Vector x);
void ClassifyRows(Matrix& m, Vector x);
void ReportMinimum(Vector x);

}  // namespace matrows
