// The Windows programs as a user sees them: each run under wine in a real
// pseudo-terminal, its console drawn by wine's console onto the terminal and
// rendered by libvterm. The screens must be those of the POSIX build.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "program_lines.h"
#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::SessionOptions;
using harness::TerminalSession;

// A first start may have to bring wine's server up.
constexpr auto kStartTimeout = 60s;

const std::vector<std::string>& kLoopsumLines = model::LoopsumLines();

// Loaded, wine now and then ends with 1 before the program has written a
// byte. The programs themselves never end so on a terminal (they clear the
// screen first), so such a start is made once more, and said.
std::unique_ptr<TerminalSession> StartUnderWine(const std::string& program,
                                                const SessionOptions& options = {}) {
  auto session = std::make_unique<TerminalSession>(program, options);
  session->WaitForScreen(
      [&](const std::vector<std::string>&) {
        return !session->RawOutput().empty() || !session->ProgramExists();
      },
      kStartTimeout);
  if (!session->RawOutput().empty()) return session;
  const harness::ExitStatus status = session->WaitForExit(1s);
  if (status.exited && status.code == 1) {
    std::fprintf(stderr, "wine ended with 1 before %s wrote anything; started again\n",
                 program.c_str());
    session = std::make_unique<TerminalSession>(program, options);
  }
  return session;
}

std::vector<std::string> Screen(std::vector<std::string> lines, int rows = 25) {
  lines.resize(static_cast<std::size_t>(rows));
  return lines;
}

std::string ErrorLine(int code) {
  return "Runtime error " + std::to_string(code) + " at " + PIECEWISE_READ_PLACE + ".";
}

// Longer than the key decoder's wait for the rest of a key, so that an Esc
// typed before a pause stands alone.
void Pause() {
  std::this_thread::sleep_for(150ms);
}

// wine's console makes the terminal raw only once the program first waits
// for a key, a moment after its screen is shown; a key typed before that is
// echoed by the terminal itself. Its raw mode leaves ISIG on: Ctrl+C reaches
// the program as the interrupt signal, which wine turns into the console's
// Ctrl+C event.
bool WaitForWineRawMode(const TerminalSession& session) {
  return harness::WaitUntil([&] { return harness::KeysUnechoed(session.SettingsNow()); });
}

// The run exits with `code`, the settings back and no typed byte left unread.
void ExpectEnd(TerminalSession& session, int code) {
  harness::ExpectExited(session, code, 30s);
  EXPECT_EQ(session.UnreadInput(), "");
}

struct WaitingLoopsum {
  explicit WaitingLoopsum(SessionOptions options = {})
      : owner(StartUnderWine(LOOPSUM_PATH, options)), session(*owner) {
    EXPECT_TRUE(session.WaitForRow(11, kLoopsumLines[11], kStartTimeout)) << session.Diagnosis();
    EXPECT_TRUE(WaitForWineRawMode(session));
  }
  std::unique_ptr<TerminalSession> owner;
  TerminalSession& session;
};

TEST(WindowsLoopsum, ShowsTheTwelveLinesAndEndsWithExitCodeZeroAfterAKey) {
  WaitingLoopsum run;
  EXPECT_EQ(run.session.Screen(), Screen(kLoopsumLines));
  EXPECT_EQ(run.session.Cursor(), std::make_pair(12, 0));
  run.session.Type("x");
  ExpectEnd(run.session, 0);
  EXPECT_EQ(run.session.Screen(), Screen(kLoopsumLines)) << "the screen is left as it is";
}

