// The platform seam over the Windows console: CONIN$ and CONOUT$ with raw
// key events, or the plain standard handles where there is no console.
#include "platform/windows_platform.h"

#include "platform/output_collector.h"
#include "platform/platform.h"
#include "platform/windows_keys.h"
#include "platform/windows_platform_console.h"  // <windows.h>

// <windows.h> names its A or W function WriteConsole; the seam's is ours.
#undef WriteConsole

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace console::platform {
namespace {

constexpr WindowSize kDefaultWindow{80, 25};

// Raw keys: no line editing, no echo, and Ctrl+C as a key event (processed
// input off); the window's size changes are reported.
constexpr DWORD kRawInputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
// The screen wraps lines itself, writing CR LF after the last column, so the
// console's own wrap is off; LF moves down without a carriage return.
constexpr DWORD kVirtualTerminalOutputModes[] = {
    ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN,
    ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING,
};
constexpr DWORD kApiOutputMode = ENABLE_PROCESSED_OUTPUT;
// The console's text, typed and shown, is UTF-8 (code page 65001).
constexpr UINT kConsoleCodePage = CP_UTF8;

struct ConsoleState {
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
  ScriptedTerminal scripted;
};

ConsoleState state;
OutputCollector pendingOutput;
// The first error that lost console text or the error line (0: none); then
// nothing more is tried on that output.
DWORD lostOutputError = 0;
// Why plain input could not be read (0: it could), for ReportReadError.
DWORD readError = 0;

// Set by the control handler, which runs in a thread of its own.
std::atomic<bool> breakFlag{false};
HANDLE breakEvent = nullptr;  // signalled with the flag, so a waiting read wakes
// Whether the console's modes, code pages and attribute are ours, to be put
// back exactly once, by whichever end comes first.
std::atomic<bool> settingsChanged{false};
std::atomic<bool> windowChanged{false};
LPTOP_LEVEL_EXCEPTION_FILTER previousExceptionFilter = nullptr;
using SignalHandler = void (*)(int);
SignalHandler previousAbortHandler = SIG_DFL;

// The bytes of the key being read, repeated while the key was held.
struct QueuedKey {
  console::windows::KeyBytes bytes{};
  std::size_t position = 0;
  unsigned repeatsLeft = 0;
};
QueuedKey queuedKey;
// The console's input records read in one call and not yet taken: a paste
// is thousands of records, too slow to read one call each.
constexpr DWORD kInputRecordBatch = 128;
struct InputRecords {
  INPUT_RECORD records[kInputRecordBatch];
  DWORD position = 0;
  DWORD end = 0;
};
InputRecords inputRecords;
console::windows::KeyTranslator keyTranslator;
console::windows::Utf8Decoder consoleDecoder;
console::windows::ApiScreenWriter apiWriter;

struct PlainInput {
  char bytes[kPlainInputBlock];
  std::size_t position = 0;
  std::size_t end = 0;
};
PlainInput plainInput;

void RestoreConsoleSettings() {
  if (!settingsChanged.exchange(false)) return;
  SetConsoleMode(state.input, state.savedInputMode);
  SetConsoleMode(state.output, state.savedOutputMode);
  SetConsoleCP(state.savedInputCodePage);
  SetConsoleOutputCP(state.savedOutputCodePage);
  SetConsoleTextAttribute(state.output, state.savedAttribute);
}

BOOL WINAPI ControlHandler(DWORD event) {
  return HandleConsoleControl(event) ? TRUE : FALSE;
}

// A fault that ends the process leaves the console as the user had it.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  RestoreConsoleSettings();
  return previousExceptionFilter != nullptr ? previousExceptionFilter(exception)
                                            : EXCEPTION_CONTINUE_SEARCH;
}

// The exit code of abort() as the C run-time gives it.
constexpr int kExitCodeAbort = 3;

// abort(), from the program's own code or the C++ run-time's for an escaping
// exception: the run-time calls this first; the statement's text goes out,
// the console is put back, and the run ends as abort would have ended it.
extern "C" void OnAbort(int) {
  FlushConsole();
  RestoreConsoleSettings();
  std::_Exit(kExitCodeAbort);
}

bool IsConsole() {
  return state.input != INVALID_HANDLE_VALUE;
}

WindowSize WindowOf(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return kDefaultWindow;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return kDefaultWindow;
  return WindowSize{columns, rows};
}

HANDLE OpenDevice(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

void CloseDevice(HANDLE& handle) {
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}

// The console's output in virtual-terminal mode where it takes it, else as
// it is, driven through the console API.
void SetOutputMode() {
  for (const DWORD mode : kVirtualTerminalOutputModes) {
    if (SetConsoleMode(state.output, mode)) {
      state.virtualTerminal = true;
      return;
    }
  }
  state.virtualTerminal = false;
  SetConsoleMode(state.output, kApiOutputMode);
}

// Opens the console the process is attached to, whatever its standard
// handles are, and takes it over; false when there is none.
bool OpenConsoleDevices() {
  state.input = OpenDevice(L"CONIN$");
  state.output = OpenDevice(L"CONOUT$");
  DWORD inputMode = 0, outputMode = 0;
  if (!IsConsole() || state.output == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(state.input, &inputMode) || !GetConsoleMode(state.output, &outputMode)) {
    CloseDevice(state.input);
    CloseDevice(state.output);
    return false;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(state.output, &info);
  state.savedInputMode = inputMode;
  state.savedOutputMode = outputMode;
  state.savedInputCodePage = GetConsoleCP();
  state.savedOutputCodePage = GetConsoleOutputCP();
  state.savedAttribute = info.wAttributes;
  state.attribute = console::windows::AttributeUnderCursor(state.output);
  settingsChanged = true;
  // Keys typed before start stay: the input buffer is not flushed. A user's
  // quick-edit selection stays as it was.
  SetConsoleMode(state.input, kRawInputMode | (inputMode & ENABLE_QUICK_EDIT_MODE));
  SetOutputMode();
  SetConsoleCP(kConsoleCodePage);
  SetConsoleOutputCP(kConsoleCodePage);
  SetConsoleTextAttribute(state.output, state.attribute);
  state.window = WindowOf(state.output);
  state.kind = ConsoleKind::kTerminal;
  return true;
}

// The next byte of the key being read, or -1 when it is used up.
int NextQueuedByte() {
  if (queuedKey.position == queuedKey.bytes.length) {
    if (queuedKey.repeatsLeft == 0) return -1;
    --queuedKey.repeatsLeft;
    queuedKey.position = 0;
  }
  return static_cast<unsigned char>(queuedKey.bytes.bytes[queuedKey.position++]);
}

enum class Events { kKey, kResized, kNone, kGone };

// The next input record (kKey, whatever its kind), from the batch read or,
// when it is used up, from as many of the console's waiting ones as the
// batch holds; kNone when none waits, as it never blocks.
Events NextInputRecord(INPUT_RECORD& record) {
  if (inputRecords.position == inputRecords.end) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(state.input, &waiting)) return Events::kGone;
    if (waiting == 0) return Events::kNone;
    DWORD read = 0;
    if (!ReadConsoleInputW(state.input, inputRecords.records, std::min(waiting, kInputRecordBatch),
                           &read)) {
      return Events::kGone;
    }
    if (read == 0) return Events::kNone;
    inputRecords.position = 0;
    inputRecords.end = read;
  }
  record = inputRecords.records[inputRecords.position++];
  return Events::kKey;
}

// Takes the console's waiting input events up to the first key press or
// change of size, without blocking. A console that reflows its rows on a
// resize moves an open line as a POSIX terminal does: the editor draws it again.
Events TakeInputEvents() {
  for (;;) {
    INPUT_RECORD record{};
    const Events next = NextInputRecord(record);
    if (next != Events::kKey) return next;
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      windowChanged = true;
      return Events::kResized;
    }
    if (record.EventType != KEY_EVENT) continue;  // mouse, focus and menu events
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const console::windows::KeyBytes bytes = keyTranslator.Translate(console::windows::KeyEvent{
        key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
        static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState});
    if (bytes.length == 0) continue;
    queuedKey.bytes = bytes;
    queuedKey.position = 0;
    queuedKey.repeatsLeft = key.wRepeatCount > 1 ? key.wRepeatCount - 1u : 0u;
    return Events::kKey;
  }
}

