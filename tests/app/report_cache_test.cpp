// The invariant: a cached report shows exactly what a fresh run would show.
// Every cached report is run, then each of what it is made from is changed
// (the terms, a setting, the data behind the program's back, a parked copy
// restored, a new read, the program version, the main filter) and run again:
// always the fresh result, and the stored one while nothing changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/index_build.h"
#include "app/opening_sequence.h"
#include "app/report_cache.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/resources.h"
#include "database/main_filter_selection.h"
#include "jobs/job_worker.h"
#include "support/fraud_fixture.h"
#include "support/program_run.h"
#include "support/settings_fixture.h"
#include "support/small_audit_file.h"
#include "support/text_swaps.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/window_read.h"
#include "tools/parked_databases.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::Swap;
using CachedTable = std::vector<std::vector<std::string>>;

// A small file whose accounts carry RGS codes and whose lines say
// "contant" (and one of them "kas"), with its own amount.
std::string CashFile(const std::string& amount, const std::string& year = "2024") {
  std::string text = sorvex::test::SmallXaf32("Kasbedrijf BV");
  Swap(text, "<accTp>B</accTp>", "<accTp>B</accTp><leadReference>BLimKas</leadReference>");
  Swap(text, "<accTp>P</accTp>", "<accTp>P</accTp><leadReference>WOmzNop</leadReference>");
  Swap(text, "<generalLedger>",
       "<customersSuppliers><customerSupplier><custSupID>D1</custSupID><custSupName>Klant Contant</custSupName>"
       "<custSupTp>C</custSupTp></customerSupplier></customersSuppliers><generalLedger>");
  Swap(text, "<desc>Kas</desc><amnt>12.50</amnt><amntTp>D</amntTp>",
       "<desc>Kas</desc><amnt>12.50</amnt><amntTp>D</amntTp><custSupID>D1</custSupID>");
  Swap(text, "<desc>Kas</desc>", "<desc>contant naar kas</desc>");
  Swap(text, "<desc>Omzet</desc>", "<desc>omzet contant</desc>");
  Swap(text, "12.50", amount);
  Swap(text, "2024", year);
  return text;
}

// The report computed afresh, past any cache, with its heads.
CachedTable Fresh(const fs::path& database, const std::string& report) {
  ADFanalyse a;
  a.fDatabase = database;
  Dataset d;
  if (report == "PSB") d = a.DSanalyse(1);
  if (report == "DGB") d = a.DSanalyse(2);
  if (report == "REL") d = a.DSanalyse(3);
  if (report == "RGSFS") d = a.DSrgsFS();
  if (report == "ZOEKT") {
    a.LaadZoektermenFraude();
    if (auto t = a.DSzoektermenFIN(nullptr)) d = std::move(*t);
  }
  return sorvex::test::HeadsAndRows(d);
}

class ReportCache : public ::testing::Test {
 protected:
  sorvex::test::SettingsFixture settings;
  sorvex::test::TempDir dir, charts;
  fs::path data = dir / "data";
  fs::path working = data / "data.sqlite";
  std::string oldVersion = DECLenFUNCTIES::sProgvers;

  void SetUp() override {
    fs::create_directories(data);
    ADF::bCheckRelaties = true;
    ADF::bUniekeCompanyID = false;
    ADF::bDeleteSpecial = false;
    DECLenFUNCTIES::bSortADFfiles = false;
    DECLenFUNCTIES::fappDATA = data;
    DECLenFUNCTIES::sProgvers = "2.15a";
    ADF::sRGSversie = sorvex::app::kRGSVersion;
    sorvex::database::ClearMainFilter();
    sorvex::test::SetSearchTerms({{"contant", "Kas"}}, {{"Kas", "aan"}});
  }
  void TearDown() override {
    sorvex::analysis::StopIndexBuild();
    sorvex::database::ClearMainFilter();
    sorvex::job::BeginJob();
    DECLenFUNCTIES::sProgvers = oldVersion;
  }

  JobEnd Read(const std::string& name, const std::string& text) {
    sorvex::test::WriteFile(dir / name, text);
    return sorvex::test::ReadAsTheWindow({dir / name}, working, false, false);
  }

  struct Run {
    CachedTable table;
    bool fromCache = false;
  };
  Run RunReport(const std::string& report) {
    Run r;
    const auto d = sorvex::app::RunCachedReport(working, report, &r.fromCache);
    if (d) r.table = sorvex::test::HeadsAndRows(*d);
    return r;
  }
  // The data changed by plain SQL, as another tool would: nothing of the
  // program's own is told.
  void ChangeDataBehindTheBack(const std::string& sql) {
    sorvex::db::Connection c(working);
    c.exec(sql);
  }
};

