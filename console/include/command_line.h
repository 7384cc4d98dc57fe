// The command line of a program, read in the GNU manner before its console
// starts: --help and --version, and a clear word for anything else.
#pragma once

#include <string_view>

namespace console {

// Returns at once when the command line holds no argument (or only "--"), so
// such a run goes on exactly as without this call. Otherwise it answers and
// ends the process without touching the terminal:
//   --help     "Usage: NAME [OPTION]", the usage text, the options and a
//              pointer to the manual page on standard output; exit code 0
//   --version  "NAME VERSION" on standard output; exit code 0
//   any other  "NAME: unrecognized option '--x'", "NAME: invalid option -- 'x'"
//              or "NAME: extra operand 'x'", then "Try 'NAME --help' for more
//              information." on standard error; exit code 2
// Long options may be abbreviated (--h, --vers). Options are looked at before
// operands, in their order, as getopt does. If the help or version text cannot
// be written, "NAME: write error" goes to standard error and the exit code is 1.
// The usage text is whole lines, each ending in a line feed.
void HandleCommandLine(int argc, const char* const* argv, std::string_view programName,
                       std::string_view usage);

}  // namespace console
