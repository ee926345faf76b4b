// Anonymising a generated working database of one million transaction
// lines (250,000 transactions of four lines, 5,000 relations, 1,000
// accounts), and the check afterwards alone: every text of every table
// split into words and compared with the client's names. Each run works on
// a fresh copy of the generated file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/settings_database.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "database/table_sets.h"
#include "support/bench_workdir.h"
#include "tools/privacy/anonymise.h"
#include "tools/privacy/names_left.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvex;

// The 249999 in Generate is this number divided by four, minus one, and has to change with it.
constexpr int kLines = 1000000;

void Generate(const fs::path& file) {
  database::CreateTableSet(file, database::TableSetKind::Financial);
  db::Connection c(file);
  db::Transaction tx(c);
  // The statement is left open at its limit; each use adds the last number and a bracket. "999)"
  // gives 0 to 999, so 1,000 rows.
  const std::string n = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ";
  c.exec("INSERT INTO Algemeen (companyIdent, companyName, fiscalYear, sourceFileName) VALUES "
         "('A', 'Jansen Makelaars B.V.', '2023', 'export.xaf')");
  c.exec("INSERT INTO Generiek VALUES ('sourcefile01', '/srv/Klanten/Jansen Makelaars/2023/Jaarwerk/export.xaf')");
  // SQLite divides whole numbers without a remainder, so four lines in a row share a transaction,
  // date and relation. The day offset runs from 0 to 364 and stays within 2023. The client's name
  // is in every Trdesc, which the benchmarks below count on.
  c.exec(n + std::to_string(kLines - 1) +
         ") INSERT INTO Transactieregels (Trnr, jrnID, trDt, Trdesc, nr, accID, desc, amnt, amntTp, custSupID, "
         "companyIdent, fiscalYear) SELECT i / 4, 'J' || (i / 4 % 10), date('2023-01-01', '+' || (i / 4 % 365) || ' days'), "
         "'Factuur ' || (i / 4) || ' Jansen Makelaars', i % 4 + 1, 1000 + i % 1000, 'Regel ' || i || ' huur kantoor', "
         "(i % 9973) / 100.0, CASE WHEN i % 2 THEN 'C' ELSE 'D' END, 'R' || (i / 4 % 5000), 'A', '2023' FROM n");
  c.exec(n + "249999) INSERT INTO Transacties (nr, desc, companyIdent, fiscalYear) SELECT i, 'Boeking ' || i, 'A', '2023' FROM n");
  c.exec(n + "999) INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) SELECT 1000 + i, 'Rekening ' || i, 'A', '2023' FROM n");
  c.exec(n + "4999) INSERT INTO Relaties (custSupID, custSupName, companyIdent, fiscalYear) SELECT 'R' || i, 'Relatie ' || i, 'A', '2023' FROM n");
  tx.commit();
}

const fs::path& Source() {
  static const fs::path dir = bench::Workdir("anonymise");
  static const fs::path file = [] {
    // The check keeps its hashes under a key of the settings database.
    DECLenFUNCTIES::DBfolderALG = dir / "main.sqlite";
    DECLenFUNCTIES::sALGkey = "BenchSettingsKey";
    RecordingNotifier quiet;
    app::PrepareSettingsDatabase(DECLenFUNCTIES::DBfolderALG, DECLenFUNCTIES::sALGkey, quiet);
    const auto f = dir / "source.sqlite";
    Generate(f);
    return f;
  }();
  // Statics are destroyed in reverse order, so this one, made last, removes the folder while dir
  // still holds its path.
  static const struct Cleanup {
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup;
  return file;
}

// Anonymising changes the file, so each run gets a new copy over the previous one. It must be
// called while the timer runs, as it pauses and resumes it; the first call also generates the
// source within that pause.
fs::path FreshCopy(benchmark::State& state) {
  state.PauseTiming();
  const auto target = Source().parent_path() / "data.sqlite";
  fs::copy_file(Source(), target, fs::copy_options::overwrite_existing);
  state.ResumeTiming();
  return target;
}

// Only the header ticked: the descriptions keep the name and are listed.
void BM_AnonymiseHeaderOnly(benchmark::State& state) {
  for (auto _ : state) {
    const auto file = FreshCopy(state);
    const auto out = tools::Anonymise(file, tools::AnonChoice{true, false, false, false, false});
    // Finding names is the expected end here, as the transaction descriptions still hold them. Any
    // other outcome means the check missed them.
    if (out.end != tools::AnonEnd::NamesLeft) state.SkipWithError("the descriptions were not listed");
  }
}
BENCHMARK(BM_AnonymiseHeaderOnly)->Unit(benchmark::kSecond)->Iterations(1);

void BM_AnonymiseAll(benchmark::State& state) {
  for (auto _ : state) {
    const auto file = FreshCopy(state);
    const auto out = tools::Anonymise(file, tools::AnonChoice{true, true, true, true, true});
    // With all five choices on, no name may remain, so anything but Done is a failure and its
    // message is shown.
    if (out.end != tools::AnonEnd::Done) state.SkipWithError(tools::AnonMessage(out).c_str());
  }
}
BENCHMARK(BM_AnonymiseAll)->Unit(benchmark::kSecond)->Iterations(1);

// The check alone, with the client's names remembered.
void BM_NamesLeftCheck(benchmark::State& state) {
  for (auto _ : state) {
    const auto file = FreshCopy(state);
    state.PauseTiming();
    {
      // The block closes this connection before the check opens the file, and keeps the closing
      // out of the measured time.
      db::Connection c(file);
      tools::NameSet::Remember(c, {"Jansen Makelaars B.V.", "Jansen Makelaars"});
    }
    state.ResumeTiming();
    const auto left = tools::NamesLeftIn(file);
    // Each line's Trdesc names the client, so there must be at least as many places as lines. The
    // header and the source path may add to that, hence no test for an exact number.
    if (left.placeCount < kLines) state.SkipWithError("not every description was found");
  }
}
BENCHMARK(BM_NamesLeftCheck)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
