// Importing a generated XAF 3.2 file into a new working database. The file
// is SORVEX_XAF3_FILE when set, else one of SORVEX_XAF3_LINES transaction
// lines (default 1,000,000) generated first. Besides the time it shows lines
// and megabytes per second and the peak resident memory of the process;
// bench/xaf3_vs_xmlwf.sh sets it beside xmlwf on the same file.
#include <benchmark/benchmark.h>

#include "support/import_bench.h"
#include "support/xaf32_generator.h"

namespace {

void BM_Xaf3Import(benchmark::State& state) {
  sorvex::bench::RunImportBench(state, {"30", "xaf3-import-bench", "SORVEX_XAF3_FILE", "SORVEX_XAF3_LINES",
                                        sorvex::bench::GenerateXaf32});
}
BENCHMARK(BM_Xaf3Import)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
