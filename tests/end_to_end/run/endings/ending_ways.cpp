// An exercise as a teacher may write it, ended the way its argument names:
// after a line that only the end itself can show, as no CheckIo follows it.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include <console/console.h>

namespace {

// Never starts the console itself: the first operation has to.
int WithoutConsoleStart() {
  console::WriteText("no start; a key: ");
  const std::uint8_t key = console::WaitKey();
  console::WriteText(std::string(1, static_cast<char>(key)));
  console::EndLine();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view way = argc > 1 ? argv[1] : "";
  if (way == "without-start") return WithoutConsoleStart();
  console::ConsoleStart();
  // A console that takes the terminal only at the first key wait (wine's)
  // has had it taken before this end.
  if (way == "return-3-after-a-key") {
    console::WriteText("a key:");
    console::WaitKey();
    console::EndLine();
  }
  console::WriteText("before the end: ");
  console::WriteText(way);
  console::EndLine();
  if (way == "return-3" || way == "return-3-after-a-key") return 3;
  if (way == "exit-4") std::exit(4);
#ifndef __MINGW32__  // msvcrt has no quick_exit
  if (way == "quick-exit-5") std::quick_exit(5);
#endif
  if (way == "exception") throw std::runtime_error("escaped from main");
  if (way == "abort") std::abort();
  return 0;
}
