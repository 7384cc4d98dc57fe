// newton: the square root of a by Newton's method, x := (x + a/x) / 2 from
// x = max(a, 1), which falls towards the root until rounding stops it.
#include <cstdint>

#include <console/command_line.h>
#include <console/console.h>
#include <console/input.h>
#include <console/real48.h>

using namespace console;

namespace {

// Far more than the 70 or so steps the largest a takes.
constexpr std::int16_t kMostSteps = 200;

Real48 a;
Real48 x;
Real48 previous;
std::int16_t steps;

void WriteReal(const char* label, Real48 value) {
  WriteText(label);
  WriteFixed(LoadReal48(value), 6, 3);
  EndLine();
  CheckIo();
}

// From above the root every exact step is smaller than the one before; in
// 48 bits the first step that is not smaller is the end.
void FindRoot() {
  x = LoadReal48(a) > 1 ? a : kReal48One;
  steps = 0;
  do {
    previous = x;
    x = StoreReal48((LoadReal48(x) + LoadReal48(a) / LoadReal48(x)) / 2);
    steps = steps + 1;
  } while (LoadReal48(x) < LoadReal48(previous) && steps < kMostSteps);
  if (LoadReal48(previous) < LoadReal48(x)) x = previous;
}

}  // namespace

int main(int argc, char** argv) {
  HandleCommandLine(argc, argv);
  ConsoleStart();
  ClearScreen();

  WriteText("square root by Newton's method");
  EndLine();
  CheckIo();
  WriteText("a = ");
  CheckIo();
  a = StoreReal48(ReadNumber());
  SkipRestOfLine();
  CheckIo();

  if (LoadReal48(a) < 0) {
    WriteText("a < 0 has no real square root");
    EndLine();
    CheckIo();
  } else if (LoadReal48(a) == 0) {
    WriteReal("x = ", kReal48Zero);
  } else {
    FindRoot();
    WriteReal("x = ", x);
    WriteText("steps = ");
    WriteInteger(steps);
    EndLine();
    CheckIo();
    WriteText("x*x = ");
    WriteFixed(LoadReal48(x) * LoadReal48(x), 6, 3);
    EndLine();
    CheckIo();
  }

  WaitKey();
  EndProgram(0);
}
