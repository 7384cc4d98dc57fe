// The two conversions of the 48-bit format, on the wide range of stored values.
#include <benchmark/benchmark.h>

#include <vector>

#include <console/real48.h>

#include "ratio_table.h"
#include "stored_values.h"

namespace {

using bench::WideRange;
using console::Ext80;

void BM_StoreReal48(benchmark::State& state) {
  const std::vector<Ext80>& values = WideRange();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(console::RoundToReal48(values[i]));
    if (++i == values.size()) i = 0;  // no division in the timed loop
  }
}

void BM_LoadReal48(benchmark::State& state) {
  std::vector<console::Real48> stored;
  for (const Ext80 v : WideRange()) stored.push_back(console::RoundToReal48(v).value);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(console::LoadReal48(stored[i]));
    if (++i == stored.size()) i = 0;  // no division in the timed loop
  }
}

BENCHMARK(BM_StoreReal48);
BENCHMARK(BM_LoadReal48);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatioTable(
      argc, argv,
      {{"StoreReal48", "BM_StoreReal48", nullptr}, {"LoadReal48", "BM_LoadReal48", nullptr}});
}
