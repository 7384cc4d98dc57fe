// A program that reaches below the layer's public headers: it must not build.
#include "console.h"
#include "terminal.h"

int main() {
  console::ConsoleStart();
  console::platform::FlushConsole();
  console::EndProgram(0);
}
