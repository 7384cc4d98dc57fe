/*
 * Feeds the console a script of key bytes and collects each of its writes as a separate string, in
 * state shared by the whole process, which StartConsole clears of the start's own output but not
 * of keys.
 */
#include "scripted_terminal.h"

#include "console.h"

namespace scripted {
namespace {

std::string keys;
std::size_t keyPosition = 0;
std::vector<std::string> writes;

// Once the keys are used up, a wait with a limit times out at once and one without (a negative
// timeout) gets end of input, so a test cannot hang.
int ReadScriptedByte(int timeoutMs) {
  if (keyPosition < keys.size()) return static_cast<unsigned char>(keys[keyPosition++]);
  return timeoutMs >= 0 ? console::platform::kTimedOut : console::platform::kEndOfInput;
}

void WriteScriptedBytes(const char* bytes, std::size_t count) {
  writes.emplace_back(bytes, count);
}

}  // namespace

void StartConsole(console::platform::ConsoleKind kind, console::platform::WindowSize window) {
  console::platform::UseScriptedTerminal(kind, window, ReadScriptedByte, WriteScriptedBytes);
  console::ConsoleStart();
  writes.clear();
}

void SetKeys(std::string bytes) {
  keys = std::move(bytes);
  keyPosition = 0;
}

std::size_t KeysLeft() {
  return keys.size() - keyPosition;
}

std::vector<std::string> TakeWrites() {
  std::vector<std::string> taken;
  taken.swap(writes);
  return taken;
}

}  // namespace scripted
