// piecewise: reads a real x and prints f(x), a function of three cases.
#include "piecewise.h"

#include "command_line.h"
#include "console.h"
#include "input.h"
#include "math_functions.h"

using namespace console;

namespace piecewise {

Real48 x;
Real48 f;

// The cases, in Ext80 with x loaded exactly, compared with the exact 1.
void EvaluateF() {
  if (LoadReal48(x) < 1) {
    // x is below 1 here, so d is negative and can't be zero. x = 0 gives d = -1, q = -1 and f =
    // -pi/4, about -0.785.
    const Ext80 d = LoadReal48(x) - 1;
    const Ext80 q = 1 / d;
    f = StoreReal48(ArcTangent(q));
  } else if (LoadReal48(x) == 1) {
    // Only x = 1 gets here, so t goes 1, 8, 9, 12 and f is ln 12, about 2.485.
    Ext80 t = LoadReal48(x) * LoadReal48(x);
    t = t * 8;
    t = t + LoadReal48(x);
    t = t + 3;
    f = StoreReal48(NaturalLogarithm(t));
  } else {
    // With x above 1 the divisor r is more than 11. x = 3 makes p zero and f = 1.
    Ext80 p = LoadReal48(x) - 3;
    p = p * p;
    Ext80 r = LoadReal48(x) * LoadReal48(x);
    r = r + 10;
    f = StoreReal48(AbsoluteValue(Cosine(p / r)));
  }
}

}  // namespace piecewise

#ifndef PIECEWISE_ROUTINES_ONLY
int main(int argc, char** argv) {
  using namespace piecewise;
  HandleCommandLine(argc, argv, "piecewise", kUsage);
  ConsoleStart();
  ClearScreen();

  WriteText("input x");
  EndLine();
  CheckIo();
  WriteText("x = ");
  CheckIo();

  // Taken once so that the store and the later CheckIo report the same place; a CheckIo without an
  // argument would report its own line.
  constexpr Place kReadStatement = PlaceOfLine(__LINE__);  // the place in its error lines
  x = StoreReal48(ReadNumber(), kReadStatement);
  SkipRestOfLine();
  CheckIo(kReadStatement);

  EvaluateF();

  WriteText("f = ");
  WriteFixed(LoadReal48(f), 6, 3);
  EndLine();
  CheckIo();

  WaitKey();
  EndProgram(0);
}

// The extern declaration in the header gives this const array external linkage and lets main use
// it before this point.
const char piecewise::kUsage[] =
    "Clears the terminal, asks for a real x and prints f(x): arctan(1/(x - 1))\n"
    "below 1, ln(8x^2 + x + 3) at 1, |cos((x - 3)^2/(x^2 + 10))| above 1.\n"
    "Then it waits for one key.\n"
    "\n"
    "Keys at the prompt: Enter ends the line; Backspace or Ctrl+S rubs out one\n"
    "character, Esc or Ctrl+A the whole line; Ctrl+D re-types one character of\n"
    "the previous line, Ctrl+F the rest of it. Ctrl+C ends the program at once.\n";

#endif
