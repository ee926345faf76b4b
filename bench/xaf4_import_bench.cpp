// Importing a generated XAF 4.0 file into a new working database. The file
// is SORVEX_XAF40_FILE when set, else one of SORVEX_XAF40_LINES transaction
// lines (default 1,000,000) generated first. Besides the time it shows lines
// and megabytes per second and the peak resident memory of the process;
// bench/xaf4_vs_xmlwf.sh sets it beside xmlwf on the same file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "support/import_bench.h"
#include "support/xaf40_generator.h"

namespace {

void BM_Xaf4Import(benchmark::State& state) {
  sorvex::bench::RunImportBench(state, {"40", "xaf4-import-bench", "SORVEX_XAF40_FILE", "SORVEX_XAF40_LINES",
                                        [](const std::string& path, std::int64_t lines) {
                                          return sorvex::bench::GenerateXaf40(path, lines);
                                        }});
}
BENCHMARK(BM_Xaf4Import)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
