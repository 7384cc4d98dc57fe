// A quotient by zero, written: the run ends at the WriteFixed, after the
// statement's label and before the value.
#include <console/console.h>
#include <console/real48.h>

using namespace console;

Real48 a = kReal48One;
Real48 b;  // 0

int main() {
  ConsoleStart();
  ClearScreen();
  WriteText("a / b = ");
  WriteFixed(LoadReal48(a) / LoadReal48(b), 6, 3);  // the fault's place
  WriteText(" written after");
  EndLine();
  CheckIo();
  WaitKey();
  EndProgram(0);
}
