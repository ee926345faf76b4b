// The maintenance tasks on a generated working database of one million
// transaction lines (250,000 transactions of four lines, one relation and
// one VAT code per transaction, 1,000 accounts, 100,000 addresses written as
// country names). Each run works on a fresh copy of the generated file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/dataset.h"
#include "core/db.h"
#include "database/country_codes.h"
#include "database/migration.h"
#include "database/period_update.h"
#include "database/relation_columns.h"
#include "database/table_sets.h"
#include "database/transaction_fill.h"
#include "database/zero_balance.h"
#include "support/bench_workdir.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvex;

// Times the maintenance tasks on files they are free to change. Source generates a database once,
// and FreshCopy lays it over data.sqlite before each pass with the clock stopped, because a task
// run twice on one file could find its work already done. The migration starts from OldSource
// instead, a copy taken back to an older layout. The other tasks hand their outcome to Check,
// which turns a failure into a benchmark error.
constexpr int kLines = 1000000;

void Generate(const fs::path& file) {
  database::CreateTableSet(file, database::TableSetKind::Financial);
  db::Connection c(file);
  db::Transaction tx(c);
  // Opening of a counting query that each statement completes with its highest number, one less
  // than the rows wanted: "999)" counts from 0 to 999 and gives 1,000 rows.
  const std::string n = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ";
  c.exec(n + std::to_string(kLines - 1) +
         ") INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, Trdesc, nr, accID, docRef, effDate, desc, "
         "amnt, amntTp, custSupID, vatID, vatPerc, vatAmnt, companyIdent, fiscalYear) SELECT "
         "i / 4, 'J' || (i / 4 % 10), printf('%02d', i / 4 % 12 + 1), date('2023-01-01', '+' || (i / 4 % 365) || ' days'), "
         "'Boeking ' || (i / 4), i % 4 + 1, 1000 + i % 1000, 'DOC' || (i / 8), date('2023-01-01', '+' || (i % 365) || ' days'), "
         "'Regel ' || i, CASE WHEN i % 1000 = 7 THEN 0 ELSE (i % 9973) / 100.0 END, CASE WHEN i % 2 THEN 'C' ELSE 'D' END, "
         "CASE WHEN i % 4 = 0 THEN 'R' || (i / 4 % 5000) END, CASE WHEN i % 4 = 1 THEN 'V21' END, "
         "CASE WHEN i % 4 = 1 THEN 21.0 END, CASE WHEN i % 4 = 1 THEN 2.1 END, 'A', '2023' FROM n");
  // Accounts 1000 to 1999, the same range the lines use, so every line finds its account.
  c.exec(n + "999) INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) SELECT 1000 + i, 'Rekening ' || i, 'A', '2023' FROM n");
  c.exec(n + "4999) INSERT INTO Relaties (custSupID, custSupName, companyIdent, fiscalYear) SELECT 'R' || i, 'Relatie ' || i, 'A', '2023' FROM n");
  // Five country values of 20,000 rows each: three Dutch names, one code that is already in ISO
  // form, and one name of no real country. The escaped bytes are the UTF-8 form of an accented
  // letter. Only R0 to R4999 of these relations also exist in Relaties.
  c.exec(n + "99999) INSERT INTO Adressen (custSupID, ADRESsoort, city, country, companyIdent, fiscalYear) SELECT 'R' || i, 'S', 'Plaats', "
             "CASE i % 5 WHEN 0 THEN 'Nederland' WHEN 1 THEN 'Duitsland' WHEN 2 THEN 'Belgi\xC3\xAB' WHEN 3 THEN 'NL' ELSE 'Atlantis' END, 'A', '2023' FROM n");
  tx.commit();
}

