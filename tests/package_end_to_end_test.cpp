// The Debian package as a user gets it: built by CPack, checked by lintian,
// its contents read, unpacked, and the unpacked loopsum run in a real terminal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Captures standard output only and drops the exit status. A command whose errors or status matter
// has to put them into its output, as the lintian test does with 2>&1 and echo. If the pipe cannot
// be opened the result is empty.
std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  return text;
}

// The package is built once for the suite. A build that fails fails every
// test (in SetUp): a failure in SetUpTestSuite would show them as skipped.
class Package : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char scratch[] = "/tmp/package-test-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
      buildLog_ = "no scratch directory";
      return;
    }
    directory_ = scratch;
    const std::string build = std::string("cd '") + BUILD_DIRECTORY + "' && '" + CPACK_COMMAND +
                              "' -G DEB --config '" + CPACK_CONFIG + "' -B '" + directory_ +
                              "/out' >'" + directory_ + "/cpack.log' 2>&1";
    const int status = std::system(build.c_str());
    // The log is read before the status is checked, so that SetUp can show it when the build
    // failed.
    buildLog_ = Output("cat '" + directory_ + "/cpack.log'");
    // Leaving package_ empty is the signal of failure that SetUp tests for.
    if (status != 0) return;
    for (const auto& entry : fs::directory_iterator(directory_ + "/out")) {
      // The extension check passes over whatever else lies in the output directory.
      if (entry.path().extension() == ".deb") package_ = entry.path();
    }
  }

  static void TearDownTestSuite() {
    // The tests unpack below this directory too, so one removal clears their trees as well. The
    // name is empty when mkdtemp failed, and then there is nothing to remove.
    if (!directory_.empty()) fs::remove_all(directory_);
  }

  // A fatal failure in SetUp keeps the test body from running, so the tests can rely on package_
  // naming a file.
  void SetUp() override { ASSERT_FALSE(package_.empty()) << "no package built:\n" << buildLog_; }

  static std::string directory_;
  static std::string package_;
  static std::string buildLog_;
};

std::string Package::directory_;
std::string Package::package_;
std::string Package::buildLog_;

TEST_F(Package, HoldsTheProgramsAndTheirManualPages) {
  const std::string contents = Output("dpkg-deb -c '" + package_ + "'");
  for (const char* path :
       {"./usr/bin/loopsum", "./usr/bin/matrows", "./usr/bin/piecewise",
        "./usr/share/man/man1/loopsum.1.gz", "./usr/share/man/man1/matrows.1.gz",
        "./usr/share/man/man1/piecewise.1.gz", "./usr/share/doc/console-exercises/copyright",
        "./usr/share/doc/console-exercises/changelog.gz"}) {
    EXPECT_NE(contents.find(path), std::string::npos) << path << " in\n" << contents;
  }
  // The adjacent literals join into "./usr/bin/empty", a program that must not be in the package.
  EXPECT_EQ(contents.find("./usr/bin/"
                          "empty"),
            std::string::npos);
}

TEST_F(Package, ControlFieldsNameItAndItsLibraries) {
  // dpkg-deb ends the field with a newline, which is why the expected text has one.
  EXPECT_EQ(Output("dpkg-deb -f '" + package_ + "' Package"), "console-exercises\n");
  EXPECT_EQ(Output("dpkg-deb -f '" + package_ + "' Version"), "1.0.0\n");
  EXPECT_NE(Output("dpkg-deb -f '" + package_ + "' Maintainer"), "\n");
  // Computed from the binaries: the C library, and the C++ one is inside them.
  const std::string depends = Output("dpkg-deb -f '" + package_ + "' Depends");
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_EQ(depends.find("libstdc++"), std::string::npos) << depends;
}

// Debian's own checker: no error and no warning, none of its tags overridden.
TEST_F(Package, LintianFindsNoErrorAndNoWarning) {
  const std::string report =
      Output(std::string("'") + LINTIAN_COMMAND + "' --fail-on error,warning '" + package_ +
             "' 2>&1; echo \"lintian exit $?\"");
  // The newline is part of the search so that the whole status is matched, and the echoed line is
  // there even if lintian itself could not start.
  EXPECT_NE(report.find("lintian exit 0\n"), std::string::npos) << report;
  for (const char* level : {"\nE: ", "\nW: "}) {
    // The added newline lets a finding on the very first line of the report match too.
    EXPECT_EQ(("\n" + report).find(level), std::string::npos) << report;
  }
}

TEST_F(Package, UnpackedProgramsAnswerWithThePackagesVersion) {
  // Each test that unpacks uses a directory of its own, so none depends on another having run or
  // on their order.
  const std::string root = directory_ + "/version-root";
  ASSERT_EQ(std::system(("dpkg-deb -x '" + package_ + "' '" + root + "'").c_str()), 0);
  const std::string version = Output("dpkg-deb -f '" + package_ + "' Version");
  for (const std::string name : {"loopsum", "matrows", "piecewise"}) {
    const harness::PlainRun run =
        harness::RunWithoutTerminal(root + "/usr/bin/" + name, "", 10s, {"--version"});
    EXPECT_EQ(run.status.code, 0);
    // The version still carries the newline from dpkg-deb, so the comparison covers the complete
    // output line, such as "loopsum 1.0.0".
    EXPECT_EQ(run.standardOutput, name + " " + version);
  }
}

TEST_F(Package, UnpackedLoopsumRunsInATerminal) {
  const std::string root = directory_ + "/root";
  ASSERT_EQ(std::system(("dpkg-deb -x '" + package_ + "' '" + root + "'").c_str()), 0);
  harness::TerminalSession session(root + "/usr/bin/loopsum");
  // Waiting for this row comes first; rows 0 and 3 are read from the screen only once it has
  // appeared.
  ASSERT_TRUE(session.WaitForRow(11, "s =  0.075")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[0], "a = 12");
  EXPECT_EQ(session.Screen()[3], "h =  0.474");
  session.Type("k");
  const harness::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  // The settings are compared after the exit, since the program may change them for as long as it
  // runs.
  harness::ExpectSettingsRestored(session);
}

TEST_F(Package, ManualPagesReadWithMan) {
  const std::string root = directory_ + "/man-root";
  ASSERT_EQ(std::system(("dpkg-deb -x '" + package_ + "' '" + root + "'").c_str()), 0);
  // With -l, man reads the unpacked file and not a page installed on the machine, and MANWIDTH
  // fixes the line width whatever the terminal. Errors from man land in the text and so in the
  // failure message.
  const std::string page =
      Output("MANWIDTH=80 man -l '" + root + "/usr/share/man/man1/piecewise.1.gz' 2>&1");
  EXPECT_NE(page.find("EXIT STATUS"), std::string::npos) << page;
  EXPECT_NE(page.find("Ctrl+D"), std::string::npos) << page;
}

}  // namespace
