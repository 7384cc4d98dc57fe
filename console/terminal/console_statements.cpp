#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <console/console.h>
#include <console/format_fixed.h>

#include "ext80/encoding.h"
#include "ext80/working_arithmetic.h"
#include "platform/platform.h"
#include "run/run_end.h"
#include "terminal/console_started.h"
#include "terminal/console_state.h"
#include "terminal/echo.h"
#include "terminal/keys.h"
#include "terminal/screen.h"

namespace console {
namespace {

using platform::ConsoleKind;

constexpr char kClearScreenSequence[] = "\x1b[H\x1b[2J";

void PutBlanks(int count) {
  for (int i = 0; i < count; ++i) PutCharacter(' ');
}

// The blanks before a text of `length` characters in `width`; none for a
// width of 0 or less, or a longer text.
void PutPaddingBefore(std::size_t length, int width) {
  if (width > 0 && static_cast<std::size_t>(width) > length) {
    PutBlanks(width - static_cast<int>(length));
  }
}

void PutPadded(std::string_view text, int width) {
  PutPaddingBefore(text.size(), width);
  PutText(text);
}

// Ctrl+Break found: discard type-ahead, show ^C and end with exit code 255.
// A break is the user's, not the program's: no fault of the arithmetic
// comes before it.
[[noreturn]] void EndByBreak() {
  platform::ClearBreak();
  platform::DiscardTypeAhead();
  PutText("^C\r\n");
  EndRun(kExitCodeBreak);
}

void ExamineBreak() {
  if (platform::BreakRequested()) EndByBreak();
}

// A fault still pending when the program returns from main or calls exit
// ends the run as a statement would, with the place 0000:0000, as no
// statement is left to name. Registered after the console's own exit
// handler, so it runs first, with the console still open.
void EndPendingFaultAtExit() {
  if (RunHasEnded()) return;
  const std::uint16_t code = PendingArithmeticError();
  if (code == 0) return;
  const ErrorLine line = FormatErrorLine(code, PlaceOfLine(0));
  EndRunWithinExit(static_cast<std::uint8_t>(code), RunEndReport{.errorLine = &line});
}

}  // namespace

void StartConsoleOnFirstUse() {
  ConsoleStart();
}

namespace output {
void EndByReadError() {
  EndRun(kExitCodeReadError, RunEndReport{.readFailed = true});
}
void ExamineBreak() {
  console::ExamineBreak();
}
}  // namespace output

void ConsoleStart() {
  // The first start makes every other ending of the run close the console.
  const bool firstStart = !consoleState.started;
  consoleState.started = true;
  // A run that ends without EndProgram (a return from main, exit, an
  // escaping exception) still has its text shown and the terminal put back.
  CloseConsoleAtEveryEnd();
  if (firstStart) static_cast<void>(std::atexit(EndPendingFaultAtExit));
  StartArithmetic();
  platform::OpenConsole();
  consoleState.Reset();
  const ConsoleKind kind = platform::Kind();
  Screen& screen = consoleState.screen;
  screen.window = platform::Window();
  screen.controlSequences = kind == ConsoleKind::kTerminal;
  screen.cells = kind != ConsoleKind::kPlainStreams;
  // Until the screen is cleared the cursor is somewhere below the shell's
  // last line; the bottom row is the safe guess for scrolling.
  screen.row = screen.window.rows - 1;
}

void ClearScreen(Place place) {
  Screen& screen = consoleState.screen;
  CheckArithmetic(place);
  EnsureConsoleStarted();
  if (screen.controlSequences) Emit(kClearScreenSequence, sizeof kClearScreenSequence - 1);
  screen.column = 0;
  screen.row = 0;
  ForgetLine();
  ExamineBreak();
}

void WriteText(std::string_view text, std::int16_t width, Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  PutPaddingBefore(CharacterCount(text), width);
  PutCharacters(text);
  ExamineBreak();
}

void WriteInteger(std::int32_t value, std::int16_t width, Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  char digits[12];
  std::size_t start = sizeof digits;
  // Work on the magnitude as unsigned so that the most negative value is exact.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    digits[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--start] = '-';
  PutPadded(std::string_view(digits + start, sizeof digits - start), width);
  ExamineBreak();
}

void WriteFixed(Ext80 value, std::int16_t width, std::int16_t decimals, Place place) {
  CheckArithmetic(place);
  // Without a fault raised, only a value made from bits or from a float
  // infinity is not a number; its text ("INF", "NAN") is never shown.
  if (!IsFinite(value.Bits())) [[unlikely]] {
    const bool infinity = ClassOf(value.Bits()) == Ext80Class::kInfinity;
    FailRun(infinity ? kErrorOverflow : kErrorInvalidOperation, place);
  }
  EnsureConsoleStarted();
  PutPadded(FormatFixed(value, decimals).View(), width);
  ExamineBreak();
}

void EndLine(Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  PutText("\r\n");
  ExamineBreak();
}

std::uint8_t WaitKey(Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  int& pendingKeyCode = consoleState.pendingKeyCode;
  if (pendingKeyCode >= 0) {
    const auto code = static_cast<std::uint8_t>(pendingKeyCode);
    pendingKeyCode = -1;
    return code;
  }
  FlushOutput();
  const platform::InputWaitNote note(platform::InputWait::kKey);
  Key key = ReadKey();
  // A continue or a resize is not a key press.
  while (key.event == KeyEvent::kContinued || key.event == KeyEvent::kResized) key = ReadKey();
  ExamineBreak();
  if (key.event == KeyEvent::kReadFailed) output::EndByReadError();
  if (key.event == KeyEvent::kEndOfInput)
    return kKeyCtrlZ;  // plain input ran out: Ctrl+Z, as DOS marks the end
  if (key.extended) {
    pendingKeyCode = key.secondCode;
    return 0;
  }
  return key.code;
}

void CheckIo(Place place) {
  CheckArithmetic(place);
  EnsureConsoleStarted();
  FlushOutput();
  const std::uint16_t code = PendingIoError();
  if (code == 0) return;
  RaiseIoError(0);
  FailRun(code, place);
}

void EndProgram(int code, Place place) {
  CheckArithmetic(place);
  if (code < 0 || code > 255) FailRun(kErrorInvalidOperation, place);
  EndRun(static_cast<std::uint8_t>(code));
}

}  // namespace console
