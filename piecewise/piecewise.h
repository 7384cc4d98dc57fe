// piecewise: its variables and the evaluation of f, declared for its tests.
#pragma once

#include <console/real48.h>

namespace piecewise {

extern console::Real48 x;
extern console::Real48 f;

// f := the case of x: arctan(1/(x-1)), ln(8x^2+x+3) or |cos((x-3)^2/(x^2+10))|.
void EvaluateF();

}  // namespace piecewise