// One table of cases: what is changed, and which reports read it. Each
// report runs through every change in turn, on one database.
TEST_F(ReportCache, EveryChangeOfWhatAReportIsMadeFromGivesTheFreshResult) {
  struct Change {
    std::string what;
    std::function<void()> apply;
    std::vector<std::string> misses;  // the reports that must compute again
  };
  const std::vector<std::string> all{"PSB", "DGB", "REL", "RGSFS", "ZOEKT"};
  std::string parked;
  const std::vector<Change> changes{
      {"a term added", [] { sorvex::test::SetSearchTerms({{"contant", "Kas"}, {"kas", "Kas"}}, {{"Kas", "aan"}}); },
       {"ZOEKT"}},
      {"a group switched off", [] {
         sorvex::test::SetSearchTerms({{"contant", "Kas"}, {"kas", "Extra"}}, {{"Kas", "uit"}, {"Extra", "aan"}});
       },
       {"ZOEKT"}},
      {"amounts and descriptions changed behind the program's back",
       [&] { ChangeDataBehindTheBack("UPDATE Transactieregels SET amnt = amnt * 2, \"desc\" = 'kas kas'"); }, all},
      {"a ledger account's RGS code changed behind the program's back",
       [&] { ChangeDataBehindTheBack("UPDATE Grootboek SET leadReference = 'BLim' WHERE accID = '1000'"); },
       all},
      {"parked, then the data changed",
       [&] {
         const auto out = sorvex::tools::Park(data, "Kasbedrijf BV (K1)", "2024", "FIN", "2026-12-19");
         ASSERT_EQ(out.end, sorvex::tools::ParkEnd::Parked) << out.error;
         parked = out.code;
         ChangeDataBehindTheBack("DELETE FROM Transactieregels WHERE accID = '8000'");
       },
       all},
      {"the parked copy restored, the terms changed meanwhile",
       [&] {
         sorvex::test::SetSearchTerms({{"contant", "Kas"}, {"omzet", "Kas"}}, {{"Kas", "aan"}});
         const auto out = sorvex::tools::Restore(data, parked);
         ASSERT_EQ(out.end, sorvex::tools::RestoreEnd::Restored) << out.error;
       },
       all},
      {"the RGS reference chart replaced by one without the sales code",
       [&] {
         const fs::path chart = charts.path() / "RGS37.sqlite";
         fs::copy_file(sorvex::ResourceFolder() / "RGS37.sqlite", chart, fs::copy_options::overwrite_existing);
         sorvex::SetResourceFolder(charts.path());
         sorvex::db::Connection c(chart);
         c.exec("DELETE FROM RGScodes WHERE Referentiecode LIKE 'WOmz%'");
       },
       {"RGSFS"}},
      {"a new read", [&] { ASSERT_EQ(Read("nieuw.xaf", CashFile("33.33")), JobEnd::Completed); }, all},
      {"another program version", [] { DECLenFUNCTIES::sProgvers = "2.16"; }, all},
  };

  const fs::path resources = sorvex::ResourceFolder();
  for (const auto& report : all) {
    SCOPED_TRACE(report);
    sorvex::SetResourceFolder(resources);
    DECLenFUNCTIES::sProgvers = "2.15a";
    sorvex::test::SetSearchTerms({{"contant", "Kas"}}, {{"Kas", "aan"}});
    ASSERT_EQ(Read("kas.xaf", CashFile("12.50")), JobEnd::Completed) << ErrorModule::ReportText();
    const Run first = RunReport(report), second = RunReport(report);
    EXPECT_FALSE(first.fromCache);
    EXPECT_TRUE(second.fromCache);
    const CachedTable fresh = Fresh(working, report);
    ASSERT_GT(fresh.size(), 1u) << "the report has rows to keep";
    EXPECT_EQ(first.table, fresh);
    EXPECT_EQ(second.table, fresh);

    for (const auto& change : changes) {
      SCOPED_TRACE(change.what);
      change.apply();
      const Run after = RunReport(report), again = RunReport(report);
      const bool mustMiss = std::find(change.misses.begin(), change.misses.end(), report) != change.misses.end();
      if (mustMiss) EXPECT_FALSE(after.fromCache);
      EXPECT_EQ(after.table, Fresh(working, report));
      // Nothing changed since: the stored result (a report without rows is
      // not kept).
      if (again.table.size() > 1) EXPECT_TRUE(again.fromCache);
      EXPECT_EQ(again.table, after.table);
    }

    // Under the main filter the stored result is never served, nor a
    // filtered one kept.
    {
      sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
      sorvex::database::ChooseMainFilter(c, {}, {"2024"});
    }
    const Run filtered = RunReport(report);
    EXPECT_FALSE(filtered.fromCache);
    EXPECT_EQ(filtered.table, Fresh(working, report));
    sorvex::database::ClearMainFilter();
    EXPECT_TRUE(RunReport(report).fromCache);
  }
  sorvex::SetResourceFolder({});
}

