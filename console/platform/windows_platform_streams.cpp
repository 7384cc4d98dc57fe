// The Windows side's standard streams: files, pipes or a console, written as
// they are, with no C library text mode between; and the error line's parts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/system_console.h"
#include "platform/windows_platform.h"

namespace console::platform {
namespace windows_side {

HANDLE StandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

DWORD ErrorOrFault() {
  const DWORD error = GetLastError();
  return error != 0 ? error : ERROR_WRITE_FAULT;
}

bool WriteAllToFile(HANDLE file, const char* bytes, std::size_t count) {
  while (count > 0) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!WriteFile(file, bytes, piece, &written, nullptr) || written == 0) {
      NoteLostOutput(ErrorOrFault());
      return false;
    }
    bytes += written;
    count -= written;
  }
  return true;
}

}  // namespace windows_side

using namespace windows_side;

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

namespace system_console {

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
void DescribeError(SystemError error, char* text, std::size_t size) {
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error), 0, text, static_cast<DWORD>(size), nullptr);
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

void WriteToStandardError(const char* bytes, std::size_t count) {
  DWORD written = 0;
  WriteFile(StandardHandle(STD_ERROR_HANDLE), bytes, static_cast<DWORD>(count), &written, nullptr);
}

}  // namespace system_console
}  // namespace console::platform