int ReadConsoleKeyByte(int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
  for (;;) {
    if (breakFlag) return kInterrupted;
    const int byte = NextQueuedByte();
    if (byte >= 0) return byte;
    const Events events = TakeInputEvents();
    if (events == Events::kGone) return kEndOfInput;
    if (events == Events::kKey) continue;
    if (events == Events::kResized) return kResized;
    DWORD wait = INFINITE;
    if (timeoutMs >= 0) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) return kTimedOut;
      wait = static_cast<DWORD>(deadline - now);
    }
    const HANDLE handles[] = {state.input, breakEvent};
    const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, wait);
    if (woken == WAIT_TIMEOUT) return kTimedOut;
    if (woken == WAIT_FAILED) return kEndOfInput;
  }
}

HANDLE StandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

// Standard input is read in a thread of its own, a block per request, so
// that a read statement waits for the block and for the break at once: a
// ReadFile on a pipe cannot be woken, and under wine a pipe cannot be peeked.
// The thread fills plainInput.bytes only while a read is pending, when the
// run has taken every byte before them.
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
PlainReader plainReader;

DWORD WINAPI ReadPlainBlocks(void*) {
  for (;;) {
    WaitForSingleObject(plainReader.wanted, INFINITE);
    DWORD count = 0;
    const bool read = ReadFile(StandardHandle(STD_INPUT_HANDLE), plainInput.bytes,
                               sizeof plainInput.bytes, &count, nullptr) != 0;
    plainReader.count = read ? count : 0;
    plainReader.error = read ? 0 : GetLastError();
    SetEvent(plainReader.done);
  }
}

