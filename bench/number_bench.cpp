// FormatFixed, ParseNumber and the 48-bit conversions, side by side with
// snprintf, strtold and std::to_chars / std::from_chars on the same values.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "format_fixed.h"
#include "parse_number.h"
#include "real48.h"

namespace {

using console::Ext80;

constexpr std::size_t kValueCount = 4096;

// Stored reals: the programs' range (about ±10) and a wide one.
std::vector<Ext80> StoredValues(bool wide) {
  std::mt19937_64 random(wide ? 2 : 1);
  std::vector<Ext80> values;
  while (values.size() < kValueCount) {
    Ext80 value;
    if (wide) {
      value = std::ldexp(static_cast<Ext80>(random() % (1ull << 40)), -39) *
              std::pow(10.0L, static_cast<int>(random() % 25) - 9);
    } else {
      value = static_cast<Ext80>(static_cast<std::int64_t>(random() % 20000001) - 10000000) / 1e6L;
    }
    values.push_back(console::LoadReal48(console::RoundToReal48(value).value));
  }
  return values;
}

const std::vector<Ext80>& ProgramRange() {
  static const std::vector<Ext80> values = StoredValues(false);
  return values;
}

const std::vector<Ext80>& WideRange() {
  static const std::vector<Ext80> values = StoredValues(true);
  return values;
}

const std::vector<std::string>& Tokens() {
  static const std::vector<std::string> tokens = [] {
    std::vector<std::string> t;
    std::mt19937_64 random(3);
    for (int i = 0; i < 1024; ++i) {
      char text[80];
      switch (i % 4) {
        case 0:  // short decimals
          std::snprintf(text, sizeof text, "%d.%03d", static_cast<int>(random() % 100) - 50,
                        static_cast<int>(random() % 1000));
          break;
        case 1:  // integers
          std::snprintf(text, sizeof text, "%d", static_cast<int>(random() % 100000));
          break;
        case 2:  // exponents
          std::snprintf(text, sizeof text, "%d.%dE%d", static_cast<int>(random() % 10),
                        static_cast<int>(random() % 1000), static_cast<int>(random() % 60) - 30);
          break;
        default:  // long digit strings
          std::snprintf(text, sizeof text, "%llu%llu.%llu",
                        static_cast<unsigned long long>(random() % 1000000000),
                        static_cast<unsigned long long>(random() % 1000000000),
                        static_cast<unsigned long long>(random() % 1000000000));
      }
      t.emplace_back(text);
    }
    return t;
  }();
  return tokens;
}

// Half away from zero and half to even differ only on exact ties, which a
// 40-bit value is at 3 decimals when it is an odd multiple of 1/16.
bool ExactTieAtThreeDecimals(Ext80 value) {
  const Ext80 sixteenths = value * 16;
  return sixteenths == std::floor(sixteenths) && std::fmod(std::fabs(sixteenths), 2) == 1;
}

// The compared functions print the same text wherever the two rules agree,
// so the timings compare equal work.
bool FormattersAgree(const std::vector<Ext80>& values, std::string& mismatch) {
  for (const Ext80 value : values) {
    if (ExactTieAtThreeDecimals(value)) continue;
    char c[64];
    std::snprintf(c, sizeof c, "%.3Lf", value);
    char t[64];
    const auto end = std::to_chars(t, t + sizeof t, value, std::chars_format::fixed, 3).ptr;
    const std::string ours(console::FormatFixed(value, 3).View());
    if (ours != c || ours != std::string(t, end)) {
      mismatch = ours + " / " + c + " / " + std::string(t, end);
      return false;
    }
  }
  return true;
}

bool ParsersAgree(std::string& mismatch) {
  for (const std::string& token : Tokens()) {
    const Ext80 ours = console::ParseNumber(token).value;
    const Ext80 c = std::strtold(token.c_str(), nullptr);
    Ext80 fc = 0;
    std::from_chars(token.data(), token.data() + token.size(), fc);
    // The same value once stored: ours builds powers of ten in Ext80, the C
    // library rounds correctly, and the two may part in the last Ext80 bits.
    const auto stored = [](Ext80 v) { return console::RoundToReal48(v).value; };
    if (!(stored(ours) == stored(c)) || !(stored(c) == stored(fc))) {
      mismatch = token;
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
  benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.3Lf", value));
  benchmark::DoNotOptimize(text);
}

void FormatToChars(Ext80 value) {
  char text[64];
  benchmark::DoNotOptimize(
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3));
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

template <typename Parse>
void RunParsing(benchmark::State& state, Parse parse) {
  std::string mismatch;
  if (!ParsersAgree(mismatch)) {
    state.SkipWithError(("parsers disagree on " + mismatch).c_str());
    return;
  }
  const std::vector<std::string>& tokens = Tokens();
  std::size_t i = 0;
  for (auto _ : state) {
    parse(tokens[i]);
    i = (i + 1) % tokens.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_ParseNumber(benchmark::State& s) {
  RunParsing(s, [](const std::string& t) { benchmark::DoNotOptimize(console::ParseNumber(t)); });
}
void BM_Strtold(benchmark::State& s) {
  RunParsing(
      s, [](const std::string& t) { benchmark::DoNotOptimize(std::strtold(t.c_str(), nullptr)); });
}
void BM_FromChars(benchmark::State& s) {
  RunParsing(s, [](const std::string& t) {
    Ext80 value;
    benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), value));
    benchmark::DoNotOptimize(value);
  });
}

void BM_StoreReal48(benchmark::State& state) {
  const std::vector<Ext80>& values = WideRange();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(console::RoundToReal48(values[i]));
    i = (i + 1) % values.size();
  }
}

void BM_LoadReal48(benchmark::State& state) {
  std::vector<console::Real48> stored;
  for (const Ext80 v : WideRange()) stored.push_back(console::RoundToReal48(v).value);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(console::LoadReal48(stored[i]));
    i = (i + 1) % stored.size();
  }
}

