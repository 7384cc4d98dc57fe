// A quotient by zero only compared: a comparison has no place, so the run
// ends at the next statement, before any of its text.
#include <console/console.h>
#include <console/real48.h>

using namespace console;

Real48 a = kReal48One;
Real48 b;  // 0

int main() {
  ConsoleStart();
  ClearScreen();
  WriteText("comparing a / b with 1");
  EndLine();
  CheckIo();
  const bool greater = LoadReal48(a) / LoadReal48(b) > 1;
  WriteText(greater ? "greater" : "not greater");  // the fault's place
  EndLine();
  CheckIo();
  WaitKey();
  EndProgram(0);
}
