// Writing a working database of 100,000 and of 1,000,000 transaction lines
// (200 journals, 20,000 relations with an address, 500 accounts) as XAF
// 2.0. Counters: lines per second, megabytes written, and the growth of the
// resident set during the run (peak minus the size before), which stays
// flat when the writer streams. With SORVEX_XAF2_WRITE_DIR set, databases
// and output stay in that folder.
#include <benchmark/benchmark.h>

#include "formats/xaf2/xaf2_writer.h"
#include "support/write_bench.h"

namespace {

const sorvex::bench::WriteBench& Bench() {
  static const sorvex::bench::WriteBench bench{
      .workdir = "xaf2-write-bench",
      .keepVariable = "SORVEX_XAF2_WRITE_DIR",
      .formatCode = "20",
      .write = [](const std::filesystem::path& db, const std::filesystem::path& out) {
        return sorvex::xaf2::WriteXAF2(db, out);
      }};
  return bench;
}

void BM_WriteXaf20(benchmark::State& state) { sorvex::bench::RunWriteBench(state, Bench()); }
BENCHMARK(BM_WriteXaf20)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sorvex::bench::EndWriteBench(Bench());
  return 0;
}
