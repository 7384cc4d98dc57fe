// A scripted terminal for unit tests: keys come from a string, and every
// write the console makes is recorded separately.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace scripted {

// Redirects the console to the script and starts it.
void StartConsole(console::platform::ConsoleKind kind = console::platform::ConsoleKind::kTerminal,
                  console::platform::WindowSize window = {80, 25});

// Bytes the keyboard will send; once they run out, a timed read times out and
// an untimed one reports the end of input. Discarding the type-ahead drops
// the rest of them.
void SetKeys(std::string bytes);
// Keys typed with a pause between the chunks, long enough for a lone Esc.
void SetKeysWithPauses(std::vector<std::string> chunks);
std::size_t KeysLeft();

// Each write the console made, in order; cleared by TakeWrites.
std::vector<std::string> TakeWrites();

// For a death test, whose child the test sees only through its standard
// error: from here on every console write is copied there as it is made,
// and keys thrown away unread appear there as <discarded "...">.
void TranscribeToStandardError();

}  // namespace scripted
