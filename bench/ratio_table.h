// Runs a file's benchmarks and prints their table: ns per operation and, for
// each of ours, the ratio to the peer a C++ developer would use instead.
#pragma once

#include <vector>

namespace bench {

struct TableRow {
  const char* label;
  const char* ours;  // the benchmark's function name
  const char* peer;  // nullptr: no peer, the time alone
};

// The process's exit code: 1 when a benchmark reported an error.
int RunWithRatioTable(int argc, char** argv, const std::vector<TableRow>& rows);

}  // namespace bench
