// The Windows programs as a user sees them: each run under wine in a real
// pseudo-terminal, its console drawn by wine's console onto the terminal and
// rendered by libvterm. The screens must be those of the POSIX build.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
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
    const harness::PlainRun refused = harness::RunWithoutTerminal(path, "", kStartTimeout, {"-x"});
    EXPECT_EQ(refused.status.code, 2);
    EXPECT_EQ(refused.standardError, std::string(name) + ": invalid option -- 'x'\nTry '" + name +
                                         " --help' for more information.\n");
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
// kit (tests/windows/kit/); its screen is what the kit's POSIX build shows.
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

TEST_F(WindowsPackage, HoldsTheProgramsTheLicenceTheReadmeAndTheManualPages) {
  for (const char* file :
       {"bin/loopsum.exe", "bin/matrows.exe", "bin/piecewise.exe", "LICENSE.txt", "README.txt",
        "doc/loopsum.txt", "doc/matrows.txt", "doc/piecewise.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(unpacked_ + "/" + file)) << file;
  }
  // Nothing else: no DLL has to stand beside the programs.
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(unpacked_)) {
    if (entry.is_regular_file()) ++files;
  }
  EXPECT_EQ(files, 8u);
}

TEST_F(WindowsPackage, ItsLoopsumRunsUnderWine) {
  const auto started = StartUnderWine(unpacked_ + "/bin/loopsum.exe");
  TerminalSession& session = *started;
  ASSERT_TRUE(session.WaitForRow(11, kLoopsumLines[11], kStartTimeout)) << session.Diagnosis();
  EXPECT_EQ(session.Screen(), Screen(kLoopsumLines));
  ASSERT_TRUE(WaitForWineRawMode(session));
  session.Type(" ");
  ExpectEnd(session, 0);
}

}  // namespace
