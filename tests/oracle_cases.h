// How many random cases an oracle test draws: the CI count by default, or
// ORACLE_CASES for a long run.
#pragma once

#include <cstdlib>

namespace oracle {

inline long Cases(long ciCount) {
  const char* requested = std::getenv("ORACLE_CASES");
  if (requested == nullptr) return ciCount;
  const long count = std::atol(requested);
  return count > 0 ? count : ciCount;
}

}  // namespace oracle
