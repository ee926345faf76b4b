// Ticking off cancelling amounts in a large shown result.
#include <benchmark/benchmark.h>

#include <random>

#include "viewer/result_reshape.h"

static void BM_TickOff(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  std::mt19937 random(11);
  std::vector<double> amounts;
  amounts.reserve(rows);
  // Many equal amounts of both signs, as in a ledger of recurring postings.
  for (std::size_t i = 0; i < rows; ++i) {
    const double cents = static_cast<double>(random() % 5000);
    amounts.push_back((random() % 2 ? 1 : -1) * cents / 100.0);
  }
  for (auto _ : state) benchmark::DoNotOptimize(sorvex::viewer::TickOffFlags(amounts));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}
BENCHMARK(BM_TickOff)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
