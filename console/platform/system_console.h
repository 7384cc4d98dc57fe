// Private to the platform seam: what each system's side (POSIX, Windows, a
// web page) gives the calls all sides share (platform.cpp), which put the
// scripted terminal in the system console's place while a test has set one.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace console::platform {

// errno or GetLastError: why an output or an input failed, 0 for no failure.
using SystemError = unsigned long;

// The first failure that lost console text or the error line: from then on
// the side tries nothing more on that output, and the run's end reports it.
void NoteLostOutput(SystemError error);
SystemError LostOutputError();
// Why the input could not be read, for ReportReadError (0: it could).
void SetReadError(SystemError error);
SystemError ReadError();

namespace system_console {

// The system's own console, while no script stands in its place.
bool IsOpen();
// After platform.cpp has cleared the break and the output collected.
void Open();
// After platform.cpp has flushed the output collected.
void Close();
ConsoleKind Kind();
WindowSize Window();
bool WindowChanged();
int ReadByte(int timeoutMs);
void DiscardTypeAhead();
// All bytes straight to the device: the collected output's one write.
void Write(const char* bytes, std::size_t count);
// ClearBreak's part of the side: whatever the break woke is put back to sleep.
void BreakCleared();

// The error line's parts where a run is a process (process_end.cpp): the
// program's name as the user typed it, the system's words for an error, and
// the line's one write to standard error, whose failure nothing can report.
void ProgramName(char* name, std::size_t size);
void DescribeError(SystemError error, char* text, std::size_t size);
void WriteToStandardError(const char* bytes, std::size_t count);

}  // namespace system_console
}  // namespace console::platform
