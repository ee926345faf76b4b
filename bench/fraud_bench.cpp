// Fraud indicators and the risk classification on a working database of one
// million transaction lines over two years, with descriptions that now and
// then hold a built-in search term; generated once per run, with the
// analysis indexes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/risk_classification.h"
#include "app/settings_database.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/search_term_groups.h"
#include "core/user_notifier.h"
#include "database/table_sets.h"

namespace {

namespace fs = std::filesystem;

// Times each fraud indicator and the risk classification against one shared database. Folder and
// Database keep their result in a function-local static, so the first call does the work and later
// calls return the same path. Generating the database also sets the global settings path and key
// and synchronises the search term groups, so it has to come before the benchmarks. Analyse gives
// each pass of an indicator a new analysis object on that database, and main removes the folder at
// the end.
constexpr int kLines = 1'000'000;
constexpr const char* kKey = "BenchKey0123456789";

const fs::path& Folder() {
  static const fs::path dir = [] {
    // mkdtemp writes the final name over the six X's, so it needs a writable string that ends in
    // them.
    std::string tmpl = (fs::temp_directory_path() / "sorvex-fraud-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return fs::path(tmpl);
  }();
  return dir;
}

// Advances the caller's state in place and returns it, so each call yields the next number of one
// fixed sequence. The state must not start at zero, because shifts and exclusive-ors of zero stay
// zero.
std::uint64_t Next(std::uint64_t& s) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return s;
}

const fs::path& Database() {
  static const fs::path file = [] {
    const fs::path f = Folder() / "data.sqlite";
    if (sorvex::database::CreateTableSet(f, sorvex::database::TableSetKind::Financial) !=
        sorvex::database::CreateOutcome::Complete)
      std::abort();
    sorvex::db::Connection c(f);
    // Set before the transaction opens, since SQLite does not change these modes inside one.
    // Without a journal a crash can ruin the file, which costs nothing here because each process
    // generates its own.
    c.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
    sorvex::db::Transaction tx(c);
    const char* words[] = {"huur kantoor", "omzet week", "bonus personeel", "inkoop", "hotel Parijs", "kas storting",
                           "contant opgenomen", "factuur", "representatie diner", "afschrijving"};
    // Twenty rows: journals J0 to J9 in both years, with J0 and J1 of type M and the other eight
    // of type B.
    for (int j = 0; j < 10; ++j)
      for (const char* year : {"2023", "2024"})
        c.execute("INSERT INTO Dagboek (jrnID, jrnTp, companyIdent, fiscalYear) VALUES (?, ?, 'C1', ?)",
                  "J" + std::to_string(j), j < 2 ? "M" : "B", year);
    auto ins = c.prepare(
        "INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, effDate, accID, amnt, amntTp, "
        "amntOriginalSign, Trdesc, desc, companyIdent, fiscalYear) VALUES (?,?,?,?,?,?,?,?,?,?,?,'C1',?)");
    std::uint64_t s = 88172645463325252ULL;
    for (int i = 0; i < kLines; ++i) {
      const int year = 2023 + i % 2;
      const int month = 1 + static_cast<int>(Next(s) % 12), day = 1 + static_cast<int>(Next(s) % 28);
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
      // About one line in seven gets a whole thousand from 1,000 to 50,000, the others an amount
      // from 0.00 to 99,999.99 in cents.
      const double amount = (Next(s) % 7 == 0) ? 1000.0 * static_cast<double>(1 + Next(s) % 50)
                                               : static_cast<double>(Next(s) % 10'000'000) / 100.0;
      // The account expression works from left to right, remainder first and then times ten: a
      // draw of 307 gives 7, then 70, then account 1070. Accounts run from 1000 to 3990.
      ins.bindAll(std::to_string(i / 4), "J" + std::to_string(Next(s) % 10), std::to_string(month), std::string(date),
                  std::string(date), std::to_string(1000 + Next(s) % 300 * 10), amount,
                  Next(s) % 2 ? "D" : "C", Next(s) % 50 == 0 ? "N" : "", words[Next(s) % 10],
                  words[Next(s) % 10], std::to_string(year));
      ins.run();
    }
    tx.commit();
    // The indexes and stored results a read builds after its bulk load, so
    // the indicators run as they do after a read, and the classification's
    // time includes building its own index and sums again.
    sorvex::analysis::CreateAnalysisIndexes(c);
    // The settings with the built-in search terms.
    DECLenFUNCTIES::DBfolderALG = Folder() / "main.sqlite";
    DECLenFUNCTIES::sALGkey = kKey;
    sorvex::RecordingNotifier quiet;
    // The search term groups are synchronised only once this database has opened; a failure ends
    // the process before anything is measured.
    if (!sorvex::app::PrepareSettingsDatabase(DECLenFUNCTIES::DBfolderALG, kKey, quiet).opened) std::abort();
    DECLenFUNCTIES::SyncZoekgroepen();
    return f;
  }();
  return file;
}

// Called inside the timed loops. The database exists by then, so this adds little more than
// copying a path.
ADFanalyse Analyse() {
  ADFanalyse a;
  a.fDatabase = Database();
  return a;
}

void BM_Benford(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Analyse().DSbenfordLaw(state.range(0) != 0, false));
}
// The argument becomes the first parameter of DSbenfordLaw: 0 passes false and 1 passes true.
BENCHMARK(BM_Benford)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Weekdays(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Analyse().DSdayoftheweek());
}
BENCHMARK(BM_Weekdays)->Unit(benchmark::kMillisecond);