// Not Ctrl+Z: wine's raw mode leaves the terminal's signals on, so there it
// stops wine itself.
TEST(WindowsLoopsum, ExtendedAndControlKeysEndTheWaitWhole) {
  for (const char* key : {"\x1b[A", "\x1b[15~", "\x1b[1;5C", "\x1bx", "\x7f", "\x13", "\xc3\xa9"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    WaitingLoopsum run;
    run.session.Type(key);
    ExpectEnd(run.session, 0);
    EXPECT_EQ(run.session.Screen(), Screen(kLoopsumLines));
  }
}

TEST(WindowsLoopsum, CtrlCAtTheKeyWaitShowsCaretCAndEndsWith255) {
  WaitingLoopsum run;
  run.session.Type("\x03");
  ExpectEnd(run.session, 255);
  std::vector<std::string> expected = kLoopsumLines;
  expected.push_back("^C");
  EXPECT_EQ(run.session.Screen(), Screen(expected));
}

// wine turns the interrupt signal into the console's Ctrl+C event.
TEST(WindowsLoopsum, InterruptSignalEndsTheRunAsCtrlBreakDoes) {
  WaitingLoopsum run;
  run.session.SendSignal(SIGINT);
  ExpectEnd(run.session, 255);
  EXPECT_TRUE(run.session.WaitForRow(12, "^C")) << run.session.Diagnosis();
}

TEST(WindowsLoopsum, NarrowTerminalWrapsAtItsOwnWidthAndAShortOneScrolls) {
  SessionOptions options;
  options.columns = 20;
  options.rows = 10;
  const auto started = StartUnderWine(LOOPSUM_PATH, options);
  TerminalSession& session = *started;
  ASSERT_TRUE(session.WaitForRow(8, "s =  0.075", kStartTimeout)) << session.Diagnosis();
  ASSERT_TRUE(session.WaitForRow(6, "for ... downto ... d")) << session.Diagnosis();
  ASSERT_TRUE(WaitForWineRawMode(session));
  session.Type("q");
  ExpectEnd(session, 0);
  const std::vector<std::string> expected = {"repeat ... until ...",
                                             "",
                                             "s =  0.075",
                                             "for ... to ... do ..",
                                             ".",
                                             "s =  0.075",
                                             "for ... downto ... d",
                                             "o ...",
                                             "s =  0.075",
                                             ""};
  EXPECT_EQ(session.Screen(), expected);
}

TEST(WindowsLoopsum, WithoutAConsoleWritesThePlainLinesAndEndsAtEndOfInput) {
  const harness::PlainRun run = harness::RunWithoutTerminal(LOOPSUM_PATH, "", kStartTimeout);
  EXPECT_TRUE(run.status.exited);
  EXPECT_EQ(run.status.code, 0);
  std::string expected;
  for (const std::string& line : kLoopsumLines) expected += line + "\r\n";
  EXPECT_EQ(run.standardOutput, expected);
  EXPECT_EQ(run.standardError, "");
}

// A run with no terminal, as RunWithoutTerminal makes it, but with its
// standard input closed (`<&-`) or a pipe the test holds open with the bytes
// written into it, so that only the program can end the run.
enum class HeldInput { kClosed, kOpenPipe };

class HeldInputRun {
 public:
  HeldInputRun(const std::string& program, HeldInput held, std::string_view bytes = "") {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      setsid();  // no controlling terminal
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      if (held == HeldInput::kOpenPipe) {
        dup2(in[0], STDIN_FILENO);
      } else {
        close(STDIN_FILENO);
      }
      for (int fd = 3; fd < 256; ++fd) close(fd);
      execl(WINE_LAUNCHER, WINE_LAUNCHER, program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    output_ = out[0];
    error_ = err[0];
    signal(SIGPIPE, SIG_IGN);
    if (write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      ADD_FAILURE() << "the input pipe took not all of " << testing::PrintToString(bytes);
    }
  }
  ~HeldInputRun() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {input_, output_, error_}) close(fd);
  }
  HeldInputRun(const HeldInputRun&) = delete;
  HeldInputRun& operator=(const HeldInputRun&) = delete;

  // Reads standard output until it ends with the text.
  bool WaitForOutputEnding(std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!output.ends_with(text) && std::chrono::steady_clock::now() < deadline) Pump();
    return output.ends_with(text);
  }
  void SendSignal(int signal) { kill(pid_, signal); }
  // Waits for the end of both streams and of the run; the input stays open.
  harness::ExitStatus WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while ((outputOpen_ || errorOpen_) && std::chrono::steady_clock::now() < deadline) Pump();
    harness::ExitStatus status;
    int waited = 0;
    while (!ended_ && std::chrono::steady_clock::now() < deadline) {
      ended_ = waitpid(pid_, &waited, WNOHANG) == pid_;
      if (!ended_) std::this_thread::sleep_for(5ms);
    }
    status.timedOut = !ended_;
    status.exited = ended_ && WIFEXITED(waited);
    if (status.exited) status.code = WEXITSTATUS(waited);
    return status;
  }

  std::string output;
  std::string error;

 private:
  void Pump() {
    pollfd fds[2] = {{outputOpen_ ? output_ : -1, POLLIN, 0},
                     {errorOpen_ ? error_ : -1, POLLIN, 0}};
    if (poll(fds, 2, 50) <= 0) return;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        (i == 0 ? outputOpen_ : errorOpen_) = false;
      } else {
        (i == 0 ? output : error).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }

  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, error_ = -1;
  bool outputOpen_ = true, errorOpen_ = true;
  bool ended_ = false;
};

