// The Windows side's plain input: standard input, when there is no console,
// read a block at a time by a thread of its own (windows_platform.h says why).
#include "platform/plain_input.h"
#include "platform/platform.h"
#include "platform/system_console.h"
#include "platform/windows_platform.h"

namespace console::platform::windows_side {
namespace {

DWORD WINAPI ReadPlainBlocks(void*) {
  PlainReader& reader = state.plainReader;
  for (;;) {
    WaitForSingleObject(reader.wanted, INFINITE);
    DWORD count = 0;
    const bool read = ReadFile(StandardHandle(STD_INPUT_HANDLE), PlainInput().Space(),
                               kPlainInputBlock, &count, nullptr) != 0;
    reader.count = read ? count : 0;
    reader.error = read ? 0 : GetLastError();
    SetEvent(reader.done);
  }
}

bool StartPlainReader() {
  PlainReader& reader = state.plainReader;
  if (reader.thread != nullptr) return true;
  reader.wanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  reader.done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (reader.wanted != nullptr && reader.done != nullptr) {
    reader.thread = CreateThread(nullptr, 0, ReadPlainBlocks, nullptr, 0, nullptr);
  }
  if (reader.thread != nullptr) return true;
  SetReadError(GetLastError());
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
  const PlainReader& reader = state.plainReader;
  if (reader.error == 0) {
    if (reader.count == 0) return kEndOfInput;
    PlainInput().Filled(reader.count);
    return 0;
  }
  // A pipe whose writer has gone fails with ERROR_BROKEN_PIPE: the end too.
  const DWORD error = reader.error;
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || NoStandardInput(error)) {
    return kEndOfInput;
  }
  SetReadError(error);
  return kReadFailed;
}

// Reads the next block of standard input, waiting at most timeoutMs
// (forever when negative): 0 once it is there, else what ReadConsoleByte
// gives instead of a byte. A read cut short by the time or the break goes
// on, and the next call waits for it.
int FillPlainInput(int timeoutMs) {
  PlainReader& reader = state.plainReader;
  if (StandardHandle(STD_INPUT_HANDLE) == INVALID_HANDLE_VALUE) return kEndOfInput;
  if (!StartPlainReader()) return kReadFailed;
  if (!reader.pending) {
    reader.fromPipe = GetFileType(StandardHandle(STD_INPUT_HANDLE)) == FILE_TYPE_PIPE;
    reader.pending = true;
    SetEvent(reader.wanted);
  }
  const HANDLE handles[] = {reader.done, state.breakEvent};
  const DWORD waited = state.breakEvent != nullptr ? 2 : 1;
  const DWORD wait = timeoutMs >= 0 && reader.fromPipe ? static_cast<DWORD>(timeoutMs) : INFINITE;
  const DWORD woken = WaitForMultipleObjects(waited, handles, FALSE, wait);
  if (woken == WAIT_TIMEOUT) return kTimedOut;
  if (woken == WAIT_OBJECT_0 + 1) return kInterrupted;
  if (woken != WAIT_OBJECT_0) {
    SetReadError(GetLastError());
    return kReadFailed;
  }
  reader.pending = false;
  // A break that came with the end (closing the pipe's writer) is the break.
  if (BreakRequested()) return kInterrupted;
  return TakePlainBlock();
}

}  // namespace

int ReadPlainByte(int timeoutMs) {
  if (BreakRequested()) return kInterrupted;
  PlainInputBlock& block = PlainInput();
  if (block.UsedUp()) {
    FlushConsole();  // the echo of the block used up goes out before the wait for the next
    const int filled = FillPlainInput(timeoutMs);
    if (filled != 0) return filled;
  }
  return block.TakeByte();
}

// Puts a file's position back to the first byte the run did not take, as
// the C library does for its streams; a pipe's read-ahead is lost.
void HandBackUnreadInput() {
  PlainInputBlock& block = PlainInput();
  const std::size_t unread = block.Unread();
  const HANDLE input = StandardHandle(STD_INPUT_HANDLE);
  if (unread > 0 && GetFileType(input) == FILE_TYPE_DISK) {
    LARGE_INTEGER back{};
    back.QuadPart = -static_cast<LONGLONG>(unread);
    SetFilePointerEx(input, back, nullptr, FILE_CURRENT);
  }
  block.Forget();
}

}  // namespace console::platform::windows_side