// The generated database, made once per process.
const fs::path& Source() {
  static const fs::path dir = bench::Workdir("maintenance");
  static const fs::path file = [] {
    const auto f = dir / "source.sqlite";
    Generate(f);
    return f;
  }();
  // Statics are destroyed in reverse order, so this one, created after dir, removes the folder
  // while dir still holds its path. It does so when the process exits normally.
  static const struct Cleanup {
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup;
  return file;
}

// A fresh copy for one run, outside the timing.
fs::path FreshCopy(benchmark::State& state) {
  // The first call also generates the source, and that falls within the pause too. Each pass
  // reuses the same file name, so the copy has to overwrite what the previous pass left.
  state.PauseTiming();
  const auto target = Source().parent_path() / "data.sqlite";
  fs::copy_file(Source(), target, fs::copy_options::overwrite_existing);
  state.ResumeTiming();
  return target;
}

// Passes the task's own error text on, so that a task that stopped early is not reported with a
// time.
void Check(benchmark::State& state, const database::TaskOutcome& outcome) {
  if (!outcome.ok()) state.SkipWithError(("task failed: " + outcome.error).c_str());
}

// At the start 750,000 of the million lines have no relation. The argument sets the flag shown as
// compact in the benchmark's name.
void BM_RelationFillIn(benchmark::State& state) {
  for (auto _ : state) {
    const auto file = FreshCopy(state);
    database::TaskControl control;
    Check(state, database::FillPerTransaction(file, database::FillKind::Relation, database::FillMode::PerTransaction,
                                              state.range(0) != 0, control));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
// Wall-clock time is used because processor time would leave out the waiting for the disk, and any
// work done on other threads.
BENCHMARK(BM_RelationFillIn)->Arg(0)->Arg(1)->ArgName("compact")->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A document covers two transactions, so of its eight lines the second and the sixth carry the VAT
// fields.
void BM_VatFillInPerDocument(benchmark::State& state) {
  for (auto _ : state) {
    const auto file = FreshCopy(state);
    database::TaskControl control;
    Check(state, database::FillPerTransaction(file, database::FillKind::Vat, database::FillMode::PerDocument, false, control));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_VatFillInPerDocument)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The generated period follows the transaction number and not the date, so the two disagree from
// the start: transaction 1 has period 02 but is dated 2023-01-02.
void BM_PeriodsPerWeek(benchmark::State& state) {
  for (auto _ : state) {
    const auto file = FreshCopy(state);
    database::TaskControl control;
    Check(state, database::UpdatePeriods(file, "EW", control));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PeriodsPerWeek)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Account 1007 is certain to have a zero balance: it is used by the lines where i % 1000 is 7, and
// exactly those get amount 0.
void BM_ZeroBalanceAccounts(benchmark::State& state) {
  for (auto _ : state) {
    const auto file = FreshCopy(state);
    database::TaskControl control;
    Check(state, database::DeleteZeroBalanceAccounts(file, state.range(0) != 0, control));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ZeroBalanceAccounts)->Arg(0)->Arg(1)->ArgName("openingOnly")->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_CountriesToIso2(benchmark::State& state) {
  for (auto _ : state) {
    const auto file = FreshCopy(state);
    database::TaskControl control;
    Check(state, database::UpdateCountriesToIso2(file, database::CountryAliasFile(), control));
  }
  // Counts the generated addresses, the rows that hold a country, and not the transaction lines.
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_CountriesToIso2)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_RelationColumnOfAMillionRows(benchmark::State& state) {
  auto table = std::make_shared<Dataset>();
  table->AddHead("Omschrijving", kTypeText);
  table->AddHead("Bedrag", kTypeAmount);
  // Cells go in row by row in the order of the headings, two for each row, with one row tag beside
  // them. A missing cell would shift all the rows after it.
  for (int i = 1; i <= kLines; ++i) {
    table->sData.push_back("Regel " + std::to_string(i));
    table->sData.push_back("1,00");
    table->sRowtag.push_back(std::to_string(i));
  }
  table->UpdateRowcount();
  table->bRowtag = true;
  for (auto _ : state) {
    const auto file = FreshCopy(state);
    database::TaskControl control;
    const auto out = database::AddRelationColumn(file, table, 1, "custSupName", "", control);
    Check(state, out);
    benchmark::DoNotOptimize(out.table);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_RelationColumnOfAMillionRows)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A changed company identifier followed in every table.
void BM_CompanyIdentInAllTables(benchmark::State& state) {
  // Every generated row carries identifier A. After one pass none would be left to replace, hence
  // the fresh copy.
  for (auto _ : state) {
    const auto file = FreshCopy(state);
    database::TaskControl control;
    Check(state, database::ReplaceInAllTables(file, "companyIdent", "A", "B", control));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CompanyIdentInAllTables)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same lines in the layout from before company identifiers, made once.
const fs::path& OldSource() {
  // Made beside the source, so the same cleanup removes it. The first use of Source inside also
  // makes sure that there is a database to copy.
  static const fs::path file = [] {
    const auto f = Source().parent_path() / "old.sqlite";
    fs::copy_file(Source(), f, fs::copy_options::overwrite_existing);
    db::Connection c(f);
    db::Transaction tx(c);
    c.exec("ALTER TABLE Transactieregels DROP COLUMN companyIdent");
    c.exec("ALTER TABLE Transactieregels DROP COLUMN fiscalYear");
    // Replaced by an empty table of three columns, so the 100,000 addresses take no part in the
    // migration.
    c.exec("DROP TABLE Adressen");
    c.exec("CREATE TABLE Adressen (custSupID TEXT, ADRESsoort TEXT, country TEXT)");
    // The lines have just lost their identifier and year; this row keeps both values in the
    // database.
    c.exec("INSERT INTO Algemeen (companyIdent, fiscalYear) VALUES ('A', '2023')");
    tx.commit();
    return f;
  }();
  return file;
}

// The migration's longest step on an older layout: the tables gain the
// company identifier and fiscal year, filled in every row.
void BM_MigrationAddsCompanyIdentifiers(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto file = Source().parent_path() / "data.sqlite";
    // FreshCopy would bring the current layout, so the older file is copied here, likewise with
    // the clock stopped.
    fs::copy_file(OldSource(), file, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    const auto report = database::MigrateWorkingDatabase(file, "FIN");
    // Emptiness is tested first because front() on an empty list is undefined. If step 1 was not
    // the first to run, the time would not be that of adding the columns.
    if (report.stepsRun.empty() || report.stepsRun.front() != 1) state.SkipWithError("step 1 did not run");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_MigrationAddsCompanyIdentifiers)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
