// Writing a working database of 100,000 and of 1,000,000 transaction lines
// (200 journals, 20,000 relations with an address, 500 accounts with RGS
// codes) as XAF 4.0, and, for comparison, reading the written file back
// into an empty working database. Counters: lines per second, megabytes
// written, and the growth of the resident set during the run (peak minus
// the size before), which stays flat when the writer streams.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "database/query_indexes.h"
#include "database/table_sets.h"
#include "formats/audit_file_import.h"
#include "formats/xaf4/xaf4_writer.h"

#include "support/bench_workdir.h"

namespace {

namespace fs = std::filesystem;
using sorvex::db::Connection;

constexpr int kJournals = 200;
constexpr int kRelations = 20'000;
constexpr int kAccounts = 500;

fs::path Workdir() { return sorvex::bench::Workdir("xaf4-write-bench"); }

// Resident set and its peak in kB; writing "5" to clear_refs starts a new peak.
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == field) {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

fs::path Template(int lines) {
  const fs::path file = Workdir() / ("lines" + std::to_string(lines) + ".sqlite");
  if (fs::exists(file)) return file;
  if (sorvex::database::CreateTableSet(file, sorvex::database::TableSetKind::Financial) !=
      sorvex::database::CreateOutcome::Complete)
    std::abort();
  Connection c(file);
  c.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  sorvex::db::Transaction tx(c);
  c.exec("INSERT INTO Algemeen (fiscalYear, startDate, endDate, curCode, dateCreated, softwareDesc, "
         "softwareVersion, companyIdent, companyName, taxRegistrationCountry, taxRegIdent) VALUES ('2023', "
         "'2023-01-01', '2023-12-31', 'EUR', '2024-01-15', 'Bench', '1.0', '12345678', 'Bench B.V.', 'NL', "
         "'NL001234567B01')");
  auto rel = c.prepare("INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, custSupTp, companyIdent, "
                       "fiscalYear) VALUES (?, 'C', ?, 'C', 'A', '2023')");
  auto adr = c.prepare("INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, city, country, "
                       "companyIdent, fiscalYear) VALUES (?, 'S', 'C', 'Hoofdstraat', 'Utrecht', 'NL', 'A', '2023')");
  for (int i = 0; i < kRelations; ++i) {
    const std::string id = "R" + std::to_string(i);
    rel.bindAll(id, "Relatie " + std::to_string(i) + " B.V.");
    rel.run();
    adr.bindAll(id);
    adr.run();
  }
  auto acc = c.prepare("INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) "
                       "VALUES (?, ?, 'B', ?, 'A', '2023')");
  for (int i = 0; i < kAccounts; ++i) {
    acc.bindAll(std::to_string(1000 + i), "Rekening " + std::to_string(i), "BLimKas" + std::to_string(i % 10));
    acc.run();
  }
  auto jrn = c.prepare("INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) VALUES (?, ?, 'G', 'A', "
                       "'2023')");
  for (int i = 0; i < kJournals; ++i) {
    jrn.bindAll(std::to_string(10 + i), "Dagboek " + std::to_string(i));
    jrn.run();
  }
  c.exec("INSERT INTO Perioden (periodNumber, startDatePeriod, endDatePeriod) VALUES ('1', '2023-01-01', "
         "'2023-12-31')");
  auto line = c.prepare(
      "INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, Trdesc, nr, accID, docRef, effDate, desc, "
      "amnt, amntTp, custSupID, vatID, vatPerc, vatAmnt, vatAmntTp, Settdate, costID, companyIdent, fiscalYear) "
      "VALUES (?, ?, '1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'K1', 'A', '2023')");
  for (int i = 0; i < lines; ++i) {
    const int tr = i / 4;
    const bool vat = i % 4 == 1;
    char date[16];
    std::snprintf(date, sizeof date, "2023-%02d-%02d", 1 + tr % 12, 1 + tr % 28);
    line.bindAll(std::to_string(tr), std::to_string(10 + tr % kJournals), std::string(date),
                 "Boeking " + std::to_string(tr), std::to_string(i % 4 + 1), std::to_string(1000 + (i * 7) % kAccounts),
                 "F" + std::to_string(tr), std::string(date), "Regel " + std::to_string(i) + " caf\xC3\xA9 & co",
                 12.34 + i % 1000, i % 2 ? "D" : "C",
                 i % 3 == 0 ? "R" + std::to_string((i * 13) % kRelations) : std::string());
    if (vat) {
      line.bind(13, "H").bind(14, 21.0).bind(15, 2.59).bind(16, "C");
    } else {
      line.bind(13, sorvex::db::null).bind(14, sorvex::db::null).bind(15, sorvex::db::null).bind(16, sorvex::db::null);
    }
    line.bind(17, std::string(date));
    line.run();
  }
  tx.commit();
  sorvex::database::CreateQueryIndexes(c);
  return file;
}

void BM_WriteXaf40(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const fs::path db = Template(lines);
  const fs::path out = Workdir() / ("out" + std::to_string(lines) + ".xaf");
  long growth = 0;
  for (auto _ : state) {
    ErrorModule::ResetERROR();
    sorvex::job::BeginJob();
    const long before = StatusKb("VmRSS:");
    ResetPeak();
    if (!sorvex::xaf4::WriteXAF4(db, out, "40")) state.SkipWithError("write failed");
    growth = std::max(growth, StatusKb("VmHWM:") - before);
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.counters["rss_growth_MB"] = static_cast<double>(growth) / 1024.0;
}
BENCHMARK(BM_WriteXaf40)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The import of what the writer wrote, for comparison.
void BM_ReadWrittenXaf40(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const fs::path file = Workdir() / ("out" + std::to_string(lines) + ".xaf");
  if (!fs::exists(file) && !sorvex::xaf4::WriteXAF4(Template(lines), file, "40")) std::abort();
  const fs::path db = Workdir() / ("read" + std::to_string(lines) + ".sqlite");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(db);
    ErrorModule::ResetERROR();
    state.ResumeTiming();
    sorvex::formats::AuditFileImport req;
    req.database = db;
    req.files = {file};
    req.formatCode = "40";
    const auto r = sorvex::formats::ImportAuditFiles(req);
    if (r.outcome != sorvex::xmlimport::XmlImportOutcome::Finished) state.SkipWithError("import failed");
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ReadWrittenXaf40)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Workdir(), ec);
  return 0;
}
