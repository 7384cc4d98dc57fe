// An exercise as a teacher may write it, ended the way ENDING names after a
// line that only the end itself can show, as no CheckIo follows it. A page
// gives main no arguments, so the way is fixed when it is built; with
// AFTER_A_KEY the end comes from code that a key wait suspended and resumed.
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include <console/command_line.h>
#include <console/console.h>

int main(int argc, char** argv) {
  // Its page's description is its --help, got by running it.
  console::HandleCommandLine(argc, argv);
  constexpr std::string_view way = ENDING;
  console::ConsoleStart();
  if (AFTER_A_KEY) {
    console::WriteText("a key:");
    console::WaitKey();
    console::EndLine();
  }
  console::WriteText("before the end: ");
  console::WriteText(way);
  console::EndLine();
  if (way == "return-3") return 3;
  if (way == "exit-4") std::exit(4);
  if (way == "exception") throw std::runtime_error("escaped from main");
  if (way == "abort") std::abort();
  return 0;
}
