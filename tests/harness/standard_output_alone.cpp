#include "standard_output_alone.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace harness {

void ShowStandardOutputAlone() {
  // What the test process had buffered belongs to its own log, not to the run.
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere >= 0) {
    dup2(nowhere, STDERR_FILENO);
    close(nowhere);
  }
}

}  // namespace harness
