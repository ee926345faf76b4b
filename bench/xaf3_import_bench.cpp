// Importing a generated XAF 3.2 file into a new working database. The file
// is SORVEX_XAF3_FILE when set, else one of SORVEX_XAF3_LINES transaction
// lines (default 1,000,000) generated first. Besides the time it shows lines
// and megabytes per second and the peak resident memory of the process;
// bench/xaf3_vs_xmlwf.sh sets it beside xmlwf on the same file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "core/db.h"
#include "core/error_report.h"
#include "formats/audit_file_import.h"
#include "support/bench_workdir.h"
#include "support/xaf32_generator.h"

namespace {

namespace fs = std::filesystem;

double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The file to read, and whether it was generated here (and is removed after).
std::pair<fs::path, bool> inputFile(const fs::path& dir) {
  if (const char* given = std::getenv("SORVEX_XAF3_FILE")) return {given, false};
  const char* lines = std::getenv("SORVEX_XAF3_LINES");
  const fs::path file = dir / "generated.xaf";
  sorvex::bench::GenerateXaf32(file.string(), lines ? std::atoll(lines) : 1000000);
  return {file, true};
}

void BM_Xaf3Import(benchmark::State& state) {
  const fs::path dir = sorvex::bench::Workdir("xaf3-import-bench");
  const auto [file, generated] = inputFile(dir);
  const fs::path db = dir / "data.sqlite";
  std::int64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(db);
    ErrorModule::ResetERROR();
    state.ResumeTiming();
    sorvex::formats::AuditFileImport req;
    req.database = db;
    req.files = {file};
    const auto r = sorvex::formats::ImportAuditFiles(req);
    state.PauseTiming();
    if (r.outcome != sorvex::xmlimport::XmlImportOutcome::Finished || ErrorModule::bIsError.load())
      state.SkipWithError("import reported an error");
    sorvex::db::Connection c(db, sorvex::db::OpenMode::ReadOnly);
    lines = c.queryInt("SELECT count(*) FROM Transactieregels");
    state.ResumeTiming();
  }
  const auto bytes = static_cast<double>(fs::file_size(file));
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = bytes / 1e6;
  state.counters["peak_RSS_MB"] = peakRssMb();
  fs::remove(db);
  if (generated) fs::remove(file);
}
BENCHMARK(BM_Xaf3Import)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
