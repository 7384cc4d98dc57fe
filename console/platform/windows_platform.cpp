// The platform seam over the Windows console: CONIN$ and CONOUT$ with raw
// key events, or the plain standard handles where there is no console. The
// plain input and the standard streams have files of their own
// (windows_platform_*.cpp).
#include "platform/windows_platform.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/system_console.h"

namespace console::platform {
namespace windows_side {

State state;
SharedFlags sharedFlags;

namespace {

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

void RestoreConsoleSettings() {
  if (!sharedFlags.settingsChanged.exchange(false)) return;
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
  return state.previousExceptionFilter != nullptr ? state.previousExceptionFilter(exception)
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
  sharedFlags.settingsChanged = true;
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
  QueuedKey& key = state.queuedKey;
  if (key.position == key.bytes.length) {
    if (key.repeatsLeft == 0) return -1;
    --key.repeatsLeft;
    key.position = 0;
  }
  return static_cast<unsigned char>(key.bytes.bytes[key.position++]);
}

enum class Events { kKey, kResized, kNone, kGone };

// The next input record (kKey, whatever its kind), from the batch read or,
// when it is used up, from as many of the console's waiting ones as the
// batch holds; kNone when none waits, as it never blocks.
Events NextInputRecord(INPUT_RECORD& record) {
  InputRecords& batch = state.inputRecords;
  if (batch.position == batch.end) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(state.input, &waiting)) return Events::kGone;
    if (waiting == 0) return Events::kNone;
    DWORD read = 0;
    if (!ReadConsoleInputW(state.input, batch.records, std::min(waiting, kInputRecordBatch),
                           &read)) {
      return Events::kGone;
    }
    if (read == 0) return Events::kNone;
    batch.position = 0;
    batch.end = read;
  }
  record = batch.records[batch.position++];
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
      sharedFlags.windowChanged = true;
      return Events::kResized;
    }
    if (record.EventType != KEY_EVENT) continue;  // mouse, focus and menu events
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const console::windows::KeyBytes bytes =
        state.keyTranslator.Translate(console::windows::KeyEvent{
            key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
            static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState});
    if (bytes.length == 0) continue;
    state.queuedKey.bytes = bytes;
    state.queuedKey.position = 0;
    state.queuedKey.repeatsLeft = key.wRepeatCount > 1 ? key.wRepeatCount - 1u : 0u;
    return Events::kKey;
  }
}

int ReadConsoleKeyByte(int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
  for (;;) {
    if (BreakRequested()) return kInterrupted;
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
    const HANDLE handles[] = {state.input, state.breakEvent};
    const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, wait);
    if (woken == WAIT_TIMEOUT) return kTimedOut;
    if (woken == WAIT_FAILED) return kEndOfInput;
  }
}

void ForgetTypedKeys() {
  state.queuedKey = QueuedKey{};
  state.inputRecords.position = state.inputRecords.end = 0;
}

}  // namespace
}  // namespace windows_side

using namespace windows_side;

bool HandleConsoleControl(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RequestBreak();
      if (state.breakEvent != nullptr) SetEvent(state.breakEvent);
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

namespace system_console {

bool IsOpen() {
  return state.open;
}

void Open() {
  ForgetTypedKeys();
  state.keyTranslator.Reset();
  if (state.breakEvent == nullptr) state.breakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!OpenConsoleDevices()) {
    state.kind = ConsoleKind::kPlainStreams;
    state.window = kDefaultWindow;
  }
  SetConsoleCtrlHandler(ControlHandler, TRUE);
  state.previousExceptionFilter = SetUnhandledExceptionFilter(OnUnhandledException);
  state.previousAbortHandler = std::signal(SIGABRT, OnAbort);
  state.open = true;
}

void Close() {
  if (!state.open) return;
  state.open = false;
  RestoreConsoleSettings();
  SetUnhandledExceptionFilter(state.previousExceptionFilter);
  std::signal(SIGABRT,
              state.previousAbortHandler == SIG_ERR ? SIG_DFL : state.previousAbortHandler);
  SetConsoleCtrlHandler(ControlHandler, FALSE);
  HandBackUnreadInput();
  CloseDevice(state.input);
  CloseDevice(state.output);
}

ConsoleKind Kind() {
  return state.kind;
}

WindowSize Window() {
  if (sharedFlags.windowChanged.exchange(false) && IsConsole())
    state.window = WindowOf(state.output);
  return state.window;
}

bool WindowChanged() {
  return sharedFlags.windowChanged;
}

int ReadByte(int timeoutMs) {
  return IsConsole() ? ReadConsoleKeyByte(timeoutMs) : ReadPlainByte(timeoutMs);
}

void DiscardTypeAhead() {
  ForgetTypedKeys();
  if (IsConsole()) FlushConsoleInputBuffer(state.input);
}

void Write(const char* bytes, std::size_t count) {
  if (LostOutputError() != 0) return;
  if (!IsConsole()) {
    WriteAllToFile(StandardHandle(STD_OUTPUT_HANDLE), bytes, count);
    return;
  }
  const bool written =
      state.virtualTerminal
          ? console::windows::WriteUtf8(state.output, state.consoleDecoder, bytes, count)
          : state.apiWriter.Write(state.output, state.attribute, bytes, count);
  if (!written) NoteLostOutput(ErrorOrFault());
}

// The break's event, manual-reset, is put back with the flag.
void BreakCleared() {
  if (state.breakEvent != nullptr) ResetEvent(state.breakEvent);
}

}  // namespace system_console

// The manual is a text file in the doc folder beside the program, and "/?"
// asks for the help, as it does of cmd's own commands.
HelpConventions Help() {
  return {"doc\\", ".txt", true};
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

// A console's user learns what is wanted from the program's own prompt.
void NoteInputWait(InputWait) {}

}  // namespace console::platform