// A stored result comes with the banner a fresh run shows with it: the
// accounts without an RGS code, the accounts of several administrations.
TEST_F(ReportCache, AStoredResultComesWithItsBanner) {
  ASSERT_EQ(Read("kas.xaf", CashFile("12.50")), JobEnd::Completed) << ErrorModule::ReportText();
  ChangeDataBehindTheBack("UPDATE Grootboek SET leadReference = NULL WHERE accID = '8000'");
  // Two years whose accounts share their numbers, summed in one balance.
  ChangeDataBehindTheBack(
      "INSERT INTO Transactieregels (accID, amnt, amntTp, companyIdent, fiscalYear) "
      "SELECT accID, amnt, amntTp, companyIdent, '2023' FROM Transactieregels");
  ChangeDataBehindTheBack(
      "INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) "
      "SELECT accID, accDesc, accTp, leadReference, companyIdent, '2023' FROM Grootboek");
  for (const std::string report : {"PSB", "RGSFS"}) {
    SCOPED_TRACE(report);
    ADF::sExtraInfo.set("");
    const Run fresh = RunReport(report);
    const std::string banner = ADF::sExtraInfo.get();
    EXPECT_FALSE(fresh.fromCache);
    EXPECT_FALSE(banner.empty());
    ADF::sExtraInfo.set("");  // the viewer takes it
    const Run stored = RunReport(report);
    EXPECT_TRUE(stored.fromCache);
    EXPECT_EQ(stored.table, fresh.table);
    EXPECT_EQ(ADF::sExtraInfo.get(), banner);
  }
  ADF::sExtraInfo.set("");
}

// A stored entry is of one file at one moment: a copy through SQLite (whose
// change counter starts again) or a write by any connection makes it miss,
// also after as many writes as bring the copy's counter back to the
// entry's number.
TEST_F(ReportCache, AnEntryMissesInACopyAndAfterAnyWrite) {
  ASSERT_EQ(Read("kas.xaf", CashFile("12.50")), JobEnd::Completed) << ErrorModule::ReportText();
  Dataset t;
  t.AddHead("x", kTypeText);
  t.AddRow({"1"});
  ASSERT_TRUE(DatasetCACHE::SaveCurrentDataset(working, &t, "PSB", "in"));
  EXPECT_NE(DatasetCACHE::LoadCurrentDataset(working, "PSB", "in"), nullptr);
  EXPECT_EQ(DatasetCACHE::LoadCurrentDataset(working, "PSB", "other"), nullptr);
  EXPECT_EQ(DatasetCACHE::LoadCurrentDataset(working, "DGB", "in"), nullptr);
  // A second entry keeps the first current.
  ASSERT_TRUE(DatasetCACHE::SaveCurrentDataset(working, &t, "DGB", "in"));
  EXPECT_NE(DatasetCACHE::LoadCurrentDataset(working, "PSB", "in"), nullptr);
  const auto counter = DatasetCACHE::DatabaseChangeCounter(working);
  ASSERT_TRUE(counter);

  const fs::path copy = dir / "kopie.sqlite";
  {
    sorvex::db::Connection c(working);
    c.execute("VACUUM INTO ?", copy.string());
  }
  auto copied = DatasetCACHE::DatabaseChangeCounter(copy);
  ASSERT_TRUE(copied);
  ASSERT_LT(*copied, *counter);
  sorvex::db::Connection c(copy);
  while (*copied < *counter) {
    EXPECT_EQ(DatasetCACHE::LoadCurrentDataset(copy, "PSB", "in"), nullptr) << *copied;
    c.exec("UPDATE Transactieregels SET amnt = amnt + 1");
    copied = DatasetCACHE::DatabaseChangeCounter(copy);
    ASSERT_TRUE(copied);
  }
  EXPECT_EQ(*copied, *counter);
  EXPECT_EQ(DatasetCACHE::LoadCurrentDataset(copy, "PSB", "in"), nullptr);

  // In the file itself, a write of any kind.
  sorvex::db::Connection w(working);
  w.exec("CREATE TABLE iets (x)");
  EXPECT_EQ(DatasetCACHE::LoadCurrentDataset(working, "PSB", "in"), nullptr);
  EXPECT_EQ(DatasetCACHE::LoadCurrentDataset(working, "DGB", "in"), nullptr);
}

