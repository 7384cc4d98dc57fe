// FormatFixed, ParseNumber and the 48-bit conversions, side by side with
// snprintf, strtold and std::to_chars / std::from_chars on the same values.
#include <benchmark/benchmark.h>

#include <cfloat>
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

// The peers take long double, which on this host is the Ext80 format itself:
// the bit pattern passes between the two unchanged, whichever back end runs.
long double ToLongDouble(Ext80 value) {
  const console::Ext80Bits bits = value.Bits();
  long double result = 0;
  // The significand goes to offset 0 and the sign and exponent directly after it, as the x87 lays
  // them out in memory. The remaining bytes of a long double are padding and carry no value.
  std::memcpy(&result, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<char*>(&result) + sizeof bits.significand, &bits.signAndExponent,
              sizeof bits.signAndExponent);
  return result;
}

// The inverse of ToLongDouble, reading the same two offsets, so a value taken there and back keeps
// its bits.
Ext80 FromLongDouble(long double value) {
  console::Ext80Bits bits{};
  std::memcpy(&bits.significand, &value, sizeof bits.significand);
  std::memcpy(&bits.signAndExponent,
              reinterpret_cast<const char*>(&value) + sizeof bits.significand,
              sizeof bits.signAndExponent);
  return Ext80::FromBits(bits);
}

// Stored reals: the programs' range (about ±10) and a wide one.
std::vector<Ext80> StoredValues(bool wide) {
  // Fixed seeds make the values repeat from run to run, so timings of different runs cover the
  // same work.
  std::mt19937_64 random(wide ? 2 : 1);
  std::vector<Ext80> values;
  while (values.size() < kValueCount) {
    long double value;
    if (wide) {
      // A 40-bit integer times 2^-39 lies in [0, 2), and the power of ten runs from -9 to 15. The
      // values are therefore non-negative and below 2 * 10^15, which keeps their text within the
      // 64-byte buffers of FormattersAgree and FormatToChars.
      value = std::ldexp(static_cast<long double>(random() % (1ull << 40)), -39) *
              std::pow(10.0L, static_cast<int>(random() % 25) - 9);
    } else {
      // Millionths from -10 to 10, both ends included: a draw of 12500000 becomes 2500000 and then
      // 2.5.
      value = static_cast<long double>(static_cast<std::int64_t>(random() % 20000001) - 10000000) /
              1e6L;
    }
    // Rounding to the 48-bit form and loading it back leaves a value such a variable can really
    // hold. Both ours and the peers are timed on that value, not on the unrounded draw.
    values.push_back(console::LoadReal48(console::RoundToReal48(FromLongDouble(value)).value));
  }
  return values;
}

const std::vector<Ext80>& ProgramRange() {
  // Built on the first call and kept until the program ends. Callers evaluate this as an argument
  // to RunFormatting, so the construction falls outside the timed loop.
  static const std::vector<Ext80> values = StoredValues(false);
  return values;
}

const std::vector<Ext80>& WideRange() {
  static const std::vector<Ext80> values = StoredValues(true);
  return values;
}