bool StartPlainReader() {
  if (plainReader.thread != nullptr) return true;
  plainReader.wanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  plainReader.done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (plainReader.wanted != nullptr && plainReader.done != nullptr) {
    plainReader.thread = CreateThread(nullptr, 0, ReadPlainBlocks, nullptr, 0, nullptr);
  }
  if (plainReader.thread != nullptr) return true;
  readError = GetLastError();
  return false;
}

// Whether a failed read means there is no standard input: none was handed
// over, or, under wine, a closed descriptor 0 is a directory of wine's own,
// which no call can describe as a file.
bool NoStandardInput(DWORD error) {
  if (error == ERROR_INVALID_HANDLE) return true;
  if (error != ERROR_INVALID_FUNCTION) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  return !GetFileInformationByHandle(StandardHandle(STD_INPUT_HANDLE), &information) &&
         GetLastError() == ERROR_INVALID_HANDLE;
}

// What the block just read gives: 0 when it holds bytes, else the end or
// the failure as ReadConsoleByte tells them.
int TakePlainBlock() {
  if (plainReader.error == 0) {
    if (plainReader.count == 0) return kEndOfInput;
    plainInput.position = 0;
    plainInput.end = plainReader.count;
    return 0;
  }
  // A pipe whose writer has gone fails with ERROR_BROKEN_PIPE: the end too.
  const DWORD error = plainReader.error;
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || NoStandardInput(error)) {
    return kEndOfInput;
  }
  readError = error;
  return kReadFailed;
}

// Reads the next block of standard input, waiting at most timeoutMs
// (forever when negative): 0 once it is there, else what ReadConsoleByte
// gives instead of a byte. A read cut short by the time or the break goes
// on, and the next call waits for it.
int FillPlainInput(int timeoutMs) {
  if (StandardHandle(STD_INPUT_HANDLE) == INVALID_HANDLE_VALUE) return kEndOfInput;
  if (!StartPlainReader()) return kReadFailed;
  if (!plainReader.pending) {
    plainReader.fromPipe = GetFileType(StandardHandle(STD_INPUT_HANDLE)) == FILE_TYPE_PIPE;
    plainReader.pending = true;
    SetEvent(plainReader.wanted);
  }
  const HANDLE handles[] = {plainReader.done, breakEvent};
  const DWORD waited = breakEvent != nullptr ? 2 : 1;
  const DWORD wait =
      timeoutMs >= 0 && plainReader.fromPipe ? static_cast<DWORD>(timeoutMs) : INFINITE;
  const DWORD woken = WaitForMultipleObjects(waited, handles, FALSE, wait);
  if (woken == WAIT_TIMEOUT) return kTimedOut;
  if (woken == WAIT_OBJECT_0 + 1) return kInterrupted;
  if (woken != WAIT_OBJECT_0) {
    readError = GetLastError();
    return kReadFailed;
  }
  plainReader.pending = false;
  // A break that came with the end (closing the pipe's writer) is the break.
  if (breakFlag) return kInterrupted;
  return TakePlainBlock();
}

