// Importing a generated XAF 2.0 file into a new working database. The file
// is SORVEX_XAF2_FILE when set, else one of SORVEX_XAF2_LINES transaction
// lines (default 1,000,000) generated first; bench/xaf2_vs_xmlwf.sh sets it
// beside xmlwf on the same file.
#include <benchmark/benchmark.h>

#include "support/import_bench.h"
#include "support/xaf20_generator.h"

namespace {

void BM_Xaf2Import(benchmark::State& state) {
  sorvex::bench::RunImportBench(state, {"20", "xaf2-import-bench", "SORVEX_XAF2_FILE", "SORVEX_XAF2_LINES",
                                        [](const std::string& path, std::int64_t lines) {
                                          return sorvex::bench::GenerateXaf20(path, lines);
                                        }});
}
BENCHMARK(BM_Xaf2Import)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
