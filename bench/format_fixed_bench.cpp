// FormatFixed side by side with snprintf and std::to_chars on the same
// stored values.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "format_fixed.h"
#include "long_double_peer.h"
#include "ratio_table.h"
#include "stored_values.h"

namespace {

using bench::ProgramRange;
using bench::WideRange;
using console::Ext80;

// Half away from zero and half to even differ only on exact ties, which a
// 40-bit value is at 3 decimals when it is an odd multiple of 1/16.
bool ExactTieAtThreeDecimals(Ext80 exact) {
  const long double sixteenths = bench::ToLongDouble(exact * 16);
  return sixteenths == std::floor(sixteenths) && std::fmod(std::fabs(sixteenths), 2) == 1;
}

// The compared functions print the same text wherever the two rules agree,
// so the timings compare equal work.
bool FormattersAgree(const std::vector<Ext80>& values, std::string& mismatch) {
  for (const Ext80 value : values) {
    if (ExactTieAtThreeDecimals(value)) continue;
    char c[64];
    std::snprintf(c, sizeof c, "%.3Lf", bench::ToLongDouble(value));
    char t[64];
    const auto end =
        std::to_chars(t, t + sizeof t, bench::ToLongDouble(value), std::chars_format::fixed, 3).ptr;
    const std::string ours(console::FormatFixed(value, 3).View());
    if (ours != c || ours != std::string(t, end)) {
      mismatch = ours + " / " + c + " / " + std::string(t, end);
      return false;
    }
  }
  return true;
}

template <typename Format>
void RunFormatting(benchmark::State& state, const std::vector<Ext80>& values, Format format) {
  std::string mismatch;
  if (!FormattersAgree(values, mismatch)) {
    state.SkipWithError(("formatters disagree: " + mismatch).c_str());
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    format(values[i]);
    i = (i + 1) % values.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void FormatFixedOurs(Ext80 value) {
  benchmark::DoNotOptimize(console::FormatFixed(value, 3));
}

void FormatSnprintf(Ext80 value) {
  char text[64];
  benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.3Lf", bench::ToLongDouble(value)));
  benchmark::DoNotOptimize(text);
}

void FormatToChars(Ext80 value) {
  char text[64];
  benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, bench::ToLongDouble(value),
                                         std::chars_format::fixed, 3));
  benchmark::DoNotOptimize(text);
}

void BM_FormatFixed_ProgramRange(benchmark::State& s) {
  RunFormatting(s, ProgramRange(), FormatFixedOurs);
}
void BM_Snprintf_ProgramRange(benchmark::State& s) {
  RunFormatting(s, ProgramRange(), FormatSnprintf);
}
void BM_ToChars_ProgramRange(benchmark::State& s) {
  RunFormatting(s, ProgramRange(), FormatToChars);
}
void BM_FormatFixed_WideRange(benchmark::State& s) {
  RunFormatting(s, WideRange(), FormatFixedOurs);
}
void BM_Snprintf_WideRange(benchmark::State& s) {
  RunFormatting(s, WideRange(), FormatSnprintf);
}
void BM_ToChars_WideRange(benchmark::State& s) {
  RunFormatting(s, WideRange(), FormatToChars);
}

BENCHMARK(BM_FormatFixed_ProgramRange);
BENCHMARK(BM_Snprintf_ProgramRange);
BENCHMARK(BM_ToChars_ProgramRange);
BENCHMARK(BM_FormatFixed_WideRange);
BENCHMARK(BM_Snprintf_WideRange);
BENCHMARK(BM_ToChars_WideRange);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatioTable(
      argc, argv,
      {{"FormatFixed vs snprintf %.3Lf, ±10", "BM_FormatFixed_ProgramRange",
        "BM_Snprintf_ProgramRange"},
       {"FormatFixed vs to_chars, ±10", "BM_FormatFixed_ProgramRange", "BM_ToChars_ProgramRange"},
       {"FormatFixed vs snprintf %.3Lf, wide", "BM_FormatFixed_WideRange", "BM_Snprintf_WideRange"},
       {"FormatFixed vs to_chars, wide", "BM_FormatFixed_WideRange", "BM_ToChars_WideRange"}});
}
