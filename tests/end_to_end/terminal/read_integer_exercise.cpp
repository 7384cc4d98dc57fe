// A test exercise as a teacher writes one: reads an integer and writes it
// back, so the integer read statement is seen as a user sees it.
#include <cstdint>

#include <console/console.h>
#include <console/input.h>

using namespace console;

int main() {
  ConsoleStart();
  WriteText("n = ");
  CheckIo();
  const std::int32_t n = ReadInteger();
  SkipRestOfLine();
  CheckIo();  // the read statement: its line is the place of its error
  WriteText("n is ");
  WriteInteger(n);
  EndLine();
  CheckIo();
  EndProgram(0);
}
