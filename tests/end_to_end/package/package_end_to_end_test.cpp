// The Debian packages as a user gets them: both built by CPack and checked by
// lintian, their contents read; the programs' package unpacked and loopsum run
// in a real terminal; the kit's package unpacked away from /usr and an
// exercise built against it by find_package and by pkg-config, and run.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "settings_expectation.h"
#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct CommandResult {
  int status = -1;  // the exit code; -1 when the shell did not end normally
  std::string output;
};

// The command under sh, its standard error with its standard output.
CommandResult Shell(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

std::string Output(const std::string& command) {
  return Shell(command).output;
}

std::string Quoted(const std::string& word) {
  return "'" + word + "'";
}

std::string Field(const std::string& package, const std::string& name) {
  return Output("dpkg-deb -f " + Quoted(package) + " " + name);
}

// The package's files and links, "./usr/..." as dpkg-deb lists them; its
// folders left out, as every package shares some.
std::set<std::string> FilesOf(const std::string& package) {
  std::set<std::string> files;
  std::istringstream listing(Output("dpkg-deb --fsys-tarfile " + Quoted(package) + " | tar -t"));
  for (std::string path; std::getline(listing, path);) {
    if (!path.empty() && path.back() != '/') files.insert(path);
  }
  return files;
}

std::string Listing(const std::set<std::string>& files) {
  std::string text;
  for (const std::string& file : files) text += file + "\n";
  return text;
}

// Both packages are built once for the suite. A build that fails fails every
// test (in SetUp): a failure in SetUpTestSuite would show them as skipped.
class Package : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char scratch[] = "/tmp/package-test-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
      buildLog_ = "no scratch directory";
      return;
    }
    directory_ = scratch;
    const CommandResult built =
        Shell("cd " + Quoted(BUILD_DIRECTORY) + " && " + Quoted(CPACK_COMMAND) +
              " -G DEB --config " + Quoted(CPACK_CONFIG) + " -B " + Quoted(directory_ + "/out"));
    buildLog_ = built.output;
    if (built.status != 0) return;
    for (const auto& entry : fs::directory_iterator(directory_ + "/out")) {
      if (entry.path().extension() != ".deb") continue;
      packageFiles_.push_back(entry.path().filename());
      const std::string name = Field(entry.path(), "Package");
      if (name == "console-exercises\n") programs_ = entry.path();
      if (name == "console-exercises-dev\n") dev_ = entry.path();
    }
  }

  static void TearDownTestSuite() {
    if (!directory_.empty()) fs::remove_all(directory_);
  }

  void SetUp() override {
    ASSERT_FALSE(programs_.empty()) << "no programs' package built:\n" << buildLog_;
    ASSERT_FALSE(dev_.empty()) << "no kit's package built:\n" << buildLog_;
  }

  // The package's files under a folder of the scratch directory's, as root.
  static std::string Unpacked(const std::string& package, const std::string& folder) {
    const std::string root = directory_ + "/" + folder;
    EXPECT_EQ(Shell("dpkg-deb -x " + Quoted(package) + " " + Quoted(root)).status, 0);
    return root;
  }

  static std::string directory_;
  static std::string programs_;
  static std::string dev_;
  static std::vector<std::string> packageFiles_;
  static std::string buildLog_;
};

std::string Package::directory_;
std::string Package::programs_;
std::string Package::dev_;
std::vector<std::string> Package::packageFiles_;
std::string Package::buildLog_;

TEST_F(Package, MakesTheProgramsPackageUnderItsOwnNameAndTheKitsBeside) {
  EXPECT_EQ(packageFiles_.size(), 2u) << buildLog_;
  const std::string version = Field(programs_, "Version");
  const std::string architecture = Field(programs_, "Architecture");
  ASSERT_FALSE(version.empty());
  ASSERT_FALSE(architecture.empty());
  EXPECT_EQ(fs::path(programs_).filename(),
            "console-exercises_" + version.substr(0, version.size() - 1) + "_" +
                architecture.substr(0, architecture.size() - 1) + ".deb");
}

TEST_F(Package, ProgramsPackageHoldsTheProgramsTheirPagesAndItsDocumentsAlone) {
  const std::set<std::string> expected = {"./usr/bin/loopsum",
                                          "./usr/bin/matrows",
                                          "./usr/bin/piecewise",
                                          "./usr/share/man/man1/loopsum.1.gz",
                                          "./usr/share/man/man1/matrows.1.gz",
                                          "./usr/share/man/man1/piecewise.1.gz",
                                          "./usr/share/doc/console-exercises/copyright",
                                          "./usr/share/doc/console-exercises/changelog.gz"};
  EXPECT_EQ(Listing(FilesOf(programs_)), Listing(expected));
}

