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
// The program was stopped and is continued in the terminal's foreground,
// where others may have used the terminal meanwhile: the raw settings are
// back and the line being typed is to be drawn again. Once per such stop; a
// continue without a stop, or into the background, is not reported.
inline constexpr int kContinued = -4;
// The window's size has changed since the last read: rows the terminal
// reflowed may no longer show the line being typed as it was written.
inline constexpr int kResized = -5;
// The input could not be read (neither its end nor a hang-up): the run ends,
// ReportReadError says why.
inline constexpr int kReadFailed = -6;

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
void WriteConsoleBytes(const char* bytes, std::size_t count);
void FlushConsole();
// The process's standard output, outside the console.
void WriteStandardOutput(const char* bytes, std::size_t count);
// Before the console opens (the command line's answers): all bytes to the
// process's standard output or error, false when the stream stops taking them.
enum class StandardStream { kOutput, kError };
bool WriteStandardStream(StandardStream stream, const char* bytes, std::size_t count);
// How this platform's help refers to a manual page: the page's name between
// before and after ("man NAME" where man reads it, "doc\NAME.txt" where the
// page is a text file beside the program); and whether "/?" asks for the help
// as --help does, as it does of the platform's own commands.
struct HelpConventions {
  std::string_view manualBefore;
  std::string_view manualAfter;
  bool slashQuestionMarkIsHelp;
};
HelpConventions Help();
// If console text or the error line could not be written, says why in one
// line on standard error ("loopsum: write error: ...") and gives true.
bool ReportLostOutput();
// After kReadFailed: says why in one line on standard error
// ("piecewise: read error: Is a directory").
void ReportReadError();

// How the terminal's characters are encoded, from the user's locale: UTF-8,
// or one byte each for a single-byte character set such as Latin-1. A locale
// that prints nothing above ASCII (C, POSIX) says UTF-8, as most terminals are.
enum class CharacterEncoding { kUtf8, kSingleByte };
CharacterEncoding TerminalEncoding();
// Under kSingleByte: whether a byte of 0x80 or more is a printable character.
bool IsPrintableByte(unsigned char byte);

// The local time of day; the clock's parts finer than a hundredth are cut.
struct TimeOfDay {
  unsigned hour;        // 0..23
  unsigned minute;      // 0..59
  unsigned second;      // 0..60 (a leap second)
  unsigned hundredths;  // 0..99
};
TimeOfDay LocalTimeOfDay();

// What a statement waits for while it reads keys, for a side that tells the
// user (a web page's status line); a terminal's own sides tell nothing.
enum class InputWait { kNothing, kNumber, kLine, kKey };
void NoteInputWait(InputWait wait);
// The wait noted for as long as the statement reads.
class InputWaitNote {
 public:
  explicit InputWaitNote(InputWait wait) { NoteInputWait(wait); }
  ~InputWaitNote() { NoteInputWait(InputWait::kNothing); }
  InputWaitNote(const InputWaitNote&) = delete;
  InputWaitNote& operator=(const InputWaitNote&) = delete;
};

// Ctrl+Break: set by the SIGINT handler or by the Ctrl+C key.
bool BreakRequested();
void RequestBreak();
void ClearBreak();

// Ends the run's process with `code` (a web page: tells the page the run has
// ended, and never returns to the program).
[[noreturn]] void EndProcess(int code);

// Test seam: a scripted terminal instead of the real one, a side of its own
// (platform.cpp). OpenConsole and CloseConsole then touch no device and no
// signal; reads, writes and DiscardTypeAhead go to the script's functions.
using ReadByteFunction = int (*)(int timeoutMs);
using WriteBytesFunction = void (*)(const char* bytes, std::size_t count);
using DiscardFunction = void (*)();
void UseScriptedTerminal(ConsoleKind kind, WindowSize window, ReadByteFunction read,
                         WriteBytesFunction write, DiscardFunction discard);

}  // namespace console::platform
