// Arbitrary terminal bytes (escape sequences, UTF-8, floods) through the key
// decoder, the line editor and the number reading, as piecewise uses them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <console/console.h>
#include <console/input.h>

#include "run/run_end.h"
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
  // Each read statement takes at least one key, from the script or from the
  // few the key reader kept while it waited for the terminal's cursor report.
  const std::size_t mostRounds = size + 64;
  std::size_t rounds = 0;
  while (scripted::KeysLeft() > 0) {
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
    if (++rounds > mostRounds) std::abort();  // no progress
  }
  scripted::TakeWrites();
  console::WaitKey();
  return 0;
}