// Every public header of the source tree, the generated one, the library, the
// CMake package, the pkg-config file and the package's own documents.
TEST_F(Package, DevPackageHoldsTheKit) {
  const std::set<std::string> files = FilesOf(dev_);
  const std::string libdir = std::string("./usr/") + INSTALL_LIBDIR + "/";
  std::vector<std::string> expected = {
      "./usr/include/console/ext80_backend.h",
      libdir + "libconsole-exercises.a",
      libdir + "cmake/ConsoleExercises/ConsoleExercisesConfig.cmake",
      libdir + "cmake/ConsoleExercises/ConsoleExercisesConfigVersion.cmake",
      libdir + "cmake/ConsoleExercises/ConsoleExercisesTargets.cmake",
      libdir + "cmake/ConsoleExercises/ConsoleExercise.cmake",
      libdir + "pkgconfig/console-exercises.pc",
      "./usr/share/doc/console-exercises-dev/copyright",
      "./usr/share/doc/console-exercises-dev/changelog.gz"};
  for (const auto& header :
       fs::directory_iterator(std::string(SOURCE_DIRECTORY) + "/console/include/console")) {
    expected.push_back("./usr/include/console/" + header.path().filename().string());
  }
  for (const std::string& path : expected) {
    EXPECT_EQ(files.count(path), 1u) << path << " in\n" << Listing(files);
  }
  // Nothing outside the kit's own places.
  for (const std::string& path : files) {
    const bool inKitPlace = path.starts_with("./usr/include/console/") ||
                            path.starts_with(libdir) ||
                            path.starts_with("./usr/share/doc/console-exercises-dev/");
    EXPECT_TRUE(inKitPlace) << path;
  }
}

// dpkg refuses to install two packages that both hold one path.
TEST_F(Package, NoFileIsInBothPackages) {
  const std::set<std::string> programs = FilesOf(programs_);
  const std::set<std::string> dev = FilesOf(dev_);
  ASSERT_FALSE(programs.empty());
  ASSERT_FALSE(dev.empty());
  for (const std::string& path : dev) EXPECT_EQ(programs.count(path), 0u) << path;
}

TEST_F(Package, ProgramsControlFieldsNameItAndItsLibraries) {
  EXPECT_EQ(Field(programs_, "Package"), "console-exercises\n");
  EXPECT_EQ(Field(programs_, "Version"), "1.0.0\n");
  EXPECT_EQ(Field(programs_, "Section"), "math\n");
  EXPECT_NE(Field(programs_, "Maintainer"), "\n");
  // Computed from the binaries: the C library, and the C++ one is inside them.
  const std::string depends = Field(programs_, "Depends");
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_EQ(depends.find("libstdc++"), std::string::npos) << depends;
}

TEST_F(Package, DevControlFieldsMakeItADevelopmentPackageOfTheHost) {
  EXPECT_EQ(Field(dev_, "Version"), Field(programs_, "Version"));
  EXPECT_EQ(Field(dev_, "Section"), "libdevel\n");
  EXPECT_EQ(Field(dev_, "Maintainer"), Field(programs_, "Maintainer"));
  // A static library is for one machine only.
  EXPECT_EQ(Field(dev_, "Architecture"), Field(programs_, "Architecture"));
  EXPECT_NE(Field(dev_, "Architecture"), "all\n");
  // The headers and the library's objects are those of one C++ library.
  const std::string depends = Field(dev_, "Depends");
  EXPECT_NE(depends.find("libstdc++-"), std::string::npos) << depends;
  const std::string description = Field(dev_, "Description");
  EXPECT_NE(description.substr(0, description.find('\n')).find("development files"),
            std::string::npos)
      << description;
}

// Debian's own checker: no error and no warning, none of its tags overridden.
TEST_F(Package, LintianFindsNoErrorAndNoWarningInEither) {
  for (const std::string& package : {programs_, dev_}) {
    SCOPED_TRACE(package);
    const CommandResult report = Shell(Quoted(LINTIAN_COMMAND) + " --fail-on error,warning " +
                                       "--tag-display-limit 0 " + Quoted(package));
    EXPECT_EQ(report.status, 0) << report.output;
    for (const char* level : {"\nE: ", "\nW: "}) {
      EXPECT_EQ(("\n" + report.output).find(level), std::string::npos) << report.output;
    }
  }
}

