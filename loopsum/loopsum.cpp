// loopsum: the sum of 1/x^2 over x = a + i*h, i = 1..n, computed four times,
// once with each kind of loop.
#include <cstdint>

#include <console/command_line.h>
#include <console/console.h>
#include <console/real48.h>

using namespace console;

namespace {

constexpr std::int16_t a = 12;
constexpr std::int16_t b = 21;
constexpr std::int16_t n = 20;

Real48 h;  // (b - a) / (n - 1) = 9/19
Real48 x;
Real48 s;
std::int16_t i;

// Adds one term to s. x is computed from k afresh, not by adding h to the last x, so its rounding
// errors do not pile up; k = 1 gives 12 + 9/19, about 12.474.
void Step(std::int16_t k) {
  x = StoreReal48(static_cast<Ext80>(k) * LoadReal48(h) + a);
  s = StoreReal48(LoadReal48(s) + 1 / (LoadReal48(x) * LoadReal48(x)));
}

void WriteSum(const char* label) {
  WriteText(label);
  EndLine();
  CheckIo();
  WriteText("s = ");
  WriteFixed(LoadReal48(s), 6, 3);
  EndLine();
  CheckIo();
}

}  // namespace

int main(int argc, char** argv) {
  HandleCommandLine(argc, argv);
  ConsoleStart();
  ClearScreen();

  WriteText("a = ");
  WriteInteger(a);
  EndLine();
  CheckIo();
  WriteText("b = ");
  WriteInteger(b);
  EndLine();
  CheckIo();
  WriteText("n = ");
  WriteInteger(n);
  EndLine();
  CheckIo();

  // A stored constant, not computed from a, b and n: a change to any of them needs new words here.
  h = Real48FromWords(0xAF7F, 0xBCA1, 0x7286);
  WriteText("h = ");
  WriteFixed(LoadReal48(h), 6, 3);
  EndLine();
  CheckIo();

  // Step only adds to s, so each loop must start from zero.
  s = kReal48Zero;
  i = 1;
  while (i <= n) {
    Step(i);
    i = i + 1;
  }
  WriteSum("while ... do ...");

  s = kReal48Zero;
  i = 1;
  do {
    Step(i);
    i = i + 1;
  } while (!(i > n));
  WriteSum("repeat ... until ...");

  s = kReal48Zero;
  for (i = 1; i <= n; ++i) Step(i);
  WriteSum("for ... to ... do ...");

  s = kReal48Zero;
  // i falls from 20 to 1 while n - i + 1 rises from 1 to 20, so the terms are added in the same
  // order as above.
  for (i = n; i >= 1; --i) Step(static_cast<std::int16_t>(n - i + 1));
  WriteSum("for ... downto ... do ...");

  WaitKey();
  EndProgram(0);
}
