// square: x*x + 1 for a real x typed at the prompt.
#include <console/command_line.h>
#include <console/console.h>
#include <console/input.h>

int main(int argc, char** argv) {
  console::HandleCommandLine(argc, argv);
  console::ConsoleStart();
  console::WriteText("x = ");
  console::CheckIo();
  const console::Ext80 x = console::ReadNumber();
  console::CheckIo();
  console::WriteText("x*x + 1 = ");
  console::WriteFixed(x * x + 1, 6, 3);
  console::EndLine();
  console::CheckIo();
  console::WaitKey();
  return 0;
}
