// How many random cases an oracle test draws: the CI count by default, or
// the count in the given variable (ORACLE_CASES unless named) for a long run.
#pragma once

#include <cstdlib>

namespace oracle {

inline long Cases(long ciCount, const char* variable = "ORACLE_CASES") {
  const char* requested = std::getenv(variable);
  if (requested == nullptr) return ciCount;
  const long count = std::atol(requested);
  return count > 0 ? count : ciCount;
}

}  // namespace oracle
