/*
 * Feeds the console key bytes from a string and records what it writes. StartConsole hands three
 * callbacks to the platform layer, which then reads, writes and discards through them. They share
 * the variables below, so one script is in play at a time.
 */
#include "scripted_terminal.h"

#include <unistd.h>

#include <console/console.h>
#include <console/input.h>

namespace scripted {
namespace {

std::string keys;
std::size_t keyPosition = 0;
std::vector<std::size_t> pauses;  // positions where a timed read times out once
std::vector<std::string> writes;
bool transcribing = false;

void WriteToStandardError(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

int ReadScriptedByte(int timeoutMs) {
  // A pause is erased as it fires, so the next read gets the key behind it. An untimed read
  // ignores pauses.
  if (timeoutMs >= 0 && !pauses.empty() && pauses.front() == keyPosition) {
    pauses.erase(pauses.begin());
    return console::platform::kTimedOut;
  }
  if (keyPosition < keys.size()) return static_cast<unsigned char>(keys[keyPosition++]);
  return timeoutMs >= 0 ? console::platform::kTimedOut : console::platform::kEndOfInput;
}

void WriteScriptedBytes(const char* bytes, std::size_t count) {
  writes.emplace_back(bytes, count);
  if (transcribing) WriteToStandardError(writes.back());
}

void DiscardScriptedKeys() {
  const std::string dropped = keys.substr(keyPosition);
  keyPosition = keys.size();
  pauses.clear();
  if (transcribing && !dropped.empty()) WriteToStandardError("<discarded \"" + dropped + "\">");
}

}  // namespace

void StartConsole(console::platform::ConsoleKind kind, console::platform::WindowSize window) {
  console::platform::UseScriptedTerminal(kind, window, ReadScriptedByte, WriteScriptedBytes,
                                         DiscardScriptedKeys);
  console::ConsoleStart();  // each test types into an empty buffer, as a run starts with
  // Cleared after ConsoleStart, so that a test sees no write made while starting.
  writes.clear();
  transcribing = false;
}

void SetKeys(std::string bytes) {
  keys = std::move(bytes);
  keyPosition = 0;
  pauses.clear();
}

void SetKeysWithPauses(std::vector<std::string> chunks) {
  SetKeys("");
  for (const std::string& chunk : chunks) {
    // The first chunk gets no pause before it: "ab" and "c" give the keys "abc" and one pause at
    // 2.
    if (!keys.empty()) pauses.push_back(keys.size());
    keys += chunk;
  }
}

std::size_t KeysLeft() {
  return keys.size() - keyPosition;
}

std::vector<std::string> TakeWrites() {
  std::vector<std::string> taken;
  taken.swap(writes);
  return taken;
}

void TranscribeToStandardError() {
  transcribing = true;
}

}  // namespace scripted
