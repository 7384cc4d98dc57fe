#include "command_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>

#include "platform/platform.h"

namespace console {
namespace {

// The project's version, handed down by the build from the CMake project.
constexpr std::string_view kVersion = CONSOLE_PROJECT_VERSION;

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

struct Program {
  std::string_view name;
  std::string_view usage;
};

using platform::StandardStream;

// Writes the pieces in order; false when the stream stops taking bytes.
bool WriteAll(StandardStream stream, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    if (!platform::WriteStandardStream(stream, piece.data(), piece.size())) return false;
  }
  return true;
}

[[noreturn]] void Answer(Request request, const Program& program) {
  const bool written =
      request == Request::kHelp
          ? WriteAll(StandardStream::kOutput,
                     {"Usage: ", program.name, " [OPTION]\n", program.usage, "\n", kOptionsText,
                      "\nFull documentation: man ", program.name, "\n"})
          : WriteAll(StandardStream::kOutput, {program.name, " ", kVersion, "\n"});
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

void HandleCommandLine(int argc, const char* const* argv, std::string_view programName,
                       std::string_view usage) {
  const Program program{programName, usage};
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
