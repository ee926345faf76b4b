// Peak memory of the manual import reading a generated CSV of a few hundred
// megabytes (SORVEX_CSV_MB, default 300): once under the default bound, which
// it must refuse before memory runs out, and once (SORVEX_CSV_BOUND_MB set)
// under a bound that lets it be read whole. Each run is its own process, as
// the peak is the process's own: run the program once per setting.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "database/task_control.h"
#include "manualimport/line_readers.h"
#include "support/bench_workdir.h"

namespace {

using namespace sorvex;

std::uint64_t FromEnv(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

double PeakMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
}

// Journal lines as a bank or a client's spreadsheet exports them, written
// line by line so that making the file costs no memory.
std::filesystem::path MakeCsv(std::uint64_t megabytes) {
  const auto file = bench::Workdir("manual_csv_memory") / ("lines_" + std::to_string(megabytes) + "mb.csv");
  std::error_code ec;
  if (const auto size = std::filesystem::file_size(file, ec); !ec && size >= megabytes << 20) return file;
  std::ofstream out(file, std::ios::binary);
  out << "Datum;Rekening;Omschrijving;Relatie;Bedrag;Boekstuk\r\n";
  char line[256];
  for (std::uint64_t i = 0, written = 0; written < megabytes << 20; ++i) {
    const int n = std::snprintf(line, sizeof line, "%02d-%02d-2024;%llu;\"Factuur %llu\r\nklant \"\"Jansen\"\"\";D%llu;%s%llu,%02llu;BK%llu\r\n",
                                static_cast<int>(1 + i % 28), static_cast<int>(1 + i % 12),
                                static_cast<unsigned long long>(1000 + i % 8000), static_cast<unsigned long long>(i),
                                static_cast<unsigned long long>(i % 5000), i % 3 ? "" : "-",
                                static_cast<unsigned long long>(i % 100000), static_cast<unsigned long long>(i % 100),
                                static_cast<unsigned long long>(i / 4));
    out.write(line, n);
    written += static_cast<std::uint64_t>(n);
  }
  return file;
}

void BM_ManualCsvPeakMemory(benchmark::State& state) {
  const std::uint64_t megabytes = FromEnv("SORVEX_CSV_MB", 300);
  const auto file = MakeCsv(megabytes);
  manualimport::LineReadOptions options;
  if (const std::uint64_t bound = FromEnv("SORVEX_CSV_BOUND_MB", 0)) options.limits.memoryBytes = bound << 20;
  const double before = PeakMb();
  std::int64_t rows = 0;
  std::string error;
  for (auto _ : state) {
    database::TaskControl control;
    const auto read = manualimport::ReadLineFiles({file}, false, control, options);
    rows = read.table.rowcount;
    error = read.error;
  }
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
  state.counters["bound_MB"] = static_cast<double>(options.limits.memoryBytes >> 20);
  state.counters["peak_MB"] = PeakMb();
  state.counters["peak_before_MB"] = before;
  state.counters["rows"] = static_cast<double>(rows);
  std::printf("%s\n", error.empty() ? "read whole" : error.c_str());
}

}  // namespace

BENCHMARK(BM_ManualCsvPeakMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
