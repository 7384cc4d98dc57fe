// ParseNumber side by side with strtold and std::from_chars on the same
// tokens.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <console/parse_number.h>
#include <console/real48.h>

#include "long_double_peer.h"
#include "ratio_table.h"

namespace {

using console::Ext80;

// Built on the first call from a fixed seed and then shared, so the agreement check and the three
// timings read the same 1024 texts, 256 of each kind.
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
        // The fraction is not padded: a draw of 7 gives .7 here, where the short decimals above
        // give .007. Exponents run from -30 to 29.
        case 2:  // exponents
          std::snprintf(text, sizeof text, "%d.%dE%d", static_cast<int>(random() % 10),
                        static_cast<int>(random() % 1000), static_cast<int>(random() % 60) - 30);
          break;
        // Two draws below 10^9 run together make up to 18 integer digits and a third adds up to 9
        // decimals; 27 digits can be more than a 64-bit significand holds exactly.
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

// Stops at the first token on which the three differ and leaves it in mismatch, which is untouched
// on success.
bool ParsersAgree(std::string& mismatch) {
  for (const std::string& token : Tokens()) {
    const Ext80 ours = console::ParseNumber(token).value;
    const Ext80 c = bench::FromLongDouble(std::strtold(token.c_str(), nullptr));
    // from_chars leaves its output alone when it fails, so a rejected token would be compared as
    // 0.
    long double fromChars = 0;
    std::from_chars(token.data(), token.data() + token.size(), fromChars);
    const Ext80 fc = bench::FromLongDouble(fromChars);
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

// The check runs ahead of the timed loop, so it adds nothing to the times, and a disagreement ends
// the benchmark without one. parse has to pass its result to DoNotOptimize itself, since nothing
// here uses it and the compiler could drop the work.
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
    if (++i == tokens.size()) i = 0;  // no division in the timed loop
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
    long double value;
    benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), value));
    // The number comes back through the reference, not in the returned pointer and error code, so
    // it must be kept alive separately.
    benchmark::DoNotOptimize(value);
  });
}

BENCHMARK(BM_ParseNumber);
BENCHMARK(BM_Strtold);
BENCHMARK(BM_FromChars);

}  // namespace

// The rows find their benchmarks by name, so renaming a function above means renaming it here too.
int main(int argc, char** argv) {
  return bench::RunWithRatioTable(
      argc, argv,
      {{"ParseNumber vs strtold", "BM_ParseNumber", "BM_Strtold"},
       {"ParseNumber vs from_chars", "BM_ParseNumber", "BM_FromChars"}});
}
