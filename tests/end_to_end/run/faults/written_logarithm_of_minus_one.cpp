// The logarithm of -1, written: an invalid operation at that statement.
#include <console/console.h>
#include <console/math_functions.h>
#include <console/real48.h>

using namespace console;

Real48 m = kReal48MinusOne;

int main() {
  ConsoleStart();
  ClearScreen();
  WriteText("ln m = ");
  WriteFixed(NaturalLogarithm(LoadReal48(m)), 6, 3);  // the fault's place
  EndLine();
  CheckIo();
  WaitKey();
  EndProgram(0);
}