// Debian's hardening: lintian's informational tags name any program built
// without it. A sanitized build leaves it out, its sanitizers checking instead.
TEST_F(Package, LintianFindsNoHardeningGapInThePrograms) {
  if (!DEBIAN_HARDENING) GTEST_SKIP() << "built with CONSOLE_DEBIAN_HARDENING off";
  const CommandResult report =
      Shell(Quoted(LINTIAN_COMMAND) + " --display-info --tag-display-limit 0 " + Quoted(programs_));
  EXPECT_EQ(report.status, 0) << report.output;
  EXPECT_EQ(report.output.find("hardening-"), std::string::npos) << report.output;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The words of a line of readelf's, as both GNU's and LLVM's print them.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// An entry of the dynamic section: its tag, "(FLAGS)", then its value's words.
bool DynamicEntryHas(const std::string& section, const std::string& tag, const std::string& flag) {
  for (const std::string& line : Lines(section)) {
    const std::vector<std::string> words = Words(line);
    if (words.size() < 3 || words[1] != tag) continue;
    for (std::size_t i = 2; i < words.size(); ++i) {
      if (words[i] == flag) return true;
    }
  }
  return false;
}

bool HasSegment(const std::string& headers, const std::string& type) {
  for (const std::string& line : Lines(headers)) {
    const std::vector<std::string> words = Words(line);
    if (!words.empty() && words[0] == type) return true;
  }
  return false;
}

// As the loader sees each program: every symbol bound at start, then the
// relocated data made read-only; a stack canary's check called from its code.
TEST_F(Package, EveryProgramIsBoundAtStartWithItsRelocationsReadOnly) {
  if (!DEBIAN_HARDENING) GTEST_SKIP() << "built with CONSOLE_DEBIAN_HARDENING off";
  const std::string root = Unpacked(programs_, "hardening-root");
  for (const std::string name : {"loopsum", "matrows", "piecewise"}) {
    SCOPED_TRACE(name);
    const std::string program = Quoted(root + "/usr/bin/" + name);
    const std::string dynamic = Output(Quoted(READELF_COMMAND) + " -d -W " + program);
    EXPECT_TRUE(DynamicEntryHas(dynamic, "(FLAGS)", "BIND_NOW") ||
                DynamicEntryHas(dynamic, "(FLAGS_1)", "NOW"))
        << dynamic;
    const std::string headers = Output(Quoted(READELF_COMMAND) + " -l -W " + program);
    EXPECT_TRUE(HasSegment(headers, "GNU_RELRO")) << headers;
    const std::string symbols = Output(Quoted(READELF_COMMAND) + " --dyn-syms -W " + program);
    EXPECT_NE(symbols.find(" __stack_chk_fail"), std::string::npos) << symbols;
  }
}

TEST_F(Package, UnpackedProgramsAnswerWithThePackagesVersion) {
  const std::string root = Unpacked(programs_, "version-root");
  const std::string version = Field(programs_, "Version");
  for (const std::string name : {"loopsum", "matrows", "piecewise"}) {
    const harness::PlainRun run =
        harness::RunWithoutTerminal(root + "/usr/bin/" + name, "", 10s, {"--version"});
    EXPECT_EQ(run.status.code, 0);
    EXPECT_EQ(run.standardOutput, name + " " + version);
  }
}

TEST_F(Package, UnpackedLoopsumRunsInATerminal) {
  const std::string root = Unpacked(programs_, "root");
  harness::TerminalSession session(root + "/usr/bin/loopsum");
  ASSERT_TRUE(session.WaitForRow(11, "s =  0.075")) << session.Diagnosis();
  EXPECT_EQ(session.Screen()[0], "a = 12");
  EXPECT_EQ(session.Screen()[3], "h =  0.474");
  session.Type("k");
  const harness::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  harness::ExpectSettingsRestored(session);
}

TEST_F(Package, ManualPagesReadWithMan) {
  const std::string root = Unpacked(programs_, "man-root");
  const std::string page =
      Output("MANWIDTH=80 man -l " + Quoted(root + "/usr/share/man/man1/piecewise.1.gz"));
  EXPECT_NE(page.find("EXIT STATUS"), std::string::npos) << page;
  EXPECT_NE(page.find("Ctrl+D"), std::string::npos) << page;
}

// A teacher's exercise over the kit: reads x, prints 1/x and 2/x with six
// decimals. Built by pkg-config it names itself; console_add_exercise does it
// for the CMake build.
constexpr const char* kExerciseSource = R"(#include <console/command_line.h>
#include <console/console.h>
#include <console/input.h>
#include <console/real48.h>

using namespace console;

#ifdef OWN_IDENTITY
const ExerciseIdentity kIdentity{"inverse", "0.3", "Prints 1/x and 2/x.\n", ""};
#endif

int main(int argc, char** argv) {
#ifdef OWN_IDENTITY
  HandleCommandLine(argc, argv, kIdentity);
#else
  HandleCommandLine(argc, argv);
#endif
  ConsoleStart();
  WriteText("x = ");
  CheckIo();
  const Real48 x = StoreReal48(ReadNumber());
  SkipRestOfLine();
  CheckIo();
  for (int numerator : {1, 2}) {
    WriteInteger(numerator);
    WriteText("/x = ");
    WriteFixed(LoadReal48(kReal48One) * numerator / LoadReal48(x), 9, 6);
    EndLine();
    CheckIo();
  }
}
)";

