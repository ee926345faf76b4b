// Writing a working database of 100,000 and of 1,000,000 transaction lines
// (200 journals, 20,000 relations with an address, 500 accounts with RGS
// codes) as XAF 4.0, and, for comparison, reading the written file back
// into an empty working database. Counters: lines per second, megabytes
// written, and the growth of the resident set during the run (peak minus
// the size before), which stays flat when the writer streams. With
// SORVEX_XAF4_WRITE_DIR set, databases and output stay in that folder.
#include <benchmark/benchmark.h>

#include "formats/xaf4/xaf4_writer.h"
#include "support/write_bench.h"

namespace {

const sorvex::bench::WriteBench& Bench() {
  static const sorvex::bench::WriteBench bench{
      .workdir = "xaf4-write-bench",
      .keepVariable = "SORVEX_XAF4_WRITE_DIR",
      .rgsCodes = true,
      .settlementDates = true,
      .formatCode = "40",
      .write = [](const std::filesystem::path& db, const std::filesystem::path& out) {
        return sorvex::xaf4::WriteXAF4(db, out, "40");
      }};
  return bench;
}

void BM_WriteXaf40(benchmark::State& state) { sorvex::bench::RunWriteBench(state, Bench()); }
BENCHMARK(BM_WriteXaf40)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The import of what the writer wrote, for comparison.
void BM_ReadWrittenXaf40(benchmark::State& state) { sorvex::bench::RunReadWrittenBench(state, Bench()); }
BENCHMARK(BM_ReadWrittenXaf40)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sorvex::bench::EndWriteBench(Bench());
  return 0;
}