// What matrows prints: random reals in [-5, 5) as stored, their sums in
// pairs, and the signs -1, 0 and 1 that replace the rows.
const std::vector<Ext80>& MatrowsValues() {
  static const std::vector<Ext80> values = [] {
    std::mt19937_64 random(4);
    std::vector<Ext80> v;
    const auto stored = [](long double x) {
      return console::LoadReal48(console::RoundToReal48(FromLongDouble(x)).value);
    };
    while (v.size() < kValueCount) {
      // The shift leaves 39 random bits, which 2^-39 scales to [0, 1); times 10 less 5 gives [-5,
      // 5).
      const long double a = std::ldexp(static_cast<long double>(random() >> 25), -39) * 10 - 5;
      const long double b = std::ldexp(static_cast<long double>(random() >> 25), -39) * 10 - 5;
      v.push_back(stored(a));
      v.push_back(stored(b));
      // The operands are rounded to storage before the addition and the sum is rounded again, as
      // when two stored variables are added into a third.
      v.push_back(stored(ToLongDouble(stored(a)) + ToLongDouble(stored(b))));
      // Three values of the current group are already in, so the size is 3, 7, 11 and so on;
      // divided by 4 it gives 0, 1, 2, and the signs come out as -1, 0, 1 in turn. Adding or
      // removing a push above would break this count.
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
    // Setting the low bit keeps the significand from being zero. Zero times an infinite power of
    // ten would be a NaN, which the isinf test below does not catch.
    const long double significand = std::ldexp(static_cast<long double>(random() | 1), -64);
    const int decimalExponent = 4000 + static_cast<int>(random() % 950);
    // Only kBoth spends a random draw on the direction, so its sequence of significands and
    // exponents differs from those of the one-sided sets despite the shared seed.
    const bool small = side == Side::kBoth ? (random() & 1) != 0 : side == Side::kSmall;
    long double x = significand * std::pow(10.0L, small ? -decimalExponent : decimalExponent);
    // The largest long double is about 1.19 * 10^4932, so the power itself overflows for exponents
    // from 4933 to 4949. Those cases become the largest finite value instead of an infinity.
    if (std::isinf(x)) x = LDBL_MAX;
    v.push_back(FromLongDouble((random() & 1) != 0 ? -x : x));
  }
  return v;
}

const std::vector<Ext80>& Extremes(Side side) {
  // The first call builds the three sets whichever side is asked for; later calls just pick one.
  static const std::vector<Ext80> both = ExtremeValues(Side::kBoth);
  static const std::vector<Ext80> small = ExtremeValues(Side::kSmall);
  static const std::vector<Ext80> large = ExtremeValues(Side::kLarge);
  return side == Side::kBoth ? both : (side == Side::kSmall ? small : large);
}

const std::vector<std::string>& Tokens() {
  static const std::vector<std::string> tokens = [] {
    std::vector<std::string> t;
    std::mt19937_64 random(3);
    // The remainder of i splits the 1024 tokens evenly, 256 of a kind, interleaved so that
    // consecutive parses meet different forms.
    for (int i = 0; i < 1024; ++i) {
      char text[80];
      switch (i % 4) {
        case 0:  // short decimals
          // The fraction is zero-padded to three places: -7 and 5 give "-7.005".
          std::snprintf(text, sizeof text, "%d.%03d", static_cast<int>(random() % 100) - 50,
                        static_cast<int>(random() % 1000));
          break;
        case 1:  // integers
          std::snprintf(text, sizeof text, "%d", static_cast<int>(random() % 100000));
          break;
        case 2:  // exponents
          // The fraction is not padded here, so 3, 5 and -12 give "3.5E-12". Exponents run from
          // -30 to 29.
          std::snprintf(text, sizeof text, "%d.%dE%d", static_cast<int>(random() % 10),
                        static_cast<int>(random() % 1000), static_cast<int>(random() % 60) - 30);
          break;
        default:  // long digit strings
          // Up to 18 integer digits and 9 decimals, more than a 64-bit significand can hold
          // exactly, so the parsers must round. The longest text is 28 characters.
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
  // Multiplying by 16 changes just the exponent, so it is exact. A tie means that value * 2000 is
  // an odd integer, and as 2000 = 16 * 125, a binary fraction gets there only as an odd number of
  // sixteenths. 0.0625 gives 1 and is a tie (62.5 thousandths); 0.125 gives 2 and is not.
  const long double sixteenths = ToLongDouble(value) * 16;
  return sixteenths == std::floor(sixteenths) && std::fmod(std::fabs(sixteenths), 2) == 1;
}

// The compared functions print the same text wherever the two rules agree,
// so the timings compare equal work.
bool FormattersAgree(const std::vector<Ext80>& values, std::string& mismatch) {
  // Stops at the first difference and leaves the three texts in mismatch for the error message.
  // The precision is fixed at 3 decimals and the buffers at 64 bytes, so this check suits only
  // sets of moderate size timed at that precision.
  for (const Ext80 value : values) {
    if (ExactTieAtThreeDecimals(value)) continue;
    char c[64];
    std::snprintf(c, sizeof c, "%.3Lf", ToLongDouble(value));
    char t[64];
    // to_chars writes no terminating null, so the returned end pointer is needed to delimit the
    // text.
    const auto end =
        std::to_chars(t, t + sizeof t, ToLongDouble(value), std::chars_format::fixed, 3).ptr;
    const std::string ours(console::FormatFixed(value, 3).View());
    if (ours != c || ours != std::string(t, end)) {
      mismatch = ours + " / " + c + " / " + std::string(t, end);
      return false;
    }
  }
  return true;
}

// Runs the three parsers over the same tokens that RunParsing times, and leaves the first token
// they disagree on in mismatch.
bool ParsersAgree(std::string& mismatch) {
  for (const std::string& token : Tokens()) {
    const Ext80 ours = console::ParseNumber(token).value;
    const Ext80 c = FromLongDouble(std::strtold(token.c_str(), nullptr));
    long double fromChars = 0;
    std::from_chars(token.data(), token.data() + token.size(), fromChars);
    const Ext80 fc = FromLongDouble(fromChars);
    // The same value once stored: ours builds powers of ten in Ext80, the C
    // library rounds correctly, and the two may part in the last Ext80 bits.
    const auto stored = [](Ext80 v) { return console::RoundToReal48(v).value; };
    // Comparing ours with strtold and strtold with from_chars is enough: if both hold, ours equals
    // from_chars as well.
    if (!(stored(ours) == stored(c)) || !(stored(c) == stored(fc))) {
      mismatch = token;
      return false;
    }
  }
  return true;
}

// Where the texts differ by design (scientific form from 10^36, 18
// significant digits) only the times are compared.
enum class Check { kSameText, kTimeOnly };

// The agreement check comes before the timed loop and is not measured. If it fails, the benchmark
// is marked as an error and the loop is never entered; RatioReporter notes the error and main then
// exits with 1. The list must not be empty, since the index is reduced modulo its size.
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
    i = (i + 1) % values.size();
  }
  // One value is formatted per iteration, so the items per second reported are formatted values
  // per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The precision is a template parameter, so an instantiation has the one-argument signature
// RunFormatting calls. DoNotOptimize keeps the compiler from dropping the unused result.
template <int decimals>
void FormatFixedOurs(Ext80 value) {
  benchmark::DoNotOptimize(console::FormatFixed(value, decimals));
}

// Room for the 4933 integer digits of the largest value.
constexpr std::size_t kPeerTextCapacity = 5000;

template <int decimals>
void FormatSnprintf(Ext80 value) {
  char text[kPeerTextCapacity];
  benchmark::DoNotOptimize(
      std::snprintf(text, sizeof text, "%.*Lf", decimals, ToLongDouble(value)));
  // Marks the buffer itself as used; the returned length alone would not show that the characters
  // are needed.
  benchmark::DoNotOptimize(text);
}

// The 64-byte buffer is enough for ProgramRange and WideRange, the sets this is run on. For the
// large extremes to_chars would report an error instead of writing the number.
void FormatToChars(Ext80 value) {
  char text[64];
  benchmark::DoNotOptimize(
      std::to_chars(text, text + sizeof text, ToLongDouble(value), std::chars_format::fixed, 3));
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
// kTimeOnly is required for the extreme sets: values of thousands of digits would not fit the
// 64-byte buffers of the agreement check.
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
// FormattersAgree compares at 3 decimals, so it would say nothing about the 0 and 18 decimals
// timed here and in the three benchmarks that follow.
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

// The parsing counterpart of RunFormatting: it verifies agreement first, untimed, and then cycles
// through the tokens. A failed check skips the measurement and names the token.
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
  // strtold needs null-terminated text, hence c_str(); from_chars below takes a pair of pointers
  // instead.
  RunParsing(
      s, [](const std::string& t) { benchmark::DoNotOptimize(std::strtold(t.c_str(), nullptr)); });
}
void BM_FromChars(benchmark::State& s) {
  RunParsing(s, [](const std::string& t) {
    long double value;
    benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), value));
    // from_chars returns a position and an error code, not the number, so the parsed value has to
    // be marked as used separately.
    benchmark::DoNotOptimize(value);
  });
}