std::string PlainLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// As on POSIX: a break while a read waits on a pipe that stays open ends the
// run at once, not when the input ends; wine gives the interrupt signal to
// the program as Ctrl+C. The bytes typed into the open line are not echoed.
TEST(WindowsPlainStreams, InterruptSignalWhileAReadWaitsOnAnOpenPipeEndsTheRunWith255) {
  const struct {
    const char* program;
    const char* bytes;
    std::string waiting;  // the output when the read waits
  } cases[] = {
      {PIECEWISE_PATH, "12", "input x\r\nx = "},
      {LOOPSUM_PATH, "", PlainLines(kLoopsumLines)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    HeldInputRun run(c.program, HeldInput::kOpenPipe, c.bytes);
    ASSERT_TRUE(run.WaitForOutputEnding(c.waiting, kStartTimeout)) << run.output << run.error;
    run.SendSignal(SIGINT);
    const harness::ExitStatus status = run.WaitForExit(30s);
    EXPECT_FALSE(status.timedOut) << "still reading the open pipe";
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 255);
    EXPECT_EQ(run.output, c.waiting + "^C\r\n");
    EXPECT_EQ(run.error, "");
  }
}

// A closed standard input is the end of the input, as on POSIX.
TEST(WindowsPlainStreams, ClosedStandardInputIsTheEndOfTheInput) {
  const struct {
    const char* program;
    int code;
    std::string output;
  } cases[] = {
      {LOOPSUM_PATH, 0, PlainLines(kLoopsumLines)},
      {PIECEWISE_PATH, 106, PlainLines({"input x", "x = ", ErrorLine(106)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    HeldInputRun run(c.program, HeldInput::kClosed);
    const harness::ExitStatus status = run.WaitForExit(kStartTimeout);
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.error, "");
  }
}

// Starts piecewise and waits for its prompt.
struct WaitingPiecewise {
  explicit WaitingPiecewise(SessionOptions options = {})
      : owner(StartUnderWine(PIECEWISE_PATH, options)), session(*owner) {
    EXPECT_TRUE(session.WaitForRow(1, "x =", kStartTimeout)) << session.Diagnosis();
    EXPECT_TRUE(WaitForWineRawMode(session));
  }
  std::unique_ptr<TerminalSession> owner;
  TerminalSession& session;
};

TEST(WindowsPiecewise, TypedLinesAndThePrintedF) {
  const struct {
    const char* typed;
    const char* f;
  } cases[] = {
      {"0", "-0.785"},    {"1", " 2.485"},     {"2", " 0.997"},
      {"0.5", "-1.107"},  {"-1", "-0.464"},    {"7 and further words", " 0.963"},
      {"1E30", " 0.540"}, {"1E-39", "-0.785"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    WaitingPiecewise run;
    EXPECT_EQ(run.session.Cursor(), std::make_pair(1, 4)) << "the prompt waits after its blank";
    run.session.Type(std::string(c.typed) + "\r");
    ASSERT_TRUE(run.session.WaitForRow(2, std::string("f = ") + c.f)) << run.session.Diagnosis();
    EXPECT_EQ(run.session.Screen(),
              Screen({"input x", std::string("x = ") + c.typed, std::string("f = ") + c.f}));
    run.session.Type(" ");
    ExpectEnd(run.session, 0);
  }
}

TEST(WindowsLineEditor, EditingKeysGiveTheLineThePcEditorWould) {
  const struct {
    const char* name;
    std::vector<std::string> keys;  // typed with pauses between them, then Enter
    const char* line;
    const char* f;
  } cases[] = {
      {"Backspace, then keys ignored whole: Left, Delete, F5",
       {"9\x7f\x1b[D\x1b[3~\x1b[15~2"},
       "x = 2",
       " 0.997"},
      {"Esc alone rubs the line out", {"123", "\x1b", "2"}, "x = 2", " 0.997"},
      {"Ctrl+A rubs the line out",
       {"45\x01"
        "3"},
       "x = 3",
       " 1.000"},
      {"Ctrl+S rubs one character out", {"34\x13"}, "x = 3", " 1.000"},
      {"Ctrl+D types the last line's next character again", {"21\x01\x04"}, "x = 2", " 0.997"},
      {"Ctrl+F types the rest of the last line again", {"3\x01\x06"}, "x = 3", " 1.000"},
      {"Alt+x, Ctrl+Right and Home are ignored whole",
       {"1\x1bx\x1b[1;5C\x1b[H"},
       "x = 1",
       " 2.485"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WaitingPiecewise run;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      if (i > 0) Pause();
      run.session.Type(c.keys[i]);
    }
    Pause();
    run.session.Type("\r");
    ASSERT_TRUE(run.session.WaitForRow(2, std::string("f = ") + c.f)) << run.session.Diagnosis();
    EXPECT_EQ(run.session.Screen()[1], c.line);
    run.session.Type("k");
    ExpectEnd(run.session, 0);
  }
}

TEST(WindowsLineEditor, CtrlCWhileTypingShowsCaretCAndEndsWith255) {
  WaitingPiecewise run;
  run.session.Type("12");
  ASSERT_TRUE(run.session.WaitForRow(1, "x = 12")) << run.session.Diagnosis();
  run.session.Type("\x03");
  ExpectEnd(run.session, 255);
  EXPECT_EQ(run.session.Screen(), Screen({"input x", "x = 12^C"}));
}

// A paste of thousands of keys, which the console's input records bring in
// batches: every key is read, in its order. Digits and Backspaces come in a
// fixed pseudo-random order, so a key lost, doubled or moved leaves another line.
TEST(WindowsLineEditor, ALongPasteIsReadWholeAndInOrder) {
  constexpr std::size_t kKeys = 6000;
  constexpr std::size_t kLongestLine = 70;  // one row, below the line's limit
  std::string paste = "0.";
  std::string line = paste;
  std::uint32_t seed = 2024;
  while (paste.size() < kKeys) {
    seed = seed * 1103515245u + 12345u;
    const unsigned draw = (seed >> 16) % 20;
    const bool rubOut = line.size() >= kLongestLine || (draw >= 10 && line.size() > 2);
    if (rubOut) {
      paste += '\x7f';
      line.pop_back();
    } else {
      paste += static_cast<char>('0' + draw % 10);
      line += paste.back();
    }
  }
  WaitingPiecewise run;
  run.session.Type(paste + "\r");
  ASSERT_TRUE(run.session.WaitForScreen(
      [](const std::vector<std::string>& rows) { return rows[2].starts_with("f = "); }, 120s))
      << run.session.Diagnosis();
  EXPECT_EQ(run.session.Screen()[1], "x = " + line);
  run.session.Type("k");
  ExpectEnd(run.session, 0);
}

// The error line on a redirected standard output: its bytes exactly, CR LF
// and no C library's text mode between.
TEST(WindowsRunTimeError, ErrorLineBytesOnStandardOutputAndItsExitCode) {
  const struct {
    const char* typed;
    int code;
  } cases[] = {{"abc", 106}, {"1E39", 205}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    SessionOptions options;
    options.standardOutputToFile = true;
    WaitingPiecewise run(options);
    run.session.Type(std::string(c.typed) + "\r");
    ExpectEnd(run.session, c.code);
    EXPECT_EQ(run.session.StandardOutput(), ErrorLine(c.code) + "\r\n");
    EXPECT_EQ(run.session.Screen(), Screen({"input x", std::string("x = ") + c.typed}));
  }
}

TEST(WindowsRunTimeError, ErrorLineOnTheTerminalWhenStandardOutputIsIt) {
  WaitingPiecewise run;
  run.session.Type("abc\r");
  ExpectEnd(run.session, 106);
  EXPECT_TRUE(run.session.WaitForText(ErrorLine(106))) << run.session.Diagnosis();
}

// The time of day just before and just after the run bound the seed: some
// hundredth in that window gives the matrix shown.
// An exercise that returns 3 from main after its key wait: the console
// handed back, its last line shown, its own exit code.
TEST(WindowsEnding, ReturnFromMainAfterAKeyKeepsItsCodeAndItsText) {
  SessionOptions options;
  options.arguments = {"return-3-after-a-key"};
  const std::unique_ptr<TerminalSession> session = StartUnderWine(ENDING_WAYS_PATH, options);
  ASSERT_TRUE(session->WaitForRow(0, "a key:", kStartTimeout)) << session->Diagnosis();
  ASSERT_TRUE(WaitForWineRawMode(*session)) << session->Diagnosis();
  session->Type("k");
  ExpectEnd(*session, 3);
  EXPECT_TRUE(session->WaitForRow(1, "before the end: return-3-after-a-key", 1s))
      << session->Diagnosis();
}

TEST(WindowsMatrows, ShowsTheMatrixOfAMomentOfItsRun) {
  SessionOptions options;
  options.environment = {"TZ=UTC"};
  const long long first = model::HundredthsNow();
  const auto started = StartUnderWine(MATROWS_PATH, options);
  TerminalSession& session = *started;
  ASSERT_TRUE(session.WaitForText("index min: ", kStartTimeout)) << session.Diagnosis();
  const long long last = model::HundredthsNow();
  const std::vector<std::string> screen = session.Screen();
  ASSERT_TRUE(WaitForWineRawMode(session));
  bool matched = false;
  for (long long h = first; h <= last && !matched; ++h) {
    matched = screen == Screen(model::MatrowsLines(model::TimeOfDayAt(h)));
  }
  EXPECT_TRUE(matched) << "no hundredth between the start and the last line gives this screen:\n"
                       << testing::PrintToString(screen);
  session.Type("\r");
  ExpectEnd(session, 0);
}

// The answers are the same bytes as on every other platform: lines end in LF.
TEST(WindowsCommandLine, HelpAndVersionWithoutAConsole) {
  for (const char* name : {"loopsum", "matrows", "piecewise"}) {
    SCOPED_TRACE(name);
    const std::string path =
        fs::path(LOOPSUM_PATH).parent_path().parent_path() / name / (std::string(name) + ".exe");
    const harness::PlainRun version =
        harness::RunWithoutTerminal(path, "", kStartTimeout, {"--version"});
    EXPECT_EQ(version.status.code, 0);
    EXPECT_EQ(version.standardOutput, std::string(name) + " " + PROJECT_VERSION + "\n");
    const harness::PlainRun help = harness::RunWithoutTerminal(path, "", kStartTimeout, {"--help"});
    EXPECT_EQ(help.status.code, 0);
    EXPECT_EQ(help.standardOutput.rfind(std::string("Usage: ") + name + " [OPTION]\n", 0), 0u)
        << help.standardOutput;
    EXPECT_NE(help.standardOutput.find("      --version  output version information and exit\n"),
              std::string::npos);
    EXPECT_TRUE(help.standardOutput.ends_with(std::string("\n\nFull documentation: doc\\") + name +
                                              ".txt\n"))
        << help.standardOutput;
    // "/?" asks for the help as Windows' own commands take it.
    const harness::PlainRun slashQuestionMark =
        harness::RunWithoutTerminal(path, "", kStartTimeout, {"/?"});
    EXPECT_EQ(slashQuestionMark.status.code, 0);
    EXPECT_EQ(slashQuestionMark.standardOutput, help.standardOutput);
    EXPECT_EQ(slashQuestionMark.standardError, "");
  }
}

// Any other argument is ignored, "/?" after "--" and other slash words too:
// the run is the one without arguments, at a console and without one.
TEST(WindowsCommandLine, OtherArgumentsLeaveTheRunAsWithoutArguments) {
  const std::vector<std::string> ignored[] = {
      {"extra"}, {"--no-such-option"},  {"-x", "y"},  {"--", "--help"},
      {"-"},     {"--he=lp", "1", "2"}, {"--", "/?"}, {"/h"},
      {"--h"},
  };
  const harness::PlainRun bareLoopsum =
      harness::RunWithoutTerminal(LOOPSUM_PATH, "", kStartTimeout);
  const harness::PlainRun barePiecewise =
      harness::RunWithoutTerminal(PIECEWISE_PATH, "2\n", kStartTimeout);
  ASSERT_EQ(bareLoopsum.status.code, 0);
  ASSERT_EQ(barePiecewise.status.code, 0);
  for (const std::vector<std::string>& arguments : ignored) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    SessionOptions options;
    options.arguments = arguments;
    {
      WaitingLoopsum run(options);
      EXPECT_EQ(run.session.Screen(), Screen(kLoopsumLines));
      run.session.Type("x");
      ExpectEnd(run.session, 0);
    }
    {
      WaitingPiecewise run(options);
      run.session.Type("2\r");
      ASSERT_TRUE(run.session.WaitForRow(2, "f =  0.997")) << run.session.Diagnosis();
      EXPECT_EQ(run.session.Screen(), Screen({"input x", "x = 2", "f =  0.997"}));
      run.session.Type(" ");
      ExpectEnd(run.session, 0);
    }
    for (const auto& [path, input, bare] : {std::tuple{LOOPSUM_PATH, "", &bareLoopsum},
                                            std::tuple{PIECEWISE_PATH, "2\n", &barePiecewise}}) {
      const harness::PlainRun plain =
          harness::RunWithoutTerminal(path, input, kStartTimeout, arguments);
      EXPECT_EQ(plain.status.code, bare->status.code) << path;
      EXPECT_EQ(plain.standardOutput, bare->standardOutput) << path;
      EXPECT_EQ(plain.standardError, bare->standardError) << path;
    }
  }
}

TEST(WindowsCommandLine, VersionAtATerminalLeavesItsSettingsAlone) {
  SessionOptions options;
  options.arguments = {"--version"};
  const auto started = StartUnderWine(LOOPSUM_PATH, options);
  TerminalSession& session = *started;
  ASSERT_TRUE(session.WaitForText(std::string("loopsum ") + PROJECT_VERSION, kStartTimeout))
      << session.Diagnosis();
  ExpectEnd(session, 0);
}

// newton as a teacher builds it: outside this tree, against the installed
// kit (tests/end_to_end/windows/kit/); its screen is what the kit's POSIX build shows.
TEST(WindowsKitNewton, ShowsTheRootOfTwoAndEndsAfterAKey) {
  const auto started = StartUnderWine(NEWTON_PATH);
  TerminalSession& session = *started;
  ASSERT_TRUE(session.WaitForRow(1, "a =", kStartTimeout)) << session.Diagnosis();
  ASSERT_TRUE(WaitForWineRawMode(session));
  session.Type("2\r");
  ASSERT_TRUE(session.WaitForRow(4, "x*x =  2.000")) << session.Diagnosis();
  EXPECT_EQ(session.Screen(), Screen({"square root by Newton's method", "a = 2", "x =  1.414",
                                      "steps = 6", "x*x =  2.000"}));
  session.Type("k");
  ExpectEnd(session, 0);
}

// The ZIP a Windows user downloads: made by CPack, unpacked, and loopsum
// run from it. A package that fails to be made or unpacked fails every test
// (in SetUp): a failure in SetUpTestSuite would show them as skipped.
class WindowsPackage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char scratch[] = "/tmp/windows-package-test-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
      failure_ = "no scratch directory";
      return;
    }
    directory_ = scratch;
    const std::string make = std::string("cd '") + BUILD_DIRECTORY + "' && '" + CPACK_COMMAND +
                             "' -G ZIP --config '" + CPACK_CONFIG + "' -B '" + directory_ +
                             "/out' >'" + directory_ + "/cpack.log' 2>&1";
    const int made = std::system(make.c_str());
    std::ifstream log(directory_ + "/cpack.log");
    buildLog_.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    if (made != 0) {
      failure_ = "cpack failed, wait status " + std::to_string(made);
      return;
    }
    package_ = directory_ + "/out/console-exercises-" + PROJECT_VERSION + "-win64.zip";
    if (!fs::exists(package_)) {
      failure_ = "no " + package_;
      return;
    }
    const std::string unpack =
        "cd '" + directory_ + "' && '" + CMAKE_COMMAND + "' -E tar xf '" + package_ + "'";
    const int unpackedStatus = std::system(unpack.c_str());
    if (unpackedStatus != 0) {
      failure_ = "the unpacking failed, wait status " + std::to_string(unpackedStatus);
      return;
    }
    unpacked_ = directory_ + "/console-exercises-" + PROJECT_VERSION + "-win64";
  }

  static void TearDownTestSuite() {
    if (!directory_.empty()) fs::remove_all(directory_);
  }

  void SetUp() override { ASSERT_EQ(failure_, "") << "cpack's log:\n" << buildLog_; }

  static std::string directory_;
  static std::string package_;
  static std::string unpacked_;
  static std::string failure_;
  static std::string buildLog_;
};

