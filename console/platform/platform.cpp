// The seam's calls that every side shares: the scripted terminal, a side of
// its own that a test puts in the system console's place; the console output
// collected for one write; the plain input's block; the break; and the
// failures the run's end reports.
#include "platform/platform.h"

#include <atomic>

#include "platform/output_collector.h"
#include "platform/plain_input.h"
#include "platform/system_console.h"

namespace console::platform {
namespace {

// The test's terminal: its functions, and the kind and size it pretends to be.
struct ScriptedSide {
  ReadByteFunction read = nullptr;
  WriteBytesFunction write = nullptr;
  DiscardFunction discard = nullptr;
  ConsoleKind kind{};
  WindowSize window{};
};

// Lock-free, so the POSIX side's SIGINT handler and the Windows console's
// control thread may set it.
using BreakFlag = std::atomic<bool>;
static_assert(BreakFlag::is_always_lock_free);

// What the sides share, all zero at start so that the blocks take no room in
// the program's file.
struct SharedState {
  ScriptedSide script;
  OutputCollector output;
  PlainInputBlock plainInput;
  SystemError lostOutput = 0;
  SystemError readError = 0;
  BreakFlag breakRequested{false};
};

SharedState shared;

bool Scripted() {
  return shared.script.read != nullptr;
}

void WriteToDevice(const char* bytes, std::size_t count) {
  if (Scripted()) {
    shared.script.write(bytes, count);
  } else {
    system_console::Write(bytes, count);
  }
}

}  // namespace

void UseScriptedTerminal(ConsoleKind kind, WindowSize window, ReadByteFunction read,
                         WriteBytesFunction write, DiscardFunction discard) {
  shared.script = ScriptedSide{read, write, discard, kind, window};
}

void OpenConsole() {
  // Started again: what the first start took is handed back before it is
  // taken anew, so the settings saved are the user's, never the raw ones.
  if (system_console::IsOpen()) CloseConsole();
  ClearBreak();
  shared.output.Clear();
  if (!Scripted()) system_console::Open();
}

void CloseConsole() {
  FlushConsole();
  if (!Scripted()) system_console::Close();
}

ConsoleKind Kind() {
  return Scripted() ? shared.script.kind : system_console::Kind();
}

WindowSize Window() {
  return Scripted() ? shared.script.window : system_console::Window();
}

bool WindowChanged() {
  return !Scripted() && system_console::WindowChanged();
}

int ReadConsoleByte(int timeoutMs) {
  if (!Scripted()) return system_console::ReadByte(timeoutMs);
  return BreakRequested() ? kInterrupted : shared.script.read(timeoutMs);
}

void DiscardTypeAhead() {
  if (Scripted()) {
    shared.script.discard();
  } else {
    system_console::DiscardTypeAhead();
  }
}

// A script reads no plain stream, and a terminal's side never fills the block.
std::string_view PlainInputReadAhead() {
  if (Scripted()) return {};
  return shared.plainInput.Ahead();
}

void TakePlainInput(std::size_t count) {
  shared.plainInput.Take(count);
}

PlainInputBlock& PlainInput() {
  return shared.plainInput;
}

void WriteConsoleBytes(const char* bytes, std::size_t count) {
  shared.output.Add(bytes, count, WriteToDevice);
}

void FlushConsole() {
  shared.output.Flush(WriteToDevice);
}

bool BreakRequested() {
  return shared.breakRequested;
}

// Async-signal-safe: the flag is lock-free.
void RequestBreak() {
  shared.breakRequested = true;
}

void ClearBreak() {
  shared.breakRequested = false;
  system_console::BreakCleared();
}

void NoteLostOutput(SystemError error) {
  if (shared.lostOutput == 0) shared.lostOutput = error;
}

SystemError LostOutputError() {
  return shared.lostOutput;
}

void SetReadError(SystemError error) {
  shared.readError = error;
}

SystemError ReadError() {
  return shared.readError;
}

}  // namespace console::platform