BENCHMARK(BM_FormatFixed_ProgramRange);
BENCHMARK(BM_Snprintf_ProgramRange);
BENCHMARK(BM_ToChars_ProgramRange);
BENCHMARK(BM_FormatFixed_WideRange);
BENCHMARK(BM_Snprintf_WideRange);
BENCHMARK(BM_ToChars_WideRange);
BENCHMARK(BM_ParseNumber);
BENCHMARK(BM_Strtold);
BENCHMARK(BM_FromChars);
BENCHMARK(BM_StoreReal48);
BENCHMARK(BM_LoadReal48);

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
      repeated_ |= run.repetitions > 1;
    }
  }

  void PrintRatios() const {
    std::printf("\n%-34s %10s %10s %10s\n", "operation", "ns/op", "peer ns/op", "ratio");
    Ratio("FormatFixed vs snprintf %.3Lf, ±10", "BM_FormatFixed_ProgramRange",
          "BM_Snprintf_ProgramRange");
    Ratio("FormatFixed vs to_chars, ±10", "BM_FormatFixed_ProgramRange", "BM_ToChars_ProgramRange");
    Ratio("FormatFixed vs snprintf %.3Lf, wide", "BM_FormatFixed_WideRange",
          "BM_Snprintf_WideRange");
    Ratio("FormatFixed vs to_chars, wide", "BM_FormatFixed_WideRange", "BM_ToChars_WideRange");
    Ratio("ParseNumber vs strtold", "BM_ParseNumber", "BM_Strtold");
    Ratio("ParseNumber vs from_chars", "BM_ParseNumber", "BM_FromChars");
    std::printf("%-34s %10.2f\n", "StoreReal48", nanoseconds_.at("BM_StoreReal48"));
    std::printf("%-34s %10.2f\n", "LoadReal48", nanoseconds_.at("BM_LoadReal48"));
  }

  bool Failed() const { return failed_; }

 private:
  void Ratio(const char* label, const char* ours, const char* peer) const {
    const double a = nanoseconds_.at(ours), b = nanoseconds_.at(peer);
    std::printf("%-34s %10.2f %10.2f %9.2fx\n", label, a, b, b / a);
  }

  std::map<std::string, double> nanoseconds_;
  bool failed_ = false;
  bool repeated_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.Failed()) return 1;
  reporter.PrintRatios();
  return 0;
}