std::string WindowsPackage::directory_;
std::string WindowsPackage::package_;
std::string WindowsPackage::unpacked_;
std::string WindowsPackage::failure_;
std::string WindowsPackage::buildLog_;

const char* const kProgramNames[] = {"loopsum", "matrows", "piecewise"};

std::string ContentOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The programs at the top, where a user starts them; the texts beside them.
TEST_F(WindowsPackage, HoldsTheProgramsTheLicenceTheReadmeAndTheManualPages) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(unpacked_)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), unpacked_).string());
  }
  std::sort(files.begin(), files.end());
  // Nothing else: no DLL has to stand beside the programs.
  const std::vector<std::string> expected = {
      "LICENSE.txt",       "README.txt",  "doc/loopsum.txt", "doc/matrows.txt",
      "doc/piecewise.txt", "loopsum.exe", "matrows.exe",     "piecewise.exe"};
  EXPECT_EQ(files, expected);
}

// Notepad and type show them alike: every line ends in CR LF.
TEST_F(WindowsPackage, EveryTextEndsItsLinesInCrLf) {
  for (const char* text :
       {"README.txt", "LICENSE.txt", "doc/loopsum.txt", "doc/matrows.txt", "doc/piecewise.txt"}) {
    SCOPED_TRACE(text);
    const std::string content = ContentOf(unpacked_ + "/" + text);
    ASSERT_TRUE(content.ends_with("\r\n"));
    std::size_t lineFeeds = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
      if (content[i] == '\n') {
        ++lineFeeds;
        EXPECT_TRUE(i > 0 && content[i - 1] == '\r') << "a bare LF at byte " << i;
      } else if (content[i] == '\r') {
        EXPECT_TRUE(i + 1 < content.size() && content[i + 1] == '\n') << "a bare CR at byte " << i;
      }
    }
    EXPECT_GT(lineFeeds, 10u);
  }
}

