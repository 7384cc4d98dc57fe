// Private to the Windows side's files, and what it shows its own tests: its
// state, the flags its control handler shares with the run, and what each
// file gives the others.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>

#include "platform/platform.h"
#include "platform/windows_keys.h"
#include "platform/windows_platform_console.h"  // <windows.h>

namespace console::platform {

// The console control handler as SetConsoleCtrlHandler installs it:
// Ctrl+C and Ctrl+Break only request the break (and wake a waiting read);
// the console closing, logoff and shutdown put the console's settings back
// and leave the rest to the system. True when the event was handled.
bool HandleConsoleControl(unsigned long event);

namespace windows_side {

inline constexpr WindowSize kDefaultWindow{80, 25};

// The bytes of the key being read, repeated while the key was held.
struct QueuedKey {
  console::windows::KeyBytes bytes{};
  std::size_t position = 0;
  unsigned repeatsLeft = 0;
};

// The console's input records read in one call and not yet taken: a paste
// is thousands of records, too slow to read one call each.
inline constexpr DWORD kInputRecordBatch = 128;
struct InputRecords {
  INPUT_RECORD records[kInputRecordBatch];
  DWORD position = 0;
  DWORD end = 0;
};

// Standard input is read in a thread of its own, a block per request, so
// that a read statement waits for the block and for the break at once: a
// ReadFile on a pipe cannot be woken, and under wine a pipe cannot be peeked.
// The thread fills the plain input's block only while a read is pending,
// when the run has taken every byte before them.
struct PlainReader {
  HANDLE thread = nullptr;
  HANDLE wanted = nullptr;  // set for each block asked for
  HANDLE done = nullptr;    // set when the block, or its failure, is there
  bool pending = false;
  // Only a pipe can keep a reader waiting, so only its read can time out.
  // Asked before the read starts: on a pipe being read, the question waits too.
  bool fromPipe = false;
  DWORD count = 0;  // of the last block, written before `done`
  DWORD error = 0;  // 0: it was read
};

using SignalHandler = void (*)(int);

// The Windows side's state: OpenConsole takes the console over, CloseConsole
// hands back what it took.
struct State {
  ConsoleKind kind = ConsoleKind::kPlainStreams;
  WindowSize window = kDefaultWindow;
  HANDLE input = INVALID_HANDLE_VALUE;   // CONIN$, when there is a console
  HANDLE output = INVALID_HANDLE_VALUE;  // CONOUT$
  DWORD savedInputMode = 0;
  DWORD savedOutputMode = 0;
  UINT savedInputCodePage = 0;
  UINT savedOutputCodePage = 0;
  WORD savedAttribute = 0;
  WORD attribute = 0x07;         // the cell's under the cursor at start, for all text
  bool virtualTerminal = false;  // the console takes the screen's sequences itself
  bool open = false;
  HANDLE breakEvent = nullptr;  // signalled with the break, so a waiting read wakes
  LPTOP_LEVEL_EXCEPTION_FILTER previousExceptionFilter = nullptr;
  SignalHandler previousAbortHandler = SIG_DFL;
  QueuedKey queuedKey;
  InputRecords inputRecords;
  console::windows::KeyTranslator keyTranslator;
  console::windows::Utf8Decoder consoleDecoder;
  console::windows::ApiScreenWriter apiWriter;
  PlainReader plainReader;
};
extern State state;

// Set from the control handler's thread as well as the run's.
struct SharedFlags {
  // Whether the console's modes, code pages and attribute are ours, to be
  // put back exactly once, by whichever end comes first.
  std::atomic<bool> settingsChanged{false};
  std::atomic<bool> windowChanged{false};
};
extern SharedFlags sharedFlags;

// The standard streams (windows_platform_streams.cpp).
HANDLE StandardHandle(DWORD which);
DWORD ErrorOrFault();
// Writes all bytes to a file or pipe; false, with the error noted, when it stops.
bool WriteAllToFile(HANDLE file, const char* bytes, std::size_t count);

// Plain input (windows_platform_plain_input.cpp).
int ReadPlainByte(int timeoutMs);
void HandBackUnreadInput();

}  // namespace windows_side
}  // namespace console::platform
