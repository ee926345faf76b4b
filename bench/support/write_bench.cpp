/*
 * Fills a financial working database with a predictable ledger, then times writing it to an audit
 * file and reading such a file back. Both benchmarks find their files by line count in one folder,
 * so a database is filled once per size and the reader uses the file the writer left, or writes
 * one first. EndWriteBench deletes that folder unless it is a kept one, so it has to come last.
 */
#include "support/write_bench.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "database/query_indexes.h"
#include "database/table_sets.h"
#include "formats/audit_file_import.h"
#include "support/bench_workdir.h"
#include "support/process_memory.h"

namespace sorvex::bench {

namespace {

namespace fs = std::filesystem;
using db::Connection;

// fill uses these counts both to create the rows and as the modulus when lines refer to them, so
// every journal, account and relation named by a line exists.
constexpr int kJournals = 200;
constexpr int kRelations = 20'000;
constexpr int kAccounts = 500;

// Resident set and its peak in kB.
long StatusKb(const char* field) {
  // Reads the first word of each line and skips the rest. That word includes the colon, so callers
  // must pass "VmRSS:" and not "VmRSS".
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


// Null when the bench names no variable or it is unset; the folder is then temporary and removed
// at the end.
const char* keptDir(const WriteBench& bench) {
  return bench.keepVariable.empty() ? nullptr : std::getenv(bench.keepVariable.c_str());
}

void fill(const fs::path& file, int lines, const WriteBench& bench) {
  if (database::CreateTableSet(file, database::TableSetKind::Financial) != database::CreateOutcome::Complete)
    std::abort();
  Connection c(file);
  // Must come before the transaction, since SQLite does not change these settings inside one.
  c.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  db::Transaction tx(c);
  c.exec("INSERT INTO Algemeen (fiscalYear, startDate, endDate, curCode, dateCreated, softwareDesc, "
         "softwareVersion, companyIdent, companyName, taxRegistrationCountry, taxRegIdent) VALUES ('2023', "
         "'2023-01-01', '2023-12-31', 'EUR', '2024-01-15', 'Bench', '1.0', '12345678', 'Bench B.V.', 'NL', "
         "'NL001234567B01')");
  auto rel = c.prepare("INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, custSupTp, companyIdent, "
                       "fiscalYear) VALUES (?, 'C', ?, 'C', 'A', '2023')");
  auto adr = c.prepare("INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, city, country, "
                       "companyIdent, fiscalYear) VALUES (?, 'S', 'C', 'Hoofdstraat', 'Utrecht', 'NL', 'A', '2023')");
  auto bank = c.prepare("INSERT INTO Bankrekeningen (custSupID, BANKstatus, bankAccNr, companyIdent, fiscalYear) "
                        "VALUES (?, 'C', ?, 'A', '2023')");
  for (int i = 0; i < kRelations; ++i) {
    const std::string id = "R" + std::to_string(i);
    rel.bindAll(id, "Relatie " + std::to_string(i) + " B.V.");
    rel.run();
    adr.bindAll(id);
    adr.run();
    if (!bench.bankAccounts) continue;
    bank.bindAll(id, "NL00BANK" + std::to_string(1000000 + i));
    bank.run();
  }
  if (bench.rgsCodes) {
    auto acc = c.prepare("INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) "
                         "VALUES (?, ?, 'B', ?, 'A', '2023')");
    for (int i = 0; i < kAccounts; ++i) {
      acc.bindAll(std::to_string(1000 + i), "Rekening " + std::to_string(i), "BLimKas" + std::to_string(i % 10));
      acc.run();
    }
  } else {
    auto acc = c.prepare("INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) VALUES (?, ?, 'B', "
                         "'A', '2023')");
    for (int i = 0; i < kAccounts; ++i) {
      acc.bindAll(std::to_string(1000 + i), "Rekening " + std::to_string(i));
      acc.run();
    }
  }
  auto jrn = c.prepare("INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) VALUES (?, ?, 'G', 'A', "
                       "'2023')");
  for (int i = 0; i < kJournals; ++i) {
    jrn.bindAll(std::to_string(10 + i), "Dagboek " + std::to_string(i));
    jrn.run();
  }
  c.exec("INSERT INTO Perioden (periodNumber, startDatePeriod, endDatePeriod) VALUES ('1', '2023-01-01', "
         "'2023-12-31')");
  // Both statements share parameters 1 to 16; only the one with settlement dates has a 17th.
  auto line = c.prepare(
      bench.settlementDates
          ? "INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, Trdesc, nr, accID, docRef, effDate, desc, "
            "amnt, amntTp, custSupID, vatID, vatPerc, vatAmnt, vatAmntTp, Settdate, costID, companyIdent, fiscalYear) "
            "VALUES (?, ?, '1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'K1', 'A', '2023')"
          : "INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, Trdesc, nr, accID, docRef, effDate, desc, "
            "amnt, amntTp, custSupID, vatID, vatPerc, vatAmnt, vatAmntTp, companyIdent, fiscalYear) "
            "VALUES (?, ?, '1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'A', '2023')");
  for (int i = 0; i < lines; ++i) {
    const int tr = i / 4;
    const bool vat = i % 4 == 1;
    char date[16];
    // The day stays within 1 to 28, so it exists in every month.
    std::snprintf(date, sizeof date, "2023-%02d-%02d", 1 + tr % 12, 1 + tr % 28);
    // Fills parameters 1 to 12. The description holds a non-ASCII letter and an ampersand, so the
    // writer also has to encode and escape.
    line.bindAll(std::to_string(tr), std::to_string(10 + tr % kJournals), std::string(date),
                 "Boeking " + std::to_string(tr), std::to_string(i % 4 + 1), std::to_string(1000 + (i * 7) % kAccounts),
                 "F" + std::to_string(tr), std::string(date), "Regel " + std::to_string(i) + " caf\xC3\xA9 & co",
                 12.34 + i % 1000, i % 2 ? "D" : "C",
                 i % 3 == 0 ? "R" + std::to_string((i * 13) % kRelations) : std::string());
    if (vat) {
      line.bind(13, "H").bind(14, 21.0).bind(15, 2.59).bind(16, "C");
    } else {
      // A reused SQLite statement keeps its earlier bindings, so the nulls keep the VAT of one
      // line from carrying over to the next.
      line.bind(13, db::null).bind(14, db::null).bind(15, db::null).bind(16, db::null);
    }
    if (bench.settlementDates) line.bind(17, std::string(date));
    line.run();
  }
  tx.commit();
  // Built after the rows are in, so the inserts do not have to maintain these indexes.
  database::CreateQueryIndexes(c);
}

}  // namespace

fs::path WriteBenchDir(const WriteBench& bench) {
  if (const char* kept = keptDir(bench)) {
    fs::create_directories(kept);
    return kept;
  }
  return Workdir(bench.workdir);
}

fs::path WriteBenchDatabase(const WriteBench& bench, int lines) {
  const fs::path file = WriteBenchDir(bench) / ("lines" + std::to_string(lines) + ".sqlite");
  // An existing file is taken as it stands, so after a change to fill, a kept database must be
  // deleted to be filled anew.
  if (!fs::exists(file)) fill(file, lines, bench);
  return file;
}

fs::path WriteBenchOutput(const WriteBench& bench, int lines) {
  return WriteBenchDir(bench) / ("out" + std::to_string(lines) + ".xaf");
}

void RunWriteBench(benchmark::State& state, const WriteBench& bench) {
  const int lines = static_cast<int>(state.range(0));
  const fs::path db = WriteBenchDatabase(bench, lines);
  const fs::path out = WriteBenchOutput(bench, lines);
  long growth = 0;
  for (auto _ : state) {
    ErrorModule::ResetERROR();
    job::BeginJob();
    // The order matters: take the resident set, restart the peak, then write. A start of 100,000
    // kB and a peak of 150,000 kB count as 50,000 kB of growth, and the largest growth of all
    // iterations is reported.
    const long before = StatusKb("VmRSS:");
    ResetPeak();
    if (!bench.write(db, out)) state.SkipWithError("write failed");
    growth = std::max(growth, StatusKb("VmHWM:") - before);
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.counters["rss_growth_MB"] = static_cast<double>(growth) / 1024.0;
}

void RunReadWrittenBench(benchmark::State& state, const WriteBench& bench) {
  const int lines = static_cast<int>(state.range(0));
  const fs::path file = WriteBenchOutput(bench, lines);
  // Runs before the timed loop, so neither filling nor writing counts as reading time.
  if (!fs::exists(file) && !bench.write(WriteBenchDatabase(bench, lines), file)) std::abort();
  const fs::path db = WriteBenchDir(bench) / ("read" + std::to_string(lines) + ".sqlite");
  for (auto _ : state) {
    // Removing the previous database is left out of the time, yet each import still starts with a
    // new one.
    state.PauseTiming();
    fs::remove(db);
    ErrorModule::ResetERROR();
    state.ResumeTiming();
    formats::AuditFileImport req;
    req.database = db;
    req.files = {file};
    req.formatCode = bench.formatCode;
    const auto r = formats::ImportAuditFiles(req);
    if (r.outcome != xmlimport::XmlImportOutcome::Finished) state.SkipWithError("import failed");
  }
  state.SetItemsProcessed(state.iterations() * lines);
}

// Workdir does not make its folder again, so no bench in this process may use it after this call.
// A failed removal is ignored.
void EndWriteBench(const WriteBench& bench) {
  if (keptDir(bench)) return;
  std::error_code ec;
  fs::remove_all(WriteBenchDir(bench), ec);
}

}  // namespace sorvex::bench
