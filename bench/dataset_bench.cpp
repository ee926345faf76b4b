// Cost of building a large result table cell by cell.
#include <benchmark/benchmark.h>

#include "core/dataset.h"

// Rebuilds a five-column Dataset from nothing in each iteration, headings first and then the cells
// by 1-based row and column, so creating and destroying the table are timed along with the
// filling.
static void BM_DatasetFill(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  for (auto _ : state) {
    Dataset d;
    for (int c = 1; c <= 5; ++c) d.AddHead("c" + std::to_string(c), c == 3 ? 2 : 1);
    for (std::int64_t r = 1; r <= rows; ++r)
      for (int c = 1; c <= 5; ++c) d.AddCell(c == 3 ? "1234.56" : "text value", r, c);
    benchmark::DoNotOptimize(d.rowcount);
  }
  state.SetItemsProcessed(state.iterations() * rows * 5);
}
BENCHMARK(BM_DatasetFill)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
