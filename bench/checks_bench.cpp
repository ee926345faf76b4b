// Cost of the post-import consistency checks on a working database of one
// million transaction lines and 200,000 subledger lines, generated here.
// "clean": every reference exists; "dangling": about one relation in ten,
// two journals and one account in fifty are missing from their master tables.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/db.h"
#include "core/error_report.h"
#include "database/ravavide.h"

#include "support/bench_workdir.h"

namespace {

namespace fs = std::filesystem;
using sorvex::db::Connection;

constexpr int kLines = 1'000'000;
constexpr int kSubledgerLines = 200'000;
constexpr int kRelations = 20'000;
constexpr int kJournals = 20;
constexpr int kAccounts = 500;

fs::path Workdir() { return sorvex::bench::Workdir("checks-bench"); }

// Builds the template database once per variant.
fs::path Template(bool dangling) {
  // Each variant has its own file name, so both can exist side by side. An existing file is
  // returned as it is, which saves building it again within the same run.
  const fs::path file = Workdir() / (dangling ? "dangling.sqlite" : "clean.sqlite");
  if (fs::exists(file)) return file;
  RAVavide engine;
  engine.fDatabase = file;
  if (!engine.CreateDatabase(false)) std::abort();
  Connection c(file);
  c.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  sorvex::db::Transaction tx(c);
  const char* companies[] = {"A", "B"};
  const char* years[] = {"2023", "2024"};
  auto rel = c.prepare("INSERT INTO Relaties (custSupID, CUSTstatus, companyIdent, fiscalYear) VALUES (?, 'C', ?, ?)");
  for (int i = 0; i < kRelations; ++i) {
    // Leaves out R0, R10, R20 and so on, 2,000 of the 20,000 relations, while the lines below go
    // on naming them.
    if (dangling && i % 10 == 0) continue;
    rel.bindAll("R" + std::to_string(i), companies[i % 2], years[i % 2]);
    rel.run();
  }
  auto jrn = c.prepare("INSERT INTO Dagboek (jrnID, companyIdent, fiscalYear) VALUES (?, ?, ?)");
  for (int i = 0; i < kJournals; ++i) {
    // Journals 10 and 11 are left out. One line in ten uses them: 100,000 transaction lines and
    // 20,000 subledger lines.
    if (dangling && i < 2) continue;
    jrn.bindAll(std::to_string(10 + i), "A", "2023");
    jrn.run();
  }
  auto acc = c.prepare("INSERT INTO Grootboek (accID, accTp, companyIdent, fiscalYear) VALUES (?, 'B', ?, ?)");
  for (int i = 0; i < kAccounts; ++i) {
    // Ten accounts are left out, 1000, 1050 and so on up to 1450.
    if (dangling && i % 50 == 0) continue;
    acc.bindAll(std::to_string(1000 + i), "A", "2023");
    acc.run();
  }
  auto line = c.prepare(
      "INSERT INTO Transactieregels (Trnr, jrnID, nr, accID, amnt, amntTp, custSupID, companyIdent, fiscalYear) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (int i = 0; i < kLines; ++i) {
    const bool withRelation = i % 3 == 0;
    // 7 and 500 share no factor, so the lines reach all 500 accounts in turn; those with i a
    // multiple of 50 hit a left-out account. The same holds for 13 and the relations: i = 30 gives
    // R390, which is missing in the dangling variant.
    line.bindAll(std::to_string(i / 4), std::to_string(10 + i % kJournals), std::to_string(i % 4 + 1),
                 std::to_string(1000 + (i * 7) % kAccounts), 12.34 + i % 100, i % 2 ? "D" : "C",
                 withRelation ? "R" + std::to_string((i * 13) % kRelations) : std::string(), companies[i % 2],
                 years[(i / 2) % 2]);
    line.run();
  }
  auto sub = c.prepare(
      "INSERT INTO Subadmregel (sbType, nr, jrnID, custSupID, amnt, amntTp, companyIdent, fiscalYear) "
      "VALUES ('C', ?, ?, ?, ?, 'D', ?, ?)");
  for (int i = 0; i < kSubledgerLines; ++i) {
    // 31 shares no factor with 20,000, so each relation gets exactly ten subledger lines.
    sub.bindAll(std::to_string(i), std::to_string(10 + i % kJournals), "R" + std::to_string((i * 31) % kRelations),
                100.0 + i % 50, companies[i % 2], years[i % 2]);
    sub.run();
  }
  tx.commit();
  return file;
}

void BM_Checks(benchmark::State& state) {
  const bool dangling = state.range(0) != 0;
  // Built before the loop, so generating the data is never part of the time.
  const fs::path source = Template(dangling);
  const fs::path work = Workdir() / "data.sqlite";
  for (auto _ : state) {
    // Each run starts from a fresh copy and a cleared error state, so nothing an earlier run left
    // in either can affect the next. The copying and the engine's setup stay outside the measured
    // time.
    state.PauseTiming();
    fs::copy_file(source, work, fs::copy_options::overwrite_existing);
    ErrorModule::ResetERROR();
    RAVavide engine;
    engine.fDatabase = work;
    state.ResumeTiming();
    if (!engine.Checks()) state.SkipWithError("checks failed");
  }
  // Counts both kinds of lines, 1,200,000 per iteration, so the reported rate is lines checked per
  // second.
  state.SetItemsProcessed(state.iterations() * (kLines + kSubledgerLines));
  state.SetLabel(dangling ? "dangling" : "clean");
}
BENCHMARK(BM_Checks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // The templates go too, so every run of the program builds them again. A failure to remove them
  // is put in ec and does not throw.
  fs::remove_all(Workdir(), ec);
  return 0;
}
