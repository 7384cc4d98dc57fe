// The command line of an exercise, read in the GNU manner before its console
// starts: --help and --version, and a clear word for anything else.
#pragma once

#include <string_view>

namespace console {

// What an exercise's --help and --version say of it.
struct ExerciseIdentity {
  std::string_view name;     // empty: the base name the program was started by
  std::string_view version;  // empty: --version gives the name alone
  std::string_view usage;    // whole lines, each ending in a line feed
  std::string_view manual;   // the manual page's name; empty when there is none
};

// The identity console_add_exercise writes for its program from NAME, VERSION,
// USAGE and MANUAL. An exercise built otherwise may define it itself; if it
// does not, the layer's own, all empty, stands in.
extern const ExerciseIdentity kThisExercise;

// Returns at once when the command line holds no argument (or only "--"), so
// such a run goes on exactly as without this call. Otherwise it answers and
// ends the process without touching the terminal:
//   --help     "Usage: NAME [OPTION]", the usage text, the options and, if
//              the exercise has a manual page, a pointer to it on standard
//              output; exit code 0
//   --version  "NAME VERSION" on standard output; exit code 0
//   any other  "NAME: unrecognized option '--x'", "NAME: invalid option -- 'x'"
//              or "NAME: extra operand 'x'", then "Try 'NAME --help' for more
//              information." on standard error; exit code 2
// Long options may be abbreviated (--h, --vers). Options are looked at before
// operands, in their order, as getopt does. If the help or version text cannot
// be written, "NAME: write error" goes to standard error and the exit code is 1.
void HandleCommandLine(int argc, const char* const* argv, const ExerciseIdentity& exercise);

// The same for the exercise's own identity, kThisExercise.
void HandleCommandLine(int argc, const char* const* argv);

}  // namespace console
