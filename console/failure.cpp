#include <console/failure.h>
#include "run_end.h"

#include "platform/platform.h"

namespace console {
namespace {

std::uint16_t ioError = 0;

}  // namespace

std::uint16_t PendingIoError() {
  return ioError;
}
void RaiseIoError(std::uint16_t code) {
  ioError = code;
}

ErrorLine FormatErrorLine(std::uint16_t code, Place place) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  ErrorLine line{};
  auto put = [&line](char c) { line.chars[line.length++] = c; };
  for (const char c : std::string_view("Runtime error ")) put(c);
  put(static_cast<char>('0' + code / 100 % 10));
  put(static_cast<char>('0' + code / 10 % 10));
  put(static_cast<char>('0' + code % 10));
  for (const char c : std::string_view(" at ")) put(c);
  for (int shift = 12; shift >= 0; shift -= 4) put(kHex[(place.segment >> shift) & 0xF]);
  put(':');
  for (int shift = 12; shift >= 0; shift -= 4) put(kHex[(place.offset >> shift) & 0xF]);
  for (const char c : std::string_view(".\r\n")) put(c);
  return line;
}

// What the console still holds is shown first: closing it flushes it. Text
// that could not be written is named after everything else was tried, and
// turns a clean end into kExitCodeWriteError; any other code says more.
void EndRun(std::uint8_t code, const RunEndReport& report) {
  platform::CloseConsole();
  if (report.errorLine != nullptr) {
    platform::WriteStandardOutput(report.errorLine->chars.data(), report.errorLine->length);
  }
  if (report.readFailed) platform::ReportReadError();
  const bool textLost = platform::ReportLostOutput();
  platform::ExitProcess(textLost && code == 0 ? kExitCodeWriteError : code);
}

void FailRun(std::uint16_t code, Place place) {
  const ErrorLine line = FormatErrorLine(code, place);
  EndRun(static_cast<std::uint8_t>(code & 0xFF), RunEndReport{.errorLine = &line});
}

}  // namespace console
