#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string_view>

#include <console/command_line.h>

#include "platform/platform.h"

namespace console {
namespace {

// Exit codes as the GNU tools give them: 1 when the text asked for could not
// be written.
constexpr int kExitSuccess = 0;
constexpr int kExitWriteError = 1;

constexpr std::string_view kOptionsText =
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "Any other argument is ignored.\n";

enum class Request { kHelp, kVersion };

// The exercise as its answers name it.
struct Program {
  std::string_view name;
  const ExerciseIdentity& identity;
};

// What follows the last slash (or, on Windows, backslash) of the command.
std::string_view BaseName(std::string_view command) {
  const std::size_t slash = command.find_last_of("/\\");
  if (slash != std::string_view::npos) command.remove_prefix(slash + 1);
  return command;
}

using platform::StandardStream;

// Writes the pieces in order; false when the stream stops taking bytes.
bool WriteAll(StandardStream stream, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    if (!platform::WriteStandardStream(stream, piece.data(), piece.size())) return false;
  }
  return true;
}

bool WriteHelp(const Program& program) {
  const std::string_view manual = program.identity.manual;
  const platform::HelpConventions help = platform::Help();
  return WriteAll(StandardStream::kOutput, {"Usage: ", program.name, " [OPTION]\n",
                                            program.identity.usage, "\n", kOptionsText}) &&
         (manual.empty() ||
          WriteAll(StandardStream::kOutput,
                   {"\nFull documentation: ", help.manualBefore, manual, help.manualAfter, "\n"}));
}

bool WriteVersion(const Program& program) {
  const std::string_view version = program.identity.version;
  return WriteAll(StandardStream::kOutput,
                  {program.name, version.empty() ? "" : " ", version, "\n"});
}

[[noreturn]] void Answer(Request request, const Program& program) {
  const bool written = request == Request::kHelp ? WriteHelp(program) : WriteVersion(program);
  if (written) std::exit(kExitSuccess);
  WriteAll(StandardStream::kError, {program.name, ": write error\n"});
  std::exit(kExitWriteError);
}

// Where the platform's own commands take it so, "/?" asks for the help.
bool IsHelpRequestOfThePlatform(std::string_view argument) {
  return argument == "/?" && platform::Help().slashQuestionMarkIsHelp;
}

// The argument's answer, if it is one of the two options (or the platform's
// own help request); every other argument is left alone.
std::optional<Request> RequestOf(std::string_view argument) {
  if (argument == "--help" || IsHelpRequestOfThePlatform(argument)) return Request::kHelp;
  if (argument == "--version") return Request::kVersion;
  return std::nullopt;
}

}  // namespace

void HandleCommandLine(int argc, const char* const* argv, const ExerciseIdentity& exercise) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // "--" keeps even "--help" after it from being taken as an option.
    if (argument == "--") return;
    if (const std::optional<Request> request = RequestOf(argument)) {
      Answer(*request, {exercise.name.empty() ? BaseName(argv[0]) : exercise.name, exercise});
    }
  }
}

}  // namespace console

namespace console {

void HandleCommandLine(int argc, const char* const* argv) {
  HandleCommandLine(argc, argv, kThisExercise);
}

}  // namespace console