int ReadPlainByte(int timeoutMs) {
  if (breakFlag) return kInterrupted;
  if (plainInput.position == plainInput.end) {
    FlushConsole();  // the echo of the block used up goes out before the wait for the next
    const int filled = FillPlainInput(timeoutMs);
    if (filled != 0) return filled;
  }
  return static_cast<unsigned char>(plainInput.bytes[plainInput.position++]);
}

// Puts a file's position back to the first byte the run did not take, as
// the C library does for its streams; a pipe's read-ahead is lost.
void HandBackUnreadInput() {
  const std::size_t unread = plainInput.end - plainInput.position;
  const HANDLE input = StandardHandle(STD_INPUT_HANDLE);
  if (unread > 0 && GetFileType(input) == FILE_TYPE_DISK) {
    LARGE_INTEGER back{};
    back.QuadPart = -static_cast<LONGLONG>(unread);
    SetFilePointerEx(input, back, nullptr, FILE_CURRENT);
  }
  plainInput.position = plainInput.end = 0;
}

DWORD ErrorOrFault() {
  const DWORD error = GetLastError();
  return error != 0 ? error : ERROR_WRITE_FAULT;
}

// Writes all bytes to a file or pipe; false, with the error kept, when it stops.
bool WriteAllToFile(HANDLE file, const char* bytes, std::size_t count) {
  while (count > 0) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!WriteFile(file, bytes, piece, &written, nullptr) || written == 0) {
      if (lostOutputError == 0) lostOutputError = ErrorOrFault();
      return false;
    }
    bytes += written;
    count -= written;
  }
  return true;
}

void WriteToConsoleDevice(const char* bytes, std::size_t count) {
  if (state.scripted.write != nullptr) {
    state.scripted.write(bytes, count);
    return;
  }
  if (lostOutputError != 0) return;
  if (!IsConsole()) {
    WriteAllToFile(StandardHandle(STD_OUTPUT_HANDLE), bytes, count);
    return;
  }
  const bool written = state.virtualTerminal
                           ? console::windows::WriteUtf8(state.output, consoleDecoder, bytes, count)
                           : apiWriter.Write(state.output, state.attribute, bytes, count);
  if (!written) lostOutputError = ErrorOrFault();
}

// The program's name as a user types it: its file's name without ".exe".
void ProgramName(char* name, std::size_t size) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  const char* start = path;
  for (DWORD i = 0; i < length; ++i) {
    if (path[i] == '\\' || path[i] == '/') start = path + i + 1;
  }
  std::snprintf(name, size, "%s", start);
  const std::size_t nameLength = std::strlen(name);
  if (nameLength > 4 && _stricmp(name + nameLength - 4, ".exe") == 0) name[nameLength - 4] = '\0';
}

// The system's words for an error, without the period and line end it adds.
void ErrorText(DWORD error, char* text, std::size_t size) {
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, static_cast<DWORD>(size), nullptr);
  std::size_t end = length;
  while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ' ||
                     text[end - 1] == '.')) {
    --end;
  }
  if (end == 0) {
    std::snprintf(text, size, "error %lu", static_cast<unsigned long>(error));
  } else {
    text[end] = '\0';
  }
}

}  // namespace

bool HandleConsoleControl(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      breakFlag = true;
      if (breakEvent != nullptr) SetEvent(breakEvent);
      return true;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RestoreConsoleSettings();
      return false;  // the system ends the process as it would have
    default:
      return false;
  }
}

void OpenConsole() {
  // Started again: the first start's settings go back before they are taken anew.
  if (state.open) CloseConsole();
  ClearBreak();
  pendingOutput.Clear();
  queuedKey = QueuedKey{};
  inputRecords.position = inputRecords.end = 0;
  keyTranslator.Reset();
  if (state.scripted.read != nullptr) return;
  if (breakEvent == nullptr) breakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!OpenConsoleDevices()) {
    state.kind = ConsoleKind::kPlainStreams;
    state.window = kDefaultWindow;
  }
  SetConsoleCtrlHandler(ControlHandler, TRUE);
  previousExceptionFilter = SetUnhandledExceptionFilter(OnUnhandledException);
  previousAbortHandler = std::signal(SIGABRT, OnAbort);
  state.open = true;
}