// The README a Windows user opens, not the developers' one; the pages
// without what only a POSIX system has.
TEST_F(WindowsPackage, ItsTextsAreForAWindowsUser) {
  const struct {
    const char* text;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"README.txt",
       {"loopsum", "matrows", "piecewise", "cmd", "PowerShell", ".\\loopsum", "Windows Terminal",
        "Ctrl+C", "Ctrl+Break", "doc\\loopsum.txt", "/?", "MIT License", "LICENSE.txt",
        std::string("Console exercises ") + PROJECT_VERSION},
       {"./check", "apt-get", "cmake", "man ", "sudo", "```", "\x1b"}},
      {"doc/loopsum.txt",
       {"/?     is taken as --help.", "Ctrl+Break does the same.", "after Ctrl+C or Ctrl+Break.",
        "doc\\matrows.txt", "> loopsum"},
       {"matrows(1)", "SIGINT", "SIGTSTP", "stty", "$ loopsum",
        "\xe2\x80\x90" /* a hyphenation's ‐ */}},
      {"doc/matrows.txt",
       {"/?     is taken as --help.", "Ctrl+Break does the same.", "doc\\piecewise.txt"},
       {"loopsum(1)", "SIGINT", "SIGTSTP", "stty", "$ matrows", "\xe2\x80\x90"}},
      {"doc/piecewise.txt",
       {"/?     is taken as --help.", "Ctrl+Break", "doc\\loopsum.txt",
        "255    after Ctrl+C or Ctrl+Break.", "> piecewise"},
       {"loopsum(1)", "SIGINT", "SIGTSTP", "stty", "LC_CTYPE", "$ piecewise", "\xe2\x80\x90"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string content = ContentOf(unpacked_ + "/" + c.text);
    for (const std::string& words : c.present) {
      EXPECT_NE(content.find(words), std::string::npos) << "no \"" << words << "\"";
    }
    for (const std::string& words : c.absent) {
      EXPECT_EQ(content.find(words), std::string::npos) << "\"" << words << "\" is there";
    }
  }
}

// The help names a file that is in the package beside the program, and "/?"
// answers with the same text.
TEST_F(WindowsPackage, ItsProgramsHelpPointsToTheirTextBesideThem) {
  const std::string pointer = "Full documentation: ";
  for (const char* name : kProgramNames) {
    SCOPED_TRACE(name);
    const std::string program = unpacked_ + "/" + name + ".exe";
    const harness::PlainRun help =
        harness::RunWithoutTerminal(program, "", kStartTimeout, {"--help"});
    EXPECT_EQ(help.status.code, 0);
    const std::size_t at = help.standardOutput.rfind(pointer);
    ASSERT_NE(at, std::string::npos) << help.standardOutput;
    std::string file = help.standardOutput.substr(at + pointer.size());
    ASSERT_TRUE(file.ends_with("\n"));
    file.pop_back();
    std::replace(file.begin(), file.end(), '\\', '/');
    EXPECT_TRUE(fs::is_regular_file(unpacked_ + "/" + file)) << file;
    const harness::PlainRun slashQuestionMark =
        harness::RunWithoutTerminal(program, "", kStartTimeout, {"/?"});
    EXPECT_EQ(slashQuestionMark.status.code, 0);
    EXPECT_EQ(slashQuestionMark.standardOutput, help.standardOutput);
  }
}

// What Explorer's Details tab shows, read as it reads it (GetFileVersionInfoW
// and VerQueryValueW, in a Windows program under wine): the versions, the
// manual page's summary and the licence.
TEST_F(WindowsPackage, EachProgramCarriesAVersionResource) {
  std::ifstream licence(std::string(SOURCE_DIRECTORY) + "/LICENSE");
  std::string licenceName;
  std::getline(licence, licenceName);
  std::string copyright;
  while (std::getline(licence, copyright) && !copyright.starts_with("Copyright ")) {
  }
  ASSERT_EQ(licenceName, "MIT License");
  ASSERT_TRUE(copyright.starts_with("Copyright (c) "));
  const std::string version = PROJECT_VERSION;
  const struct {
    const char* name;
    const char* description;
  } cases[] = {
      {"loopsum", "sum 1/x^2 over twenty points with four kinds of loop"},
      {"matrows", "a random 4\u00d72 matrix, its row sums and their signs"},
      {"piecewise", "read a real x and print a function of three cases"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".exe";
    const harness::PlainRun read = harness::RunWithoutTerminal(
        VERSION_RESOURCE_READER_PATH, "", kStartTimeout, {unpacked_ + "/" + file});
    EXPECT_EQ(read.status.code, 0) << read.standardError;
    EXPECT_EQ(read.standardOutput,
              "FILEVERSION=" + version + ".0\n" + "PRODUCTVERSION=" + version + ".0\n" +
                  "FILETYPE=1\n"
                  "FileDescription=" +
                  c.description + "\n" + "FileVersion=" + version + "\n" +
                  "InternalName=" + c.name + "\n" + "LegalCopyright=" + copyright + ", " +
                  licenceName + "\n" + "OriginalFilename=" + file + "\n" +
                  "ProductName=console-exercises\n"
                  "ProductVersion=" +
                  version + "\n");
  }
}

// Only Windows' own DLLs: the compiler's run-time is linked in.
TEST_F(WindowsPackage, ItsProgramsImportOnlyWindowsOwnDlls) {
  const std::set<std::string> windowsOwn = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll",
                                            "user32.dll", "advapi32.dll"};
  for (const char* name : kProgramNames) {
    SCOPED_TRACE(name);
    const std::string command = std::string("'") + OBJDUMP + "' -p '" + unpacked_ + "/" + name +
                                ".exe' | sed -n 's/^[[:space:]]*DLL Name: //p'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) listing += buffer;
    ASSERT_EQ(pclose(pipe), 0);
    std::vector<std::string> imports;
    std::istringstream lines(listing);
    for (std::string dll; std::getline(lines, dll);) {
      std::transform(dll.begin(), dll.end(), dll.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      imports.push_back(dll);
      EXPECT_TRUE(windowsOwn.contains(dll) || dll.starts_with("api-ms-win-"))
          << dll << " is not Windows' own";
    }
    EXPECT_NE(std::find(imports.begin(), imports.end(), "kernel32.dll"), imports.end()) << listing;
  }
}

TEST_F(WindowsPackage, ItsLoopsumRunsUnderWine) {
  const auto started = StartUnderWine(unpacked_ + "/loopsum.exe");
  TerminalSession& session = *started;
  ASSERT_TRUE(session.WaitForRow(11, kLoopsumLines[11], kStartTimeout)) << session.Diagnosis();
  EXPECT_EQ(session.Screen(), Screen(kLoopsumLines));
  ASSERT_TRUE(WaitForWineRawMode(session));
  session.Type(" ");
  ExpectEnd(session, 0);
}

}  // namespace
