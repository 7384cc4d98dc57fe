// FormatFixed side by side with snprintf and std::to_chars on the same
// stored values.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <console/format_fixed.h>
#include <console/real48.h>

#include "long_double_peer.h"
#include "ratio_table.h"
#include "stored_values.h"

namespace {

using bench::ProgramRange;
using bench::WideRange;
using console::Ext80;

constexpr std::size_t kValueCount = 4096;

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

// What matrows prints: random reals in [-5, 5) as stored, their sums in
// pairs, and the signs -1, 0 and 1 that replace the rows.
const std::vector<Ext80>& MatrowsValues() {
  static const std::vector<Ext80> values = [] {
    std::mt19937_64 random(4);
    std::vector<Ext80> v;
    const auto stored = [](long double x) {
      return console::LoadReal48(console::RoundToReal48(bench::FromLongDouble(x)).value);
    };
    while (v.size() < kValueCount) {
      const long double a = std::ldexp(static_cast<long double>(random() >> 25), -39) * 10 - 5;
      const long double b = std::ldexp(static_cast<long double>(random() >> 25), -39) * 10 - 5;
      v.push_back(stored(a));
      v.push_back(stored(b));
      v.push_back(stored(bench::ToLongDouble(stored(a)) + bench::ToLongDouble(stored(b))));
      v.push_back(Ext80(static_cast<int>(v.size() / 4 % 3) - 1));
    }
    return v;
  }();
  return values;
}

// The ends of the range: 10^4000 and beyond, above, below (the subnormals
// included) or both. snprintf writes every integer digit of a large value,
// so the small ones alone are the harder comparison.
enum class Side { kBoth, kSmall, kLarge };

std::vector<Ext80> ExtremeValues(Side side) {
  std::mt19937_64 random(5);
  std::vector<Ext80> v;
  while (v.size() < kValueCount) {
    const long double significand = std::ldexp(static_cast<long double>(random() | 1), -64);
    const int decimalExponent = 4000 + static_cast<int>(random() % 950);
    const bool small = side == Side::kBoth ? (random() & 1) != 0 : side == Side::kSmall;
    long double x = significand * std::pow(10.0L, small ? -decimalExponent : decimalExponent);
    if (std::isinf(x)) x = LDBL_MAX;
    v.push_back(bench::FromLongDouble((random() & 1) != 0 ? -x : x));
  }
  return v;
}

const std::vector<Ext80>& Extremes(Side side) {
  static const std::vector<Ext80> both = ExtremeValues(Side::kBoth);
  static const std::vector<Ext80> small = ExtremeValues(Side::kSmall);
  static const std::vector<Ext80> large = ExtremeValues(Side::kLarge);
  return side == Side::kBoth ? both : (side == Side::kSmall ? small : large);
}

// Where the texts differ by design (scientific form from 10^36, 18
// significant digits) only the times are compared.
enum class Check { kSameText, kTimeOnly };

template <typename Format>
void RunFormatting(benchmark::State& state, const std::vector<Ext80>& values, Format format,
                   Check check = Check::kSameText) {
  std::string mismatch;
  if (check == Check::kSameText && !FormattersAgree(values, mismatch)) {
    state.SkipWithError(("formatters disagree: " + mismatch).c_str());
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    format(values[i]);
    if (++i == values.size()) i = 0;  // no division in the timed loop
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Each formatter takes the stored value by reference: a copy into an
// argument would go through the x87 and time its stores, not the formatting.
template <int decimals = 3>
void FormatFixedOurs(const Ext80& value) {
  benchmark::DoNotOptimize(console::FormatFixed(value, decimals));
}

// Room for the 4933 integer digits of the largest value.
constexpr std::size_t kPeerTextCapacity = 5000;

template <int decimals = 3>
void FormatSnprintf(const Ext80& value) {
  char text[kPeerTextCapacity];
  benchmark::DoNotOptimize(
      std::snprintf(text, sizeof text, "%.*Lf", decimals, bench::ToLongDouble(value)));
  benchmark::DoNotOptimize(text);
}

void FormatToChars(const Ext80& value) {
  char text[64];
  benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, bench::ToLongDouble(value),
                                         std::chars_format::fixed, 3));
  benchmark::DoNotOptimize(text);
}

void BM_FormatFixed_ProgramRange(benchmark::State& s) {
  RunFormatting(s, ProgramRange(), &FormatFixedOurs<3>);
}
void BM_Snprintf_ProgramRange(benchmark::State& s) {
  RunFormatting(s, ProgramRange(), &FormatSnprintf<3>);
}
void BM_ToChars_ProgramRange(benchmark::State& s) {
  RunFormatting(s, ProgramRange(), FormatToChars);
}
void BM_FormatFixed_Matrows(benchmark::State& s) {
  RunFormatting(s, MatrowsValues(), &FormatFixedOurs<3>);
}
void BM_Snprintf_Matrows(benchmark::State& s) {
  RunFormatting(s, MatrowsValues(), &FormatSnprintf<3>);
}
void BM_FormatFixed_Extreme(benchmark::State& s) {
  RunFormatting(s, Extremes(Side::kBoth), &FormatFixedOurs<3>, Check::kTimeOnly);
}
void BM_Snprintf_Extreme(benchmark::State& s) {
  RunFormatting(s, Extremes(Side::kBoth), &FormatSnprintf<3>, Check::kTimeOnly);
}
void BM_FormatFixed_ExtremeSmall(benchmark::State& s) {
  RunFormatting(s, Extremes(Side::kSmall), &FormatFixedOurs<3>, Check::kTimeOnly);
}
void BM_Snprintf_ExtremeSmall(benchmark::State& s) {
  RunFormatting(s, Extremes(Side::kSmall), &FormatSnprintf<3>, Check::kTimeOnly);
}
void BM_FormatFixed_ExtremeLarge(benchmark::State& s) {
  RunFormatting(s, Extremes(Side::kLarge), &FormatFixedOurs<3>, Check::kTimeOnly);
}
void BM_Snprintf_ExtremeLarge(benchmark::State& s) {
  RunFormatting(s, Extremes(Side::kLarge), &FormatSnprintf<3>, Check::kTimeOnly);
}
void BM_FormatFixed0_ProgramRange(benchmark::State& s) {
  RunFormatting(s, ProgramRange(), &FormatFixedOurs<0>, Check::kTimeOnly);
}
void BM_Snprintf0_ProgramRange(benchmark::State& s) {
  RunFormatting(s, ProgramRange(), &FormatSnprintf<0>, Check::kTimeOnly);
}
void BM_FormatFixed18_ProgramRange(benchmark::State& s) {
  RunFormatting(s, ProgramRange(), &FormatFixedOurs<18>, Check::kTimeOnly);
}
void BM_Snprintf18_ProgramRange(benchmark::State& s) {
  RunFormatting(s, ProgramRange(), &FormatSnprintf<18>, Check::kTimeOnly);
}
void BM_FormatFixed_WideRange(benchmark::State& s) {
  RunFormatting(s, WideRange(), &FormatFixedOurs<3>);
}
void BM_Snprintf_WideRange(benchmark::State& s) {
  RunFormatting(s, WideRange(), &FormatSnprintf<3>);
}
void BM_ToChars_WideRange(benchmark::State& s) {
  RunFormatting(s, WideRange(), FormatToChars);
}

BENCHMARK(BM_FormatFixed_ProgramRange);
BENCHMARK(BM_Snprintf_ProgramRange);
BENCHMARK(BM_ToChars_ProgramRange);
BENCHMARK(BM_FormatFixed_Matrows);
BENCHMARK(BM_Snprintf_Matrows);
BENCHMARK(BM_FormatFixed_Extreme);
BENCHMARK(BM_Snprintf_Extreme);
BENCHMARK(BM_FormatFixed_ExtremeSmall);
BENCHMARK(BM_Snprintf_ExtremeSmall);
BENCHMARK(BM_FormatFixed_ExtremeLarge);
BENCHMARK(BM_Snprintf_ExtremeLarge);
BENCHMARK(BM_FormatFixed0_ProgramRange);
BENCHMARK(BM_Snprintf0_ProgramRange);
BENCHMARK(BM_FormatFixed18_ProgramRange);
BENCHMARK(BM_Snprintf18_ProgramRange);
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
       {"FormatFixed vs snprintf %.3Lf, matrows", "BM_FormatFixed_Matrows", "BM_Snprintf_Matrows"},
       {"FormatFixed vs snprintf %.3Lf, extreme", "BM_FormatFixed_Extreme", "BM_Snprintf_Extreme"},
       {"FormatFixed vs snprintf %.3Lf, extreme small", "BM_FormatFixed_ExtremeSmall",
        "BM_Snprintf_ExtremeSmall"},
       {"FormatFixed vs snprintf %.3Lf, extreme large", "BM_FormatFixed_ExtremeLarge",
        "BM_Snprintf_ExtremeLarge"},
       {"FormatFixed vs snprintf %.0Lf, ±10", "BM_FormatFixed0_ProgramRange",
        "BM_Snprintf0_ProgramRange"},
       {"FormatFixed vs snprintf %.18Lf, ±10", "BM_FormatFixed18_ProgramRange",
        "BM_Snprintf18_ProgramRange"},
       {"FormatFixed vs snprintf %.3Lf, wide", "BM_FormatFixed_WideRange", "BM_Snprintf_WideRange"},
       {"FormatFixed vs to_chars, wide", "BM_FormatFixed_WideRange", "BM_ToChars_WideRange"}});
}
