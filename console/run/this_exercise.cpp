// The identity of an exercise that gives none: taken from the library only
// when the program defines no kThisExercise of its own, as an archive's
// member is taken only for a name still undefined.
#include <console/command_line.h>

namespace console {

const ExerciseIdentity kThisExercise{};

}  // namespace console