void BM_Holidays(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Analyse().DSfeestdagen());
}
BENCHMARK(BM_Holidays)->Unit(benchmark::kMillisecond);

void BM_RoundAmounts(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Analyse().DSrondeBedragen(1000));
}
BENCHMARK(BM_RoundAmounts)->Unit(benchmark::kMillisecond);

void BM_SearchTermSummary(benchmark::State& state) {
  for (auto _ : state) {
    ADFanalyse a = Analyse();
    // Each pass has a new object, so the terms are loaded again before the query and the loading
    // is part of the time.
    a.LaadZoektermenFraude();
    benchmark::DoNotOptimize(a.DSzoektermenFIN());
  }
}
BENCHMARK(BM_SearchTermSummary)->Unit(benchmark::kSecond)->Iterations(1);

void BM_SearchTermDetails(benchmark::State& state) {
  for (auto _ : state) {
    ADFanalyse a = Analyse();
    a.LaadZoektermenFraude();
    benchmark::DoNotOptimize(a.DSzoektermdetailsFIN());
  }
}
BENCHMARK(BM_SearchTermDetails)->Unit(benchmark::kSecond)->Iterations(1);

void BM_RiskClassification(benchmark::State& state) {
  // Options as name and value in turn, separated by bars. They travel through this global, as the
  // call below has no parameter for them, so it must be set before the loop.
  DeclaratiesADF::sSHARE =
      std::string("feestdag|true|sign|true|round|true|weekend|true|zterm|true|z2|true|dagb|true|amnt|true|rare|true|"
                  "date|B|dagbTpM|true|dagbTpZ|true|fct_feestdag|1|fct_sign|1|fct_round|1|fct_weekend|1|fct_zterm|1|"
                  "fct_dagb|1|fct_amnt|1|fct_rare|1|fct_zscore1|1|fct_zscore2|2|fct_zscore3|3|amntsize|100000");
  for (auto _ : state) {
    sorvex::database::TaskControl control;
    ADFfinRiskclassification r;
    // A failed classification is reported as an error, so that its short run is not read as a fast
    // one.
    if (!r.BuildRiskClassification(false, control, Database()).ok()) state.SkipWithError("classification failed");
  }
}
BENCHMARK(BM_RiskClassification)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows, so what is left is a mistake. Stopping here
  // spares the generation of a million lines.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  Database();  // generated before the clock runs
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;  // a folder that stays behind in /tmp does no harm
  fs::remove_all(Folder(), ignored);
  return 0;
}