// Times the rounding alone, on inputs that already went through a 48-bit round trip in
// StoredValues. It has no peer and appears in the table without a ratio.
void BM_StoreReal48(benchmark::State& state) {
  const std::vector<Ext80>& values = WideRange();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(console::RoundToReal48(values[i]));
    i = (i + 1) % values.size();
  }
}

// The conversion to 48 bits is done ahead of the loop, so that only the loading is timed.
void BM_LoadReal48(benchmark::State& state) {
  std::vector<console::Real48> stored;
  for (const Ext80 v : WideRange()) stored.push_back(console::RoundToReal48(v).value);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(console::LoadReal48(stored[i]));
    i = (i + 1) % stored.size();
  }
}

// The function name given here becomes the key in RatioReporter's map, and PrintRatios looks it up
// as a string. Renaming a benchmark means changing both places.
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
BENCHMARK(BM_ParseNumber);
BENCHMARK(BM_Strtold);
BENCHMARK(BM_FromChars);
BENCHMARK(BM_StoreReal48);
BENCHMARK(BM_LoadReal48);

// Collects each benchmark's time per operation for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The base class still prints the usual console lines; the code after it only collects.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Stays set once any run has failed, so one failed benchmark suppresses the whole table.
      if (run.error_occurred) failed_ = true;
      // With repetitions, the median stands for the benchmark.
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") {
          // Overwrites the time of a single repetition recorded earlier under the same name,
          // because aggregates are reported after the runs they summarise.
          nanoseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
      } else if (nanoseconds_.count(run.run_name.function_name) == 0 || !repeated_) {
        // Without repetitions the latest time is stored. Once repetitions have been seen, only the
        // first run under a name is stored, and it holds the place until the median arrives.
        nanoseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
      // Updated after the test above, so the very first run of a repeated benchmark is still
      // recorded.
      repeated_ |= run.repetitions > 1;
    }
  }

  // To be called after the benchmarks have run. Names are looked up with at(), so every benchmark
  // listed here must have been measured: an absent name throws std::out_of_range.
  void PrintRatios() const {
    std::printf("\n%-44s %10s %10s %10s\n", "operation", "ns/op", "peer ns/op", "ratio");
    Ratio("FormatFixed vs snprintf %.3Lf, ±10", "BM_FormatFixed_ProgramRange",
          "BM_Snprintf_ProgramRange");
    Ratio("FormatFixed vs to_chars, ±10", "BM_FormatFixed_ProgramRange", "BM_ToChars_ProgramRange");
    Ratio("FormatFixed vs snprintf %.3Lf, matrows", "BM_FormatFixed_Matrows",
          "BM_Snprintf_Matrows");
    Ratio("FormatFixed vs snprintf %.3Lf, extreme", "BM_FormatFixed_Extreme",
          "BM_Snprintf_Extreme");
    Ratio("FormatFixed vs snprintf %.3Lf, extreme small", "BM_FormatFixed_ExtremeSmall",
          "BM_Snprintf_ExtremeSmall");
    Ratio("FormatFixed vs snprintf %.3Lf, extreme large", "BM_FormatFixed_ExtremeLarge",
          "BM_Snprintf_ExtremeLarge");
    Ratio("FormatFixed vs snprintf %.0Lf, ±10", "BM_FormatFixed0_ProgramRange",
          "BM_Snprintf0_ProgramRange");
    Ratio("FormatFixed vs snprintf %.18Lf, ±10", "BM_FormatFixed18_ProgramRange",
          "BM_Snprintf18_ProgramRange");
    Ratio("FormatFixed vs snprintf %.3Lf, wide", "BM_FormatFixed_WideRange",
          "BM_Snprintf_WideRange");
    Ratio("FormatFixed vs to_chars, wide", "BM_FormatFixed_WideRange", "BM_ToChars_WideRange");
    Ratio("ParseNumber vs strtold", "BM_ParseNumber", "BM_Strtold");
    Ratio("ParseNumber vs from_chars", "BM_ParseNumber", "BM_FromChars");
    // The two conversions have no peer, so their time is printed without the other columns.
    std::printf("%-44s %10.2f\n", "StoreReal48", nanoseconds_.at("BM_StoreReal48"));
    std::printf("%-44s %10.2f\n", "LoadReal48", nanoseconds_.at("BM_LoadReal48"));
  }

  bool Failed() const { return failed_; }

 private:
  // The ratio is the peer's time over ours, so above 1 means ours is faster: 50 ns against 200 ns
  // prints 4.00x.
  void Ratio(const char* label, const char* ours, const char* peer) const {
    const double a = nanoseconds_.at(ours), b = nanoseconds_.at(peer);
    std::printf("%-44s %10.2f %10.2f %9.2fx\n", label, a, b, b / a);
  }

  // Time per iteration by function name. The benchmarks set no time unit, so the library's
  // default, nanoseconds, applies.
  std::map<std::string, double> nanoseconds_;
  bool failed_ = false;
  bool repeated_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own options out of argc and argv, and must come before the benchmarks are
  // run.
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A failed check ends the process with status 1 and no table, so a script can notice it and no
  // ratio is shown for unequal work.
  if (reporter.Failed()) return 1;
  reporter.PrintRatios();
  return 0;
}
