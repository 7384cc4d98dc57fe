// Private: the narrow interface to the terminal (or the plain streams) that
// the console drives. Everything above it is testable with a scripted terminal.
#pragma once

#include <cstddef>
#include <string_view>

namespace console::platform {

enum class ConsoleKind {
  kTerminal,      // a real terminal: raw keys, control sequences
  kDumbTerminal,  // TERM=dumb: raw keys, no control sequences
  kPlainStreams,  // no terminal: standard input and output as they are
};

struct WindowSize {
  int columns;
  int rows;
};

// Results of ReadConsoleByte besides a byte value 0..255.
inline constexpr int kTimedOut = -1;
inline constexpr int kEndOfInput = -2;
inline constexpr int kInterrupted = -3;  // Ctrl+Break arrived as a signal
// The program was stopped and has continued since the last read; the raw
// settings are back if the terminal is the program's again. What the screen
// shows may have changed meanwhile.
inline constexpr int kContinued = -4;

// Opens the controlling terminal (or, without one, the terminal standard
// input is on) in raw mode and installs the signal handling, or falls back
// to the plain streams when there is no terminal.
void OpenConsole();
// Puts back the terminal settings and signal handling that OpenConsole changed.
void CloseConsole();

ConsoleKind Kind();
// The terminal's size, followed when it is resized.
WindowSize Window();
bool WindowChanged();

// Whether the program has been continued after a stop since the last call.
bool ContinuedSinceLastCheck();

// Waits at most timeoutMs (forever when negative) for one byte.
int ReadConsoleByte(int timeoutMs);
// Throws away every byte typed but not yet read.
void DiscardTypeAhead();
// Plain streams only: the bytes of the block last read that the run has not
// taken yet (none on a terminal, and none once the block is used up, when
// ReadConsoleByte reads the next one). TakePlainInput takes the first
// `count` of them, so that a line is copied whole, not byte by byte.
std::string_view PlainInputReadAhead();
void TakePlainInput(std::size_t count);
// Console output is collected here and shown by FlushConsole with one system
// call where the system allows; closing the console flushes it too.
void WriteConsole(const char* bytes, std::size_t count);
void FlushConsole();
// The process's standard output, outside the console.
void WriteStandardOutput(const char* bytes, std::size_t count);
// If console text or the error line could not be written, says why in one
// line on standard error ("loopsum: write error: ...") and gives true.
bool ReportLostOutput();

// Ctrl+Break: set by the SIGINT handler or by the Ctrl+C key.
bool BreakRequested();
void RequestBreak();
void ClearBreak();

[[noreturn]] void ExitProcess(int code);

// Test seam: a scripted terminal instead of the real one. OpenConsole and
// CloseConsole then touch no device and no signal; DiscardTypeAhead drops
// the script's unread keys.
using ReadByteFunction = int (*)(int timeoutMs);
using WriteBytesFunction = void (*)(const char* bytes, std::size_t count);
using DiscardFunction = void (*)();
void UseScriptedTerminal(ConsoleKind kind, WindowSize window, ReadByteFunction read,
                         WriteBytesFunction write, DiscardFunction discard);

}  // namespace console::platform
