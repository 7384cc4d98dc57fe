#include <console/command_line.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>

#include "platform/platform.h"

namespace console {
namespace {

// Exit codes as the GNU tools give them: 2 for a command line they cannot
// take, 1 when the text asked for could not be written.
constexpr int kExitSuccess = 0;
constexpr int kExitWriteError = 1;
constexpr int kExitBadCommandLine = 2;

constexpr std::string_view kOptionsText =
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n";

enum class Request { kHelp, kVersion };

struct LongOption {
  std::string_view name;
  Request request;
};

constexpr LongOption kLongOptions[] = {{"help", Request::kHelp}, {"version", Request::kVersion}};
static_assert(kLongOptions[0].name[0] != kLongOptions[1].name[0],
              "every abbreviation must name a single option");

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
  return WriteAll(StandardStream::kOutput, {"Usage: ", program.name, " [OPTION]\n",
                                            program.identity.usage, "\n", kOptionsText}) &&
         (manual.empty() ||
          WriteAll(StandardStream::kOutput, {"\nFull documentation: man ", manual, "\n"}));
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

// The complaint is one line's middle, between "NAME: " and its line feed.
[[noreturn]] void Refuse(const Program& program,
                         std::initializer_list<std::string_view> complaint) {
  WriteAll(StandardStream::kError, {program.name, ": "});
  WriteAll(StandardStream::kError, complaint);
  WriteAll(StandardStream::kError, {"\nTry '", program.name, " --help' for more information.\n"});
  std::exit(kExitBadCommandLine);
}

// An argument after "--": the option's name or an abbreviation of it, and
// perhaps "=" and a value, which neither option takes.
// (No substr here: its exception would bring much of the C++ library in.)
[[noreturn]] void TakeLongOption(std::string_view argument, const Program& program) {
  std::string_view text = argument;
  text.remove_prefix(2);
  const std::string_view name(text.data(), std::min(text.find('='), text.size()));
  for (const LongOption& option : kLongOptions) {
    if (name.empty() || !option.name.starts_with(name)) continue;
    if (name.size() < text.size()) {
      Refuse(program, {"option '--", option.name, "' doesn't allow an argument"});
    }
    Answer(option.request, program);
  }
  Refuse(program, {"unrecognized option '", argument, "'"});
}

// "-" alone is an operand, as it is for every GNU tool.
bool IsOption(std::string_view argument) {
  return argument.size() >= 2 && argument[0] == '-';
}

}  // namespace

void HandleCommandLine(int argc, const char* const* argv, const ExerciseIdentity& exercise) {
  if (argc < 2) return;
  const Program program{exercise.name.empty() ? BaseName(argv[0]) : exercise.name, exercise};
  std::string_view firstOperand;
  bool hasOperand = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (optionsEnded || !IsOption(argument)) {
      if (!hasOperand) firstOperand = argument;
      hasOperand = true;
    } else if (argument[1] == '-') {
      TakeLongOption(argument, program);
    } else {
      Refuse(program, {"invalid option -- '", std::string_view(&argument[1], 1), "'"});
    }
  }
  if (hasOperand) Refuse(program, {"extra operand '", firstOperand, "'"});
}

}  // namespace console

namespace console {

void HandleCommandLine(int argc, const char* const* argv) {
  HandleCommandLine(argc, argv, kThisExercise);
}

}  // namespace console
