// The largest Real48 squared seven times is about 1e4893, still an Ext80;
// once more it overflows, and the product is written.
#include <console/console.h>
#include <console/real48.h>

using namespace console;

Real48 big = Real48FromWords(0xFFFF, 0xFFFF, 0x7FFF);

int main() {
  ConsoleStart();
  ClearScreen();
  Ext80 p = LoadReal48(big);
  for (int i = 0; i < 7; ++i) p = p * p;
  WriteText("p * p = ");
  WriteFixed(p * p, 6, 3);  // the fault's place
  EndLine();
  CheckIo();
  WaitKey();
  EndProgram(0);
}