// The sequence of the report that found it, each run a process of its own:
// the summary, parked, a group with the term "kas" added, restored, run
// again: the fresh count.
TEST_F(ReportCache, TheProbeCountsAfreshAfterARestoreWithOtherTerms) {
  ASSERT_EQ(Read("kas.xaf", CashFile("12.50")), JobEnd::Completed) << ErrorModule::ReportText();
  const auto probe = [&](const std::string& report) {
    using sorvex::test::ShellQuote;
    const int status = sorvex::test::RunProbe(
        dir.path(), "--db " + ShellQuote(working) + " --settings " + ShellQuote(settings.file()) + " rapport " + report,
        ">" + ShellQuote(dir / "out.txt") + " 2>" + ShellQuote(dir / "err.txt"),
        "SORVEX_SETTINGS_KEY='" + settings.key() + "'");
    EXPECT_EQ(status, 0) << sorvex::test::ReadFile(dir / "err.txt");
    return std::pair{sorvex::test::ReadFile(dir / "out.txt"),
                     sorvex::test::ReadFile(dir / "err.txt").find("uit de cache") != std::string::npos};
  };
  const std::string heads = "Zoekterm:1\tCountInTrdesc:5\tCountInDesc:5\n";
  const auto [first, firstCached] = probe("ZOEKT");
  EXPECT_FALSE(firstCached);
  EXPECT_EQ(first, heads + "contant\t0\t2\n#extra\t\n");
  const auto [second, secondCached] = probe("ZOEKT");
  EXPECT_TRUE(secondCached);
  EXPECT_EQ(second, first);

  const auto parked = sorvex::tools::Park(data, "Kasbedrijf BV (K1)", "2024", "FIN", "2026-12-19");
  ASSERT_EQ(parked.end, sorvex::tools::ParkEnd::Parked) << parked.error;
  sorvex::test::SetSearchTerms({{"contant", "Kas"}, {"kas", "Nieuw"}}, {{"Kas", "aan"}, {"Nieuw", "aan"}});
  ASSERT_EQ(sorvex::tools::Restore(data, parked.code).end, sorvex::tools::RestoreEnd::Restored);
  const auto [restored, restoredCached] = probe("ZOEKT");
  EXPECT_FALSE(restoredCached);
  EXPECT_EQ(restored, heads + "contant\t0\t2\nkas\t0\t1\n#extra\t\n");
  // A summary without hits is kept like any other: the next run reads it.
  sorvex::test::SetSearchTerms({{"nergens", "Leeg"}}, {{"Leeg", "aan"}});
  const auto [none, noneCached] = probe("ZOEKT");
  EXPECT_FALSE(noneCached);
  EXPECT_EQ(none, heads + "#extra\t\n");
  const auto [noneAgain, noneAgainCached] = probe("ZOEKT");
  EXPECT_TRUE(noneAgainCached);
  EXPECT_EQ(noneAgain, none);

  // The trial balance: the data changed by another tool, then a new read.
  const auto [balance, balanceCached] = probe("PSB");
  EXPECT_FALSE(balanceCached);
  EXPECT_NE(balance.find("12.5"), std::string::npos) << balance;
  EXPECT_TRUE(probe("PSB").second);
  ChangeDataBehindTheBack("UPDATE Transactieregels SET amnt = 40");
  const auto [changed, changedCached] = probe("PSB");
  EXPECT_FALSE(changedCached);
  EXPECT_EQ(changed.find("12.5"), std::string::npos) << changed;
  EXPECT_NE(changed.find("\t40"), std::string::npos) << changed;
  ASSERT_EQ(Read("nieuw.xaf", CashFile("77.77")), JobEnd::Completed);
  const auto [reread, rereadCached] = probe("PSB");
  EXPECT_FALSE(rereadCached);
  EXPECT_NE(reread.find("77.77"), std::string::npos) << reread;
}

}  // namespace
