// Answer times of the ledger analyses on a working database of one million
// transaction lines (two companies, two years, 300 accounts, 10 journals,
// 13 periods, 2,000 relations), 100,000 subledger lines and a risk
// classification of every line, generated here once per run; also the
// ratios and the statement by RGS code, the fraud indicators (first digit,
// weekdays, holidays, round amounts, search terms) and the filter and pivots
// of the filter window. The index build the import does after its bulk load
// is measured on its own. Each analysis also reports its peak resident set
// (peak_MB, the process's high-water mark reset before it) and what it grew
// by (growth_MB); so a slow or greedy one shows in one run of this program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "core/db.h"
#include "support/process_memory.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "database/task_control.h"
#include "filters/filter_definition.h"
#include "filters/filter_query.h"
#include "support/result_dump.h"

namespace {

namespace fs = std::filesystem;
using sorvex::db::Connection;

constexpr int kLines = 1'000'000;
constexpr int kAccounts = 300;
// Number 0 is the opening journal "*BB*"; the other nine are J1 to J9. Lines draw their journal
// from the same numbering, so Generate must keep both in step.
constexpr int kJournals = 10;
constexpr int kRelations = 2'000;
constexpr int kSubledgerLines = 100'000;
const char* const kCompanies[] = {"A1", "B2"};
const char* const kYears[] = {"2023", "2024"};

// SORVEX_BENCH_DIR keeps the generated database between runs (for looking
// at query plans); otherwise a fresh folder is made and removed.
// SORVEX_BENCH_DUMP names a folder that receives each result as text, so a
// faster query can be checked against the old one's output with diff.
bool KeepWorkdir() { return std::getenv("SORVEX_BENCH_DIR") != nullptr; }

// The folder is chosen on the first call and kept in a static, so every later call in this process
// gets the same path. mkdtemp fills in the X's in place, which is why the template sits in a
// string of its own that can be written to.
fs::path Workdir() {
  static const fs::path dir = [] {
    if (KeepWorkdir()) {
      fs::create_directories(std::getenv("SORVEX_BENCH_DIR"));
      return fs::path(std::getenv("SORVEX_BENCH_DIR"));
    }
    std::string tmpl = (fs::temp_directory_path() / "sorvex-analyses-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return fs::path(tmpl);
  }();
  return dir;
}

// Account numbers run from 1000 to 3990 in steps of ten; Account(17) is "1170".
std::string Account(int i) { return std::to_string(1000 + i * 10); }

// Deterministic pseudo-random numbers.
std::uint64_t Mix(std::uint64_t x) {
  // Each step can be undone (a shift folded in, a product with an odd number), so different inputs
  // give different outputs. Zero stays zero: entry 0 therefore gets period 0, journal "*BB*", date
  // 2023-01-01 and amounts 1.00 and 0.37.
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

// Fills a new table set in one transaction: first the master records, repeated for each company
// and year, then the lines with their risk rows, then the subledger. Any outcome but Complete
// aborts, as no benchmark could run without the tables.
void Generate(const fs::path& file) {
  using sorvex::database::CreateTableSet;
  if (CreateTableSet(file, sorvex::database::TableSetKind::Financial) !=
      sorvex::database::CreateOutcome::Complete)
    std::abort();
  Connection c(file);
  // SQLite does not change these two settings inside a transaction, so they come before it starts.
  // With the journal off there is nothing to roll back from, which suits only a file that can be
  // generated again.
  c.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  sorvex::db::Transaction tx(c);
  const char* rgs[] = {"BLimKasKas", "BLimBanRba", "BVorDebHad", "BSchCreHac", "WBedHuiHur", "WOmzNopOlh"};
  auto acc = c.prepare("INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) "
                       "VALUES (?, ?, ?, ?, ?, ?)");
  auto tb = c.prepare("INSERT INTO Kolommenbalans (accID, accDesc, CUSTOMmap1, AmtCurrent, AmtPrevious, "
                      "companyIdent, fiscalYear) VALUES (?, ?, ?, ?, ?, ?, ?)");
  auto jrn = c.prepare("INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) VALUES (?, ?, 'M', ?, ?)");
  auto rel = c.prepare("INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, custSupTp, companyIdent, "
                       "fiscalYear) VALUES (?, 'C', ?, 'C', ?, ?)");
  auto bank = c.prepare("INSERT INTO Bankrekeningen (custSupID, BANKstatus, bankAccNr, companyIdent, fiscalYear) "
                        "VALUES (?, 'C', ?, ?, ?)");
  for (const char* co : kCompanies)
    for (const char* y : kYears) {
      for (int a = 0; a < kAccounts; ++a) {
        // The first 150 accounts are type B, the rest P. Every fiftieth (49, 99 and so on) has an
        // empty lead reference, six per company and year; the others get one of the six codes
        // followed by their own number.
        acc.bindAll(Account(a), "Rekening " + std::to_string(a), a < 150 ? "B" : "P",
                    a % 50 == 49 ? std::string() : std::string(rgs[a % 6]) + std::to_string(a), co, y);
        acc.run();
        // A code of three parts: account 17 gives "C.13.17". As 5 and 7 share no factor, the first
        // two parts repeat every 35 accounts, so "A.10" covers accounts 0, 35, 70 up to 280, nine
        // in all.
        const std::string map =
            std::string(1, static_cast<char>('A' + a % 5)) + "." + std::to_string(10 + a % 7) + "." + std::to_string(a);
        tb.bindAll(Account(a), "KB " + std::to_string(a), map, 100.0 * a, 50.0 * a, co, y);
        tb.run();
      }
      for (int j = 0; j < kJournals; ++j) {
        jrn.bindAll(j == 0 ? std::string("*BB*") : "J" + std::to_string(j), "Dagboek " + std::to_string(j), co, y);
        jrn.run();
      }
      for (int r = 0; r < kRelations; ++r) {
        rel.bindAll("R" + std::to_string(r), "Relatie " + std::to_string(r), co, y);
        rel.run();
        // With 2,000 relations and 1,900 numbers, relations 1900 to 1999 repeat the bank accounts
        // of relations 0 to 99. NL17, for example, belongs to both R17 and R1917.
        bank.bindAll("R" + std::to_string(r), "NL" + std::to_string(r % 1900), co, y);
        bank.run();
      }
    }
  auto line = c.prepare(
      "INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, Trdesc, sourceID, userID, nr, accID, docRef, "
      "effDate, desc, amnt, amntTp, custSupID, vatID, companyIdent, fiscalYear) "
      "VALUES (?, ?, ?, ?, ?, 'SRC', 'USR', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  auto risk = c.prepare(
      "INSERT INTO RisicoclassificatieTR (trRowID, amnt, RiskScore, flag_Z2, flag_Round, flag_jrnID, flag_sign, "
      "flag_words, flag_weekend, flag_holiday, flag_error, flag_amnt, flag_rare) "
      "VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?, 0, ?, 0, 0)");
  // What must be equal within an entry is derived from the entry number, what differs per line
  // from i. Drawing period, date or journal from i instead would scatter one entry over several of
  // them.
  for (int i = 0; i < kLines; ++i) {
    const int entry = i / 4;
    // The remainder picks the company and the half picks the year: 0 is A1 2023, 1 is B2 2023, 2
    // is A1 2024 and 3 is B2 2024. Each combination gets a quarter of the lines.
    const int admin = entry % 4;
    const std::uint64_t h = Mix(static_cast<std::uint64_t>(entry));
    const int period = static_cast<int>(h % 13);
    // Period 0 goes with the opening journal and with no other; periods 1 to 12 are spread over J1
    // to J9. The shifts here and below take other bits of the same hash for each property.
    const int journal = period == 0 ? 0 : 1 + static_cast<int>((h >> 8) % (kJournals - 1));
    // Two pairs of equal debit and credit lines per entry.
    const double base = static_cast<double>((h >> 16) % 1'000'000) / 100.0 + 1;
    // The first pair has the base amount, from 1.00 to 10,000.99, and the second 37% of it rounded
    // to cents: 101.00 gives 37.37. Even lines are debit and odd ones credit, so each pair
    // balances and so does the entry.
    const double amount = i % 4 < 2 ? base : std::round(base * 37) / 100;
    const bool debit = i % 2 == 0;
    const int account = static_cast<int>(Mix(static_cast<std::uint64_t>(i)) % kAccounts);
    char date[16];
    // Days stop at 28, so each date exists in every month. Period 0 has no month of its own and is
    // dated in January.
    std::snprintf(date, sizeof date, "%s-%02d-%02d", kYears[admin / 2], period == 0 ? 1 : period,
                  1 + static_cast<int>((h >> 40) % 28));
    // Two lines in five name a relation. Its number comes from the entry's hash, so the lines of
    // one entry that have a relation all name the same one.
    const bool withRelation = i % 5 < 2;
    // About one entry in a thousand is described as "Huur kantoor", which gives the searches for
    // "huur" something rare to find. Transaction number and document number both follow the entry,
    // so "12345" and "F12345" point at the same four lines.
    line.bindAll(std::to_string(entry), journal == 0 ? std::string("*BB*") : "J" + std::to_string(journal),
                 std::to_string(period), date, (h % 997 == 0) ? "Huur kantoor" : "Boeking " + std::to_string(entry),
                 std::to_string(i % 4 + 1), Account(account), "F" + std::to_string(entry), date, "", amount,
                 debit ? "D" : "C",
                 withRelation ? "R" + std::to_string(static_cast<int>((h >> 24) % kRelations)) : std::string(),
                 i % 3 == 0 ? "V21" : "", kCompanies[admin % 2], kYears[admin / 2]);
    line.run();
    const std::uint64_t r = Mix(static_cast<std::uint64_t>(i) + 7);
    // The row id has to be read after the line's insert and before the risk row's own insert,
    // which would replace it. The scores run from 0 to 10, and the flags fall at fixed rates, such
    // as one line in 101 for flag_error.
    risk.bindAll(c.lastInsertRowid(), amount, static_cast<std::int64_t>(r % 11), static_cast<std::int64_t>(r % 17 == 0),
                 static_cast<std::int64_t>(r % 13 == 0), static_cast<std::int64_t>(journal == 3),
                 static_cast<std::int64_t>(r % 7 == 0), static_cast<std::int64_t>(r % 101 == 0));
    risk.run();
  }
  auto sub = c.prepare(
      "INSERT INTO Subadmregel (sbType, nr, jrnID, trNr, custSupID, amnt, amntTp, invRef, invDt, companyIdent, "
      "fiscalYear) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '2023-05-01', ?, ?)");
  // Company and year follow from i in the same way as from the entry number above. Amounts run
  // from 10 to 1,009, and two lines in three are debit.
  for (int i = 0; i < kSubledgerLines; ++i) {
    const int admin = i % 4;
    sub.bindAll(i % 2 ? "CU" : "SU", std::to_string(i), i % 10 == 0 ? std::string("*BB*") : std::string("J1"),
                std::to_string(i), "R" + std::to_string(i % kRelations), 10.0 + i % 1000, i % 3 ? "D" : "C",
                "INV" + std::to_string(i), kCompanies[admin % 2], kYears[admin / 2]);
    sub.run();
  }
  c.exec("INSERT INTO Subadministratie (sbType, sbSoort, sbDesc, linesCount, totalDebit, totalCredit, companyIdent, "
         "fiscalYear) VALUES ('CU', 'D', 'Debiteuren', 50000, 1, 2, 'A1', '2023'), "
         "('SU', 'C', 'Crediteuren', 50000, 3, 4, 'B2', '2024')");
  // The index build opens a connection of its own, so the rows have to be committed before this
  // function returns.
  tx.commit();
}

// The generated database with its indexes; the index build is timed once.
const fs::path& Database() {
  static const fs::path file = [] {
    const fs::path f = Workdir() / "data.sqlite";
    // The file's existence alone decides, and the index build with its timing is skipped as well.
    // After a change to Generate or to the constants, a kept data.sqlite must be deleted before
    // the new data appears.
    if (fs::exists(f)) return f;
    const auto t0 = std::chrono::steady_clock::now();
    Generate(f);
    const auto t1 = std::chrono::steady_clock::now();
    Connection c(f);
    sorvex::analysis::CreateAnalysisIndexes(c);
    const auto t2 = std::chrono::steady_clock::now();
    std::fprintf(stderr, "generated %d lines in %.1f s; analysis indexes built in %.2f s\n", kLines,
                 std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());
    return f;
  }();
  return file;
}

// A settings database for the mapping overviews.
void PrepareSettings() {
  // Run calls this for each benchmark, but the static lets the body run once per process; a second
  // pass would insert the two mappings again. The path and key are shared settings, so they are in
  // place before the first analysis.
  static const bool done = [] {
    DECLenFUNCTIES::DBfolderALG = Workdir() / "main.sqlite";
    DECLenFUNCTIES::sALGkey = "BenchSettingsKey";
    auto s = Connection::openEncrypted(DECLenFUNCTIES::DBfolderALG, DECLenFUNCTIES::sALGkey);
    s.exec("CREATE TABLE IF NOT EXISTS Mappings (Mappingnr TEXT, Omschrijving TEXT, Mappinggroep TEXT)");
    // The codes match the first one and the first two parts of those in Kolommenbalans: "A.10.35"
    // falls under both.
    s.exec("INSERT INTO Mappings VALUES ('A', 'Activa', 'CasewareWP'), ('A.10', 'Tien', 'CasewareWP')");
    return true;
  }();
  (void)done;
}

// The body shared by all benchmarks here. The set function prepares the analysis object and the
// shared settings, and call produces the result; both run inside the timed loop, once per
// iteration.
void Run(benchmark::State& state, const std::string& name, const std::function<void(ADFanalyse&)>& set,
         const std::function<Dataset(ADFanalyse&)>& call) {
  PrepareSettings();
  std::int64_t rows = 0;
  Dataset last;
  // The peak is reset after the settings database is ready, so preparing that does not count.
  // There is one reset for all iterations, so the peak is the highest of them together, not a
  // figure per iteration.
  sorvex::bench::ResetPeak();
  const double before = sorvex::bench::StatusMB("VmRSS");
  for (auto _ : state) {
    ADFanalyse a;
    a.fDatabase = Database();
    // These settings are shared by the whole program and would carry over from the previous
    // benchmark, so they are emptied before set fills in its own. Others, such as sSHARE and
    // sRGSversie, are not touched here; a benchmark that depends on one must set it itself.
    DeclaratiesADF::sFILTERentity = std::string();
    DeclaratiesADF::sFILTERyear = std::string();
    DeclaratiesADF::sExtraInfo = std::string();
    set(a);
    const Dataset ds = call(a);
    // As a list shows it: a fed list reads its first page here.
    if (ds.rowcount > 0 && ds.colcount > 0) benchmark::DoNotOptimize(ds.Cell(1, 1));
    // Only a result without columns is an error. A table with columns and no rows passes, and
    // shows up as 0 in the rows counter.
    if (ds.colcount == 0) state.SkipWithError("empty result");
    rows = ds.rowcount;
    // Keeping the result is left out of the time, but whatever memory it holds still counts in the
    // peak read after the loop. Compare memory figures between runs without a dump.
    if (std::getenv("SORVEX_BENCH_DUMP")) {
      state.PauseTiming();
      last = ds;
      state.ResumeTiming();
    }
  }
  // Read before the dump is written, so that writing does not raise the figure.
  const double peak = sorvex::bench::StatusMB("VmHWM");
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_MB"] = peak;
  state.counters["growth_MB"] = peak - before;
  // Cleared at the start of an iteration and not at its end, so this is the text the last
  // iteration left behind.
  const std::string extra = DeclaratiesADF::sExtraInfo.get();
  sorvex::bench::DumpResult(name, last, &extra);
}

// The captures are copies because the benchmark runs long after this function has returned; the
// inner lambdas can use references, as Run finishes before they go. Calling an empty std::function
// throws, hence the test on set.
void Numbered(const std::string& name, std::int64_t number, std::function<void(ADFanalyse&)> set = {}) {
  benchmark::RegisterBenchmark(("Analysis/" + name).c_str(), [=](benchmark::State& st) {
    Run(st, name, [&](ADFanalyse& a) { if (set) set(a); }, [&](ADFanalyse& a) { return a.DSanalyse(number); });
  })->Unit(benchmark::kMillisecond)->Iterations(3);
}

// Unlike Numbered, this passes set on untested, so a caller with nothing to prepare must give an
// empty lambda and not an empty function.
void Other(const std::string& name, std::function<void(ADFanalyse&)> set, std::function<Dataset(ADFanalyse&)> call) {
  benchmark::RegisterBenchmark(("Analysis/" + name).c_str(), [=](benchmark::State& st) { Run(st, name, set, call); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
}

// Nothing is measured here: each call only stores its lambdas. The settings inside them are made
// later, in Run, after the filters have been emptied.
void RegisterAll() {
  Numbered("01_trial_balance", 1);
  Numbered("01_trial_balance_filtered", 1, [](ADFanalyse&) {
    DeclaratiesADF::sFILTERentity = DeclaratiesADF::BuildInCondition("companyIdent", {"B2"});
  });
  Numbered("02_journals", 2);
  Numbered("03_relations", 3);
  Numbered("04_accounts_by_journal", 4);
  Numbered("05_ledger_card", 5, [](ADFanalyse& a) { a.accID = Account(17); });
  Numbered("06_entry", 6, [](ADFanalyse& a) { a.Trnr = "12345"; });
  Numbered("06_document", 6, [](ADFanalyse& a) { a.docRef = "F12345"; });
  Numbered("07_period_balance", 7);
  Numbered("08_first_digit", 8, [](ADFanalyse& a) { a.getal = 7; });
  Numbered("09_amount", 9, [](ADFanalyse& a) { a.amnt = "1234.56"; });
  Numbered("09_relation", 9, [](ADFanalyse& a) { a.custSupID = "R17"; });
  Numbered("09_weekday", 9, [](ADFanalyse& a) { a.dayofweek = ADFanalyse::WeekdaySelector("trDt", "0"); });
  Numbered("09_date", 9, [](ADFanalyse& a) { a.dayofweek = ADFanalyse::DateSelector("effDate", "2023-12-25"); });
  // Account 12, number 1120, has this code: 12 % 6 picks "BLimKasKas" and the account's own number
  // follows.
  Numbered("09_rgs_code", 9, [](ADFanalyse& a) { a.rgsCode = "BLimKasKas12"; });
  Numbered("09_rgs_empty", 9, [](ADFanalyse& a) { a.rgsCode = "E"; });
  Numbered("09_mapping", 9, [](ADFanalyse& a) { a.sMappingnr = "A.10"; a.iMappingLevel = 2; });
  Numbered("10_per_year", 10);
  Numbered("11_per_entity", 11);
  Numbered("12_extended_trial_balance", 12);
  Numbered("13_journal_lines", 13, [](ADFanalyse& a) { a.jrnID = "J3"; });
  Numbered("14_relation_list", 14);
  Numbered("15_shared_bank_accounts", 15);
  Numbered("16_relations_of_bank_account", 16, [](ADFanalyse& a) { a.bankAccNr = "NL17"; });
  Numbered("17_statistics", 17);
  Numbered("18_unbalanced_entries", 18);
  Numbered("19_possible_duplicates", 19);
  Numbered("20_search_term", 20, [](ADFanalyse& a) { a.Zoekterm = "huur"; });
  // Two accounts joined by a bar: "1030|1040".
  Numbered("25_ledger_cards", 25, [](ADFanalyse& a) { a.accID = Account(3) + "|" + Account(4); });
  Numbered("30_cash_course", 30);
  Numbered("31_bank_course", 31);
  Numbered("50_subledger_saldo", 50, [](ADFanalyse&) { DeclaratiesADF::sSHARE.set("CU|year"); });
  Numbered("51_subledger_lines", 51, [](ADFanalyse&) { DeclaratiesADF::sSHARE.set("CU|bb"); });
  Numbered("52_subledger_summary", 52);
  Numbered("60_trial_balance_vs_mutations", 60);
  Numbered("61_previous_year_vs_opening", 61, [](ADFanalyse& a) { a.period = "0"; });
  Numbered("62_mapping_by_journal", 62, [](ADFanalyse& a) { a.sMappingnr = "B"; });
  Numbered("70_risk_scores", 70);
  Numbered("71_risk_flags", 71);
  // The highest score the generator gives, on about one line in eleven, or some 91,000 lines.
  Numbered("72_risk_score_lines", 72, [](ADFanalyse& a) { a.iRiskScore = 10; });
  Numbered("73_risk_flag_lines", 73, [](ADFanalyse& a) { a.sFlag = "flag_error"; });
  // Six benchmarks, from mapping_1_level_2 to mapping_3_level_5. The lambdas copy the loop
  // variables, which are gone by the time they run.
  for (std::int64_t overview : {1, 2, 3})
    for (std::int64_t level : {2, 5})
      Other("mapping_" + std::to_string(overview) + "_level_" + std::to_string(level),
            [=](ADFanalyse& a) { a.iMappingLevel = level; },
            [=](ADFanalyse& a) { return a.DSanalyseMapping(overview); });
  Other("relation_card", [](ADFanalyse&) {}, [](ADFanalyse& a) { return a.DSrelationDetails("R17"); });
  Other("periods", [](ADFanalyse&) {}, [](ADFanalyse& a) { return a.DSbasics(6); });
  Other("rgs_ratios", [](ADFanalyse&) {}, [](ADFanalyse& a) { return a.DSrgsRATIO(); });
  Other("rgs_ratios_one_year", [](ADFanalyse&) {
    DeclaratiesADF::sFILTERyear = DeclaratiesADF::BuildInCondition("fiscalYear", {"2024"});
  }, [](ADFanalyse& a) { return a.DSrgsRATIO(); });
  Other("rgs_statement", [](ADFanalyse&) { DeclaratiesADF::sRGSversie = "37"; },
        [](ADFanalyse& a) { return a.DSrgsFS(); });

  // The fraud indicators.
  Other("benford_basic", [](ADFanalyse&) {}, [](ADFanalyse& a) { return a.DSbenfordLaw(false, false); });
  Other("benford_per_journal", [](ADFanalyse&) {}, [](ADFanalyse& a) { return a.DSbenfordLaw(true, false); });
  Other("benford_basic_filtered", [](ADFanalyse&) {
    DeclaratiesADF::sFILTERentity = DeclaratiesADF::BuildInCondition("companyIdent", {"B2"});
  }, [](ADFanalyse& a) { return a.DSbenfordLaw(false, false); });
  Other("weekdays", [](ADFanalyse&) {}, [](ADFanalyse& a) { return a.DSdayoftheweek(); });
  Other("weekdays_filtered", [](ADFanalyse&) {
    DeclaratiesADF::sFILTERyear = DeclaratiesADF::BuildInCondition("fiscalYear", {"2024"});
  }, [](ADFanalyse& a) { return a.DSdayoftheweek(); });
  Other("holidays", [](ADFanalyse&) {}, [](ADFanalyse& a) { return a.DSfeestdagen(); });
  Other("holidays_filtered", [](ADFanalyse&) {
    DeclaratiesADF::sFILTERentity = DeclaratiesADF::BuildInCondition("companyIdent", {"A1"});
  }, [](ADFanalyse& a) { return a.DSfeestdagen(); });
  Numbered("09_holiday_date_trDt", 9, [](ADFanalyse& a) { a.dayofweek = ADFanalyse::DateSelector("trDt", "2023-12-25"); });
  Other("round_amounts_1000", [](ADFanalyse&) {}, [](ADFanalyse& a) { return a.DSrondeBedragen(1000); });
  // Free text: three terms, one of which the descriptions hold now and then.
  Other("search_terms_summary", [](ADFanalyse& a) { a.sZoektermen = {"huur", "kas", "gift"}; },
        [](ADFanalyse& a) { return a.DSzoektermenFIN().value_or(Dataset{}); });
  Other("search_terms_details", [](ADFanalyse& a) { a.sZoektermen = {"huur", "kas", "gift"}; },
        [](ADFanalyse& a) { return a.DSzoektermdetailsFIN().value_or(Dataset{}); });

  // The filter window: all lines, a text condition, and pivots.
  const auto filter = [](std::string name, std::function<void(sorvex::filters::FilterDefinition&)> set) {
    // The set function is copied into the lambda, since it is called only when the benchmark runs.
    // It is applied after the defaults below, so a case can add to them or replace them.
    Other("filter_" + name, [](ADFanalyse&) {}, [set](ADFanalyse& a) {
      sorvex::filters::FilterDefinition d;
      d.mainType = "FIN";
      d.table = "Transactieregels";
      d.fields = {"jrnID", "Trnr", "trDt", "accID", "desc", "amnt", "amntTp", "companyIdent", "fiscalYear"};
      set(d);
      sorvex::database::TaskControl control;
      const auto out = sorvex::filters::RunFilterQuery(a.fDatabase, d, control);
      // A failed query is not reported by its own message; it goes back to Run as a default
      // Dataset.
      return out.ok() ? *out.table : Dataset{};
    });
  };
  filter("all_lines", [](sorvex::filters::FilterDefinition&) {});
  // The window's defaults: the account details joined.
  filter("all_lines_account_details", [](sorvex::filters::FilterDefinition& d) { d.accIDdetails = true; });
  filter("contains", [](sorvex::filters::FilterDefinition& d) { d.conditions.push_back({"Trdesc", "bevat", "huur"}); });
  filter("pivot_account_period", [](sorvex::filters::FilterDefinition& d) {
    d.pivot = true;
    d.rowField = "accID";
    d.colField = "periodNumber";
    d.valueField = "amnt";
    d.operation = "Som";
  });
  filter("pivot_journal_year_count", [](sorvex::filters::FilterDefinition& d) {
    d.pivot = true;
    d.rowField = "jrnID";
    d.colField = "fiscalYear";
    d.valueField = "amnt";
    d.operation = "Aantal";
  });
  // Pivots the stored sums cannot give: over the lines a condition on the
  // amount takes in, by a field the sums are not kept by, and an average.
  filter("pivot_account_period_where", [](sorvex::filters::FilterDefinition& d) {
    d.pivot = true;
    d.rowField = "accID";
    d.colField = "periodNumber";
    d.valueField = "amnt";
    d.operation = "Som";
    // The second pair of an entry never exceeds 3,700.37, so only first pairs can pass. About half
    // of those do, which leaves roughly a quarter of the lines.
    d.conditions.push_back({"amnt", "groter dan", "5000"});
  });
  filter("pivot_relation_period_highest", [](sorvex::filters::FilterDefinition& d) {
    d.pivot = true;
    // Three lines in five have no relation, so the empty value is by far the largest group beside
    // the 2,000 relations.
    d.rowField = "custSupID";
    d.colField = "periodNumber";
    d.valueField = "amnt";
    d.operation = "Hoogste";
  });
  filter("pivot_account_year_average", [](sorvex::filters::FilterDefinition& d) {
    d.pivot = true;
    d.rowField = "accID";
    d.colField = "fiscalYear";
    d.valueField = "amnt";
    d.operation = "Gemiddeld";
  });
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  // Initialize takes its own options out of argv, so what remains is unknown. Stopping here means
  // a mistyped option does not first cost a full generation.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  Database();  // generated before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // With an error code, remove_all reports a failure there instead of throwing, so leftover files
  // do not spoil a finished run.
  std::error_code ec;
  if (!KeepWorkdir()) fs::remove_all(Workdir(), ec);
  return 0;
}