void CloseConsole() {
  FlushConsole();
  if (state.scripted.read != nullptr || !state.open) return;
  state.open = false;
  RestoreConsoleSettings();
  SetUnhandledExceptionFilter(previousExceptionFilter);
  std::signal(SIGABRT, previousAbortHandler == SIG_ERR ? SIG_DFL : previousAbortHandler);
  SetConsoleCtrlHandler(ControlHandler, FALSE);
  HandBackUnreadInput();
  CloseDevice(state.input);
  CloseDevice(state.output);
}

ConsoleKind Kind() {
  return state.kind;
}

WindowSize Window() {
  if (windowChanged.exchange(false) && IsConsole()) state.window = WindowOf(state.output);
  return state.window;
}

bool WindowChanged() {
  return windowChanged;
}

int ReadConsoleByte(int timeoutMs) {
  if (state.scripted.read != nullptr) {
    return breakFlag ? kInterrupted : state.scripted.read(timeoutMs);
  }
  return IsConsole() ? ReadConsoleKeyByte(timeoutMs) : ReadPlainByte(timeoutMs);
}

std::string_view PlainInputReadAhead() {
  if (state.scripted.read != nullptr || IsConsole()) return {};
  return {plainInput.bytes + plainInput.position, plainInput.end - plainInput.position};
}

void TakePlainInput(std::size_t count) {
  plainInput.position += std::min(count, plainInput.end - plainInput.position);
}

void DiscardTypeAhead() {
  if (state.scripted.read != nullptr) {
    state.scripted.discard();
    return;
  }
  queuedKey = QueuedKey{};
  inputRecords.position = inputRecords.end = 0;
  if (IsConsole()) FlushConsoleInputBuffer(state.input);
}

void WriteConsole(const char* bytes, std::size_t count) {
  pendingOutput.Add(bytes, count, WriteToConsoleDevice);
}

void FlushConsole() {
  pendingOutput.Flush(WriteToConsoleDevice);
}

// The handle as it is, with no C library text mode between: the error
// line's CR LF reaches a file or pipe as exactly those two bytes.
void WriteStandardOutput(const char* bytes, std::size_t count) {
  WriteAllToFile(StandardHandle(STD_OUTPUT_HANDLE), bytes, count);
}

// Bytes as they are, without the C library's text mode: the same on every platform.
bool WriteStandardStream(StandardStream stream, const char* bytes, std::size_t count) {
  const DWORD handle = stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  return WriteAllToFile(StandardHandle(handle), bytes, count);
}

// The manual is a text file in the doc folder beside the program, and "/?"
// asks for the help, as it does of cmd's own commands.
HelpConventions Help() {
  return {"doc\\", ".txt", true};
}

namespace {

// "name: what: cause" in one write, as standard error is shared.
void ReportOnStandardError(const char* what, DWORD error) {
  char name[MAX_PATH];
  ProgramName(name, sizeof name);
  char cause[192];
  ErrorText(error, cause, sizeof cause);
  char line[512];
  const int length = std::snprintf(line, sizeof line, "%s: %s: %s\n", name, what, cause);
  if (length > 0) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(length, sizeof line - 1));
    WriteFile(StandardHandle(STD_ERROR_HANDLE), line, size, &written, nullptr);
  }
}

}  // namespace

bool ReportLostOutput() {
  if (lostOutputError == 0) return false;
  ReportOnStandardError("write error", lostOutputError);
  return true;
}

void ReportReadError() {
  ReportOnStandardError("read error", readError);
}

// The console's text is UTF-8 (code page 65001) while a program runs.
CharacterEncoding TerminalEncoding() {
  return CharacterEncoding::kUtf8;
}
bool IsPrintableByte(unsigned char) {
  return false;
}

TimeOfDay LocalTimeOfDay() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10u};
}

bool BreakRequested() {
  return breakFlag;
}
void RequestBreak() {
  breakFlag = true;
}
void ClearBreak() {
  breakFlag = false;
  if (breakEvent != nullptr) ResetEvent(breakEvent);
}

void ExitProcess(int code) {
  std::exit(code);
}

void UseScriptedTerminal(ConsoleKind kind, WindowSize window, ReadByteFunction read,
                         WriteBytesFunction write, DiscardFunction discard) {
  state.kind = kind;
  state.window = window;
  state.scripted = ScriptedTerminal{read, write, discard};
}

}  // namespace console::platform
