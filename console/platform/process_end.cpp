// The end of a run that is a process of its own (POSIX, Windows; a web page
// ends its run itself): the one line on standard error that says what was
// lost, and the exit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/system_console.h"

namespace console::platform {
namespace {

// "name: what: cause" in one write, as standard error is shared.
void ReportOnStandardError(const char* what, SystemError error) {
  char name[260];
  system_console::ProgramName(name, sizeof name);
  char cause[192];
  system_console::DescribeError(error, cause, sizeof cause);
  char line[512];
  const int length = std::snprintf(line, sizeof line, "%s: %s: %s\n", name, what, cause);
  if (length > 0) {
    system_console::WriteToStandardError(
        line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
  }
}

}  // namespace

bool ReportLostOutput() {
  if (LostOutputError() == 0) return false;
  ReportOnStandardError("write error", LostOutputError());
  return true;
}

void ReportReadError() {
  if (ReadError() != 0) ReportOnStandardError("read error", ReadError());
}

void EndProcess(int code) {
  std::exit(code);
}

}  // namespace console::platform
