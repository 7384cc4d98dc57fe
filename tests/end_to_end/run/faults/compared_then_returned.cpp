// A quotient by zero only compared, and then main returns: no statement is
// left to name, so the run ends at the exit with the place 0000:0000.
#include <console/console.h>
#include <console/real48.h>

using namespace console;

Real48 a = kReal48One;
Real48 b;  // 0

int main() {
  ConsoleStart();
  ClearScreen();
  WriteText("comparing a / b with 1, then returning");
  EndLine();
  CheckIo();
  return LoadReal48(a) / LoadReal48(b) > 1 ? 3 : 4;
}
