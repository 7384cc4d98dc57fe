/*
 * Runs the registered benchmarks through a console reporter that also remembers one time per
 * function name, then prints those times as a table of rows and ratios. The times are gathered
 * while the library reports its runs, so the table can be printed only after they have all
 * finished, and an error in one of them suppresses it and gives exit code 1.
 */
#include "ratio_table.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace bench {
namespace {

// Collects each benchmark's time per operation for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) failed_ = true;
      // With repetitions, the median stands for the benchmark.
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") {
          nanoseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
      } else if (nanoseconds_.count(run.run_name.function_name) == 0 || !repeated_) {
        nanoseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
      // Set after the first repetition is stored: that time serves until the median replaces it,
      // and the later repetitions leave it alone.
      repeated_ |= run.repetitions > 1;
    }
  }

  void PrintTable(const std::vector<TableRow>& rows) const {
    std::printf("\n%-46s %10s %10s %10s\n", "operation", "ns/op", "peer ns/op", "ratio");
    for (const TableRow& row : rows) {
      // A row whose benchmarks a filter left out is left out too.
      if (!Ran(row.ours) || (row.peer != nullptr && !Ran(row.peer))) continue;
      const double ours = nanoseconds_.at(row.ours);
      if (row.peer == nullptr) {
        std::printf("%-46s %10.2f\n", row.label, ours);
        continue;
      }
      // Above 1 ours is faster: 30 ns for the peer against 12 for ours prints 2.50x.
      const double peer = nanoseconds_.at(row.peer);
      std::printf("%-46s %10.2f %10.2f %9.2fx\n", row.label, ours, peer, peer / ours);
    }
  }

  bool Failed() const { return failed_; }

 private:
  bool Ran(const char* name) const { return nanoseconds_.count(name) != 0; }

  std::map<std::string, double> nanoseconds_;
  bool failed_ = false;
  bool repeated_ = false;
};

}  // namespace

int RunWithRatioTable(int argc, char** argv, const std::vector<TableRow>& rows) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.Failed()) return 1;
  reporter.PrintTable(rows);
  return 0;
}

}  // namespace bench
