// Reading a flat audit file of one million journal lines into a new working
// database: in ASCII, and in DOS code page 850 (every line with a letter
// above 127, so the encoding is weighed on every line), with the process's
// peak resident memory (VmHWM) after each read.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "core/module_state.h"
#include "database/table_sets.h"
#include "formats/clair/clair_layout.h"
#include "formats/clair/clair_reader.h"
#include "support/bench_workdir.h"

namespace fs = std::filesystem;

namespace {
constexpr int kLines = 1'000'000;

double PeakMegabytes() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      double kb = 0;
      in >> kb;
      return kb / 1024.0;
    }
    std::getline(in, key);
  }
  return 0;
}

void Put(std::string& record, sorvex::clair::Field f, const std::string& value) {
  record.replace(f.start - 1, value.size(), value);
}

// The file as the format's writer lays it down: records in 510-byte
// buffers padded with NUL, each closed by CR LF. `letter` stands in every
// account description.
fs::path FlatFile(const std::string& name, const std::string& letter) {
  namespace H = sorvex::clair::header;
  namespace L = sorvex::clair::line;
  const fs::path file = sorvex::bench::Workdir("flat_import") / name;
  if (fs::exists(file)) return file;
  std::ofstream out(file, std::ios::binary);
  const auto line = [&](std::string record) {
    record.resize(sorvex::clair::kLineBufferBytes, '\0');
    out << record << "\r\n";
  };
  std::string header(sorvex::clair::kHeaderLength, ' ');
  Put(header, {1, 12}, std::string(sorvex::clair::kVersionMark));
  Put(header, H::kSoftware, "Bench");
  Put(header, H::kCompanyIdent, "ADM1");
  Put(header, H::kFiscalYear, "2023");
  Put(header, H::kLineCount, std::to_string(kLines));
  line(header);
  for (int i = 0; i < kLines; ++i) {
    std::string r(sorvex::clair::kLineLength, ' ');
    Put(r, L::kJournal, "MEM");
    Put(r, L::kJournalDesc, "Memoriaal");
    Put(r, L::kPeriod, std::to_string(i % 12 + 1));
    Put(r, L::kTransaction, std::to_string(i / 2 + 1));
    Put(r, L::kLineNumber, std::to_string(i % 2 + 1));
    Put(r, L::kDate, "05-01-2023");
    Put(r, L::kAccount, std::to_string(1000 + i % 500));
    Put(r, L::kAccountDesc, "D" + letter + "biteuren");
    Put(r, L::kDescription, "Regel " + std::to_string(i));
    Put(r, i % 2 ? L::kCredit : L::kDebit, std::to_string(i % 1000) + ",50");
    Put(r, i % 2 ? L::kDebit : L::kCredit, "0,00");
    line(r);
  }
  return file;
}

void Read(benchmark::State& state, const fs::path& file) {
  const fs::path db = sorvex::bench::Workdir("flat_import") / "data.sqlite";
  DeclaratiesADF::sADFtype = std::string("10");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(db);
    sorvex::database::CreateTableSet(db, sorvex::database::TableSetKind::Financial);
    state.ResumeTiming();
    if (!sorvex::clair::ReadFlatFile(db, file, false).ok) state.SkipWithError("read failed");
  }
  state.counters["peak_MB"] = PeakMegabytes();
}

void BM_FlatImportAscii1M(benchmark::State& state) { Read(state, FlatFile("ascii.adf", "e")); }
void BM_FlatImportCp850_1M(benchmark::State& state) { Read(state, FlatFile("cp850.adf", "\x82")); }

// The pass over the whole file that decides its encoding, part of each read.
void BM_FlatEncodingScanCp850_1M(benchmark::State& state) {
  const fs::path file = FlatFile("cp850.adf", "\x82");
  for (auto _ : state) benchmark::DoNotOptimize(sorvex::clair::ScanFlatFileEncoding(file));
}

}  // namespace

BENCHMARK(BM_FlatImportAscii1M)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_FlatImportCp850_1M)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_FlatEncodingScanCp850_1M)->Unit(benchmark::kSecond)->Iterations(3);

// The two files and the database take some 1.5 GB: removed afterwards.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(sorvex::bench::Workdir("flat_import"), ec);
}
