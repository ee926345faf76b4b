// The flat journal exports over one million journal lines: time, and the
// process's peak resident memory (VmHWM) after each export, which stays flat
// because rows are streamed (CSV) or flushed row by row (XLSX constant memory).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "core/db.h"
#include "database/table_sets.h"
#include "export/csv_journal_export.h"
#include "export/gdpdu_export.h"
#include "export/ods_journal_export.h"
#include "export/xlsx_journal_export.h"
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

const fs::path& Database() {
  static const fs::path file = [] {
    const fs::path f = sorvex::bench::Workdir("flat_export") / "data.sqlite";
    fs::remove(f);
    sorvex::database::CreateTableSet(f, sorvex::database::TableSetKind::Financial);
    sorvex::db::Connection c(f);
    c.exec("BEGIN");
    c.exec("INSERT INTO Dagboek (jrnID, desc, companyIdent, fiscalYear) VALUES ('M', 'Memoriaal', 'C', '2023')");
    c.exec("INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) VALUES ('1000', 'Kas', 'C', '2023')");
    c.exec("INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, companyIdent, fiscalYear) "
           "VALUES ('R1', 'C', 'Relatie', 'C', '2023')");
    auto st = c.prepare(
        "INSERT INTO Transactieregels (jrnID, accID, Trnr, trDt, effDate, desc, amnt, amntTp, custSupID, "
        "companyIdent, fiscalYear) VALUES ('M', '1000', ?, '2023-05-31', '2023-05-30', 'Omschrijving van de regel', "
        "?, ?, 'R1', 'C', '2023')");
    for (int i = 0; i < kLines; ++i) {
      st.bindAll(std::to_string(i / 3), (i % 100000) / 100.0, i % 2 ? "D" : "C");
      st.run();
      st.reset();
    }
    c.exec("COMMIT");
    return f;
  }();
  return file;
}

void BM_CsvJournal1M(benchmark::State& state) {
  const fs::path out = sorvex::bench::Workdir("flat_export") / "export.csv";
  for (auto _ : state) sorvex::flat::WriteCsvJournal(Database(), out, {});
  state.counters["peak_MB"] = PeakMegabytes();
}

void BM_XlsxJournal1M(benchmark::State& state) {
  const fs::path out = sorvex::bench::Workdir("flat_export") / "export.xlsx";
  for (auto _ : state) sorvex::flat::WriteXlsxJournal(Database(), out, 1000000);
  state.counters["peak_MB"] = PeakMegabytes();
}

// Streams through a content file in the data folder, then deflates it.
void BM_OdsJournal1M(benchmark::State& state) {
  const fs::path out = sorvex::bench::Workdir("flat_export") / "export.ods";
  for (auto _ : state) sorvex::flat::WriteOdsJournal(Database(), out);
  state.counters["peak_MB"] = PeakMegabytes();
}

// Six table files beside the database, then the archive.
void BM_GdpduExport1M(benchmark::State& state) {
  const fs::path out = sorvex::bench::Workdir("flat_export") / "GDPdU.ZIP";
  for (auto _ : state) sorvex::gdpdu::WriteGdpdu(Database(), out);
  state.counters["peak_MB"] = PeakMegabytes();
}

}  // namespace

BENCHMARK(BM_CsvJournal1M)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_XlsxJournal1M)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_OdsJournal1M)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_GdpduExport1M)->Unit(benchmark::kSecond)->Iterations(1);

// The working database and exports take some 400 MB: removed afterwards.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(sorvex::bench::Workdir("flat_export"), ec);
}
