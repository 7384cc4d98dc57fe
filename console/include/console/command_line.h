// The command line of an exercise, read before its console starts: --help
// and --version are answered; every other argument is ignored.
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

// Returns at once, so the run goes on exactly as without arguments, unless an
// argument before any "--" is exactly one of these; the first of them answers
// and ends the process without touching the terminal:
//   --help     "Usage: NAME [OPTION]", the usage text, the options and, if
//              the exercise has a manual page, a pointer to it on standard
//              output ("man PAGE"; on Windows "doc\PAGE.txt", the page's text
//              beside the program); exit code 0. On Windows "/?" is --help.
//   --version  "NAME VERSION" on standard output; exit code 0
// Every other argument, an abbreviation such as --h or --help=x included, is
// ignored. If the help or version text cannot be written, "NAME: write error"
// goes to standard error and the exit code is 1.
void HandleCommandLine(int argc, const char* const* argv, const ExerciseIdentity& exercise);

// The same for the exercise's own identity, kThisExercise.
void HandleCommandLine(int argc, const char* const* argv);

}  // namespace console
