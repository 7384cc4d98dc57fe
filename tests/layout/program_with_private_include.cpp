// A program that reaches below the layer's public headers: it must not
// build. The header is named on the command line, one private header per test.
#include <console/console.h>
#include PRIVATE_HEADER

int main() {
  console::ConsoleStart();
  console::EndProgram(0);
}
