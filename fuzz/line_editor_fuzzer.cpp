// Arbitrary terminal bytes (escape sequences, UTF-8, floods) through the key
// decoder, the line editor and the number reading, as piecewise uses them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <console/console.h>
#include "run_end.h"
#include <console/input.h>
#include "scripted_terminal.h"
#include "terminal/input_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string keys(reinterpret_cast<const char*>(data), size);
  // Ctrl+C ends the run by design; everything else must keep it going.
  for (char& c : keys) {
    if (c == '\x03') c = 'c';
  }
  scripted::SetKeys(keys);
  scripted::StartConsole();
  while (scripted::KeysLeft() > 0) {
    const std::size_t before = scripted::KeysLeft();
    // One read statement each time round; a malformed number's line is
    // discarded as a fresh statement would find it.
    console::ReadNumber();
    console::RaiseIoError(0);
    console::SkipRestOfLine();
    const std::string_view line = console::BufferedInput();
    if (line.size() > 128) std::abort();
    // Until the keys run out, every line ends with the CR LF of its Enter.
    if (scripted::KeysLeft() == 0) break;
    if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") std::abort();
    if (scripted::KeysLeft() >= before) std::abort();  // no progress
  }
  scripted::TakeWrites();
  console::WaitKey();
  return 0;
}
