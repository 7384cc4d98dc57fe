// A program that reaches below the layer's public headers: it must not
// build. The header is named by the build, one private header per target.
#include "console.h"
#include PRIVATE_HEADER

int main() {
  console::ConsoleStart();
  console::EndProgram(0);
}