// No C++ standard of its own: the kit's target brings C++20.
constexpr const char* kExerciseProject = R"(cmake_minimum_required(VERSION 3.18)
project(inverse LANGUAGES CXX)
find_package(ConsoleExercises 1.0 REQUIRED)
console_add_exercise(inverse SOURCES inverse.cpp VERSION 0.3 USAGE "Prints 1/x and 2/x.\n")
)";

void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// What a user of the exercise sees on plain streams: its name and version,
// and 1/3 and 2/3 rounded to six decimals for x = 3.
void ExpectTheExerciseAnswers(const std::string& program) {
  const harness::PlainRun version = harness::RunWithoutTerminal(program, "", 10s, {"--version"});
  EXPECT_EQ(version.status.code, 0);
  EXPECT_EQ(version.standardOutput, "inverse 0.3\n");
  const harness::PlainRun run = harness::RunWithoutTerminal(program, "3\n");
  EXPECT_TRUE(run.status.exited);
  EXPECT_EQ(run.status.code, 0) << run.standardError;
  for (const char* line : {"1/x =  0.333333\r\n", "2/x =  0.666667\r\n"}) {
    EXPECT_NE(run.standardOutput.find(line), std::string::npos) << run.standardOutput;
  }
}

// The unpacked package's prefix is not /usr: the exercise builds only if the
// CMake package finds everything from its own place.
TEST_F(Package, ExerciseBuildsWithFindPackageAgainstTheUnpackedKit) {
  const std::string root = Unpacked(dev_, "cmake-root");
  const std::string source = directory_ + "/cmake-exercise";
  const std::string build = directory_ + "/cmake-exercise-build";
  WriteFile(source + "/inverse.cpp", kExerciseSource);
  WriteFile(source + "/CMakeLists.txt", kExerciseProject);
  std::string configure = Quoted(CMAKE_COMMAND) + " -S " + Quoted(source) + " -B " + Quoted(build) +
                          " -DCMAKE_PREFIX_PATH=" + Quoted(root + "/usr") +
                          " -DCMAKE_CXX_COMPILER=" + Quoted(CXX_COMPILER) +
                          " -DCMAKE_CXX_FLAGS=" + Quoted(CONSUMER_CXX_FLAGS);
  if (std::string(TOOLCHAIN_FILE) != "") {
    configure += " -DCMAKE_TOOLCHAIN_FILE=" + Quoted(TOOLCHAIN_FILE);
  }
  const CommandResult configured = Shell(configure);
  ASSERT_EQ(configured.status, 0) << configured.output;
  const std::string cache = Output("cat " + Quoted(build + "/CMakeCache.txt"));
  EXPECT_NE(cache.find("ConsoleExercises_DIR:PATH=" + root + "/usr/"), std::string::npos) << cache;
  const CommandResult built = Shell(Quoted(CMAKE_COMMAND) + " --build " + Quoted(build));
  ASSERT_EQ(built.status, 0) << built.output;
  ExpectTheExerciseAnswers(build + "/inverse");
}

TEST_F(Package, ExerciseBuildsWithPkgConfigAgainstTheUnpackedKit) {
  const std::string root = Unpacked(dev_, "pkg-config-root");
  const std::string source = directory_ + "/pkg-config-exercise/inverse.cpp";
  const std::string program = directory_ + "/pkg-config-exercise/inverse";
  WriteFile(source, kExerciseSource);
  const std::string pkgConfig =
      "PKG_CONFIG_PATH=" + Quoted(root + "/usr/" + INSTALL_LIBDIR + "/pkgconfig") + " " +
      Quoted(PKG_CONFIG_COMMAND) + " ";
  const CommandResult flags = Shell(pkgConfig + "--cflags --libs console-exercises");
  ASSERT_EQ(flags.status, 0) << flags.output;
  EXPECT_NE(flags.output.find("-I" + root + "/usr/"), std::string::npos) << flags.output;
  EXPECT_NE(flags.output.find("-L" + root + "/usr/"), std::string::npos) << flags.output;
  const CommandResult built = Shell(Quoted(CXX_COMPILER) + " -std=c++20 " + CONSUMER_CXX_FLAGS +
                                    " -DOWN_IDENTITY " + Quoted(source) + " -o " + Quoted(program) +
                                    " $(" + pkgConfig + "--cflags --libs console-exercises)");
  ASSERT_EQ(built.status, 0) << built.output;
  ExpectTheExerciseAnswers(program);
}

}  // namespace
