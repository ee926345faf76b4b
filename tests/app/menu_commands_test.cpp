/*
 * These tests bind the menu items to their commands with AddMenuHandlers and then run them by
 * name, as a click would. Dialogs, windows and jobs come in through MenuServices, so a test can
 * answer or record them without a screen. The Reports fixture runs the report items on a real
 * ledger database and compares what reaches the viewer with a direct call of the same analysis.
 * The commands read global state such as the data folder, the filter and the kind of
 * administration, so the fixture sets it before and puts it back after each test.
 */
#include "app/menu_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "analysis/numbered_analyses.h"
#include "app/data_corrections.h"
#include "app/main_menu_table.h"
#include "app/sourced_reports.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "support/dataset_cells.h"
#include "support/ledger_fixture.h"
#include "support/notifier_scope.h"
#include "viewer/drill_test_support.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using namespace sorvex::app;

// Turns a Dataset into its cells, so that two results can be compared as a whole.
const auto& Table = test::DatasetCells;

TEST(MenuCommands, EveryLeafItemAndNothingElseIsBound) {
  MenuCommands commands;
  // Empty services are enough here: binding a command does not call them.
  AddMenuHandlers(commands, {});
  std::set<std::string> expected;
  for (auto name : LeafItemNames()) expected.insert(std::string(name));
  const auto names = commands.Names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  // The set above would hide a name that is listed twice; this count does not.
  EXPECT_EQ(names.size(), 109u);
  for (const char* notLeaf : {"FileMenu", "MIAnalyse", "MIverkennend", "MIstreep", "MIdash", "MENUberwerkingen"})
    EXPECT_FALSE(commands.Bound(notLeaf)) << notLeaf;
  // No value means that nothing is bound to the name, which is something else than a command that
  // answers false.
  EXPECT_FALSE(commands.Run("MIdash", 0).has_value());
}

TEST(MenuCommands, CommandsNotBuiltYetSaySoAndNothingMore) {
  // Collects the messages that the commands send to the user while this test runs.
  test::NotifierRecorder said;
  MenuCommands commands;
  AddMenuHandlers(commands, {});
  const auto missing = NotAvailableItems();
  const std::set<std::string_view> missingSet(missing.begin(), missing.end());
  for (const char* item : {"MIbenford", "MIdayofweek", "MIsmartFilter", "MIadfINFO", "MIxasLoonstaat",
                           "MixaaPerUur", "MIzoektermen"})
    EXPECT_TRUE(missingSet.count(item)) << item;
  for (const auto& r : ReportCommands()) EXPECT_FALSE(missingSet.count(r.item)) << r.item;
  for (const auto& r : InputReportCommands()) EXPECT_FALSE(missingSet.count(r.item)) << r.item;
  for (const auto& c : DataCorrections()) EXPECT_FALSE(missingSet.count(c.item)) << c.item;
  for (const char* item : {"MIcheckRelaties", "MIods", "MIxlsx", "MIsetExcelSplit", "MIexit", "MIcasheverwijderen",
                           "MIgrbkaart", "MIverloopGRBgrafisch", "InfoM"})
    EXPECT_FALSE(missingSet.count(item)) << item;
  for (const auto& c : TaskCorrections()) EXPECT_FALSE(missingSet.count(c.item)) << c.item;
  // Reports whose analysis is installed are built too.
  size_t sourced = 0;
  // Counts only the reports whose analysis is there; the others are in the list of missing items
  // and would otherwise be counted twice.
  for (const auto& r : SourcedReportCommands()) sourced += SourcedReportAvailable(r) ? 1 : 0;
  // Every leaf belongs to exactly one group, so the groups add up to all 109. The 22 stands for
  // the items with a command of their own outside these lists, and GDPdU adds one when it is
  // available. An item that moves from missing to such a command of its own raises the 22 by one.
  EXPECT_EQ(missing.size() + ReportCommands().size() + InputReportCommands().size() + DataCorrections().size() +
                TaskCorrections().size() + 22 + (GdpduAvailable() ? 1 : 0) + sourced,
            109u);

  // Each answers the menu as its command does; the answer has no effect.
  for (auto item : missing) EXPECT_TRUE(commands.Run(item, 0).has_value()) << item;
  // Exactly one message for each item, and each the same text.
  EXPECT_EQ(said.messages(), std::vector<std::string>(missing.size(), kNotAvailable));
}

TEST(MenuCommands, ManualImportRunsAndThenRefreshesTheMainWindow) {
  std::vector<std::string> calls;
  MenuServices services;
  // The window is found by its name in this map. Both services write to the same list, so the list
  // also shows their order.
  services.windows["ImportLOOP"] = [&] { calls.push_back("run"); };
  services.refreshMainWindow = [&] { calls.push_back("refresh"); };
  MenuCommands commands;
  AddMenuHandlers(commands, services);
  commands.Run("MImanualImport", 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"run", "refresh"}));
}

TEST(MenuCommands, ExitEndsTheProgramAndIndexedItemsGetTheirIndex) {
  int ends = 0;
  MenuServices services;
  services.endProgram = [&] { ++ends; };
  MenuCommands commands;
  AddMenuHandlers(commands, services);
  // The answer holds a value, false: the command was found and ran.
  EXPECT_EQ(commands.Run("MIexit", 0), std::optional<bool>(false));
  EXPECT_EQ(ends, 1);

  std::vector<std::string> jobs;
  MenuServices exporting;
  exporting.runExportJob = [&](const std::string& code) { jobs.push_back(code); };
  MenuCommands withExport;
  AddMenuHandlers(withExport, exporting);
  EXPECT_EQ(withExport.Run("MIfecFlat", 0), std::optional<bool>(false));
  // The item stands for a fixed export code, which it hands to the job as text.
  EXPECT_EQ(jobs, std::vector<std::string>{"96"});

  std::vector<std::int64_t> got;
  // The name was already bound by AddMenuHandlers; binding it again makes Run call this handler.
  commands.Bind("MixaaPerUur", [&](std::int64_t i) {
    got.push_back(i);
    return true;
  });
  commands.Run("MixaaPerUur", 1);
  // The index given to Run arrives unchanged in the handler.
  EXPECT_EQ(got, std::vector<std::int64_t>{1});
}

// Every numbered analysis is either a report of the menu or needs an input
// the menu cannot give yet: a clicked value (a drill-down in the viewer) or
// a choice in a dialog still to come.
TEST(MenuCommands, EveryNumberedAnalysisIsAMenuReportOrNeedsAnInput) {
  // These two lists are kept by hand. When an analysis gets its own menu report, its number has to
  // leave them, or it is counted in two places below.
  const std::set<std::int64_t> drillDowns = {5, 6, 8, 9, 13, 16, 20, 25, 62, 72, 73};
  const std::set<std::int64_t> dialogs = {50, 51, 61};
  std::set<std::int64_t> reports;
  for (const auto& r : ReportCommands())
    if (r.operation == ReportOperation::Numbered) reports.insert(r.number);
  for (std::int64_t n = 0; n <= 200; ++n) {
    // The numbers have gaps; those without an analysis are skipped.
    if (!analysis::FindAnalysis(n)) continue;
    // Zero would be an analysis that cannot be reached, two a number that is listed twice. Number
    // 50, for example, gives 0 + 0 + 1.
    const int places = static_cast<int>(reports.count(n) + drillDowns.count(n) + dialogs.count(n));
    EXPECT_EQ(places, 1) << n;
  }
  EXPECT_EQ(reports.size(), 19u);
}

// ---- the reports on a real administration ----

class Reports : public ::testing::Test {
 protected:
  // Points the globals at the ledger of this fixture and clears the filter, so nothing from an
  // earlier test reaches a report. The windows are recorded instead of opened.
  void SetUp() override {
    oldData_ = DF::fappDATA;
    // The program wants the folder, not the database file itself.
    DF::fappDATA = fx_.data().parent_path();
    ADF::sADFmainType = std::string("FIN");
    test::LedgerFixture::SetFilter({}, {});
    viewer::SetDrillWindows(windows_);
    AddMenuHandlers(commands_, {});
  }
  // Also resets what only some tests set, the RGS version and the analysis factory, because these
  // globals outlive the fixture.
  void TearDown() override {
    viewer::SetDrillWindows(nullptr);
    viewer::SetAnalyseFactory(nullptr);
    ADF::sRGSversie = std::string();
    DF::fappDATA = oldData_;
    test::LedgerFixture::SetFilter({}, {});
  }

  test::LedgerFixture fx_;
  // The fixture shares this object with the viewer, so tests can read in shown what the viewer was
  // asked to open.
  std::shared_ptr<test::RecordingWindows> windows_ = std::make_shared<test::RecordingWindows>();
  MenuCommands commands_;
  std::filesystem::path oldData_;
};

// Runs each item and then calls its analysis directly; the title and all cells must agree.
TEST_F(Reports, EachReportItemShowsItsAnalysisUnderItsTitle) {
  struct Expect {
    bool basics;
    std::int64_t number;
    std::string title;
  };
  // With basics true the number belongs to DSbasics, otherwise to DSanalyse, so the same number
  // can occur in both. MIratioRGS has a call of its own and its 0 is not used.
  const std::map<std::string, Expect> expected = {
      {"MIgrootboek", {false, 1, "Proefsaldi balans"}},
      {"MIperiodeBalans", {false, 7, "Periodebalans"}},
      {"MIuitgebreidebalans", {false, 12, "Uitgebreide proefbalans"}},
      {"MImeerjarenbalans", {false, 10, "Meerjarenbalans"}},
      {"MImeerentiteitenBalans", {false, 11, "Multiple entiteiten balans"}},
      {"MIdagboek", {false, 2, "Dagboek"}},
      {"MIgrbvsdagb", {false, 4, "Grootboek versus Dagboek"}},
      {"MIrelaties", {false, 3, "Relaties"}},
      {"MIrelatiesdetails", {false, 14, "Relatiesdetails"}},
      {"MIboekingenNOTzero", {false, 18, "Boekingen niet in evenwicht"}},
      {"MIstatistiek", {false, 17, "Statistiek"}},
      {"MIperioden", {true, 6, "Perioden"}},
      {"MIBTWcodes", {true, 7, "BTW codes"}},
      {"MIprojecten", {true, 1, "Projecten"}},
      {"MIproducts", {true, 2, "Producten"}},
      {"MIcostIDs", {true, 3, "Kostendragers"}},
      {"MIsourceID", {true, 4, "Bronnen"}},
      {"MIusers", {true, 5, "Gebruikers"}},
      {"MIratioRGS", {false, 0, "Ratioanalyse per periode"}},
      {"MIkasverloop", {false, 30, "Verloop kas per eind periode"}},
      {"MIverloopBank", {false, 31, "Verloop banken per eind periode"}},
      {"MIdoubleBankAcc", {false, 15, "Dubbele bankrekeningnummers"}},
      {"MIsubADMoverzicht", {false, 52, "Subadministratie overzicht"}},
      {"MIboekingenDOUBLE", {false, 19, "(Mogelijke) dubbele boekingen"}},
      {"MIfinADFverglKOBAmetMUT", {false, 60, "Vergelijk kolommenbalans met mutaties"}},
      {"MIRISKsummary", {false, 70, "Samenvatting risicoscore"}},
      {"MIRISKflagsSUM", {false, 71, "Samenvatting per flag"}},
  };
  // Makes the list complete: a new report command fails here until it is added. The 27 rows are 19
  // numbered analyses, 7 basic ones and the ratio report.
  EXPECT_EQ(ReportCommands().size(), expected.size());
  ADF::sRGSversie = "37";
  for (const auto& [item, e] : expected) {
    SCOPED_TRACE(item);
    // Without this a report could come from the cache and the analysis would not be tested.
    DatasetCACHE::DatasetCacheDelete();
    windows_->shown.clear();
    EXPECT_EQ(commands_.Run(item, 0), std::optional<bool>(true));
    ASSERT_EQ(windows_->shown.size(), 1u);
    const auto& s = windows_->shown[0];
    EXPECT_EQ(s.title, e.title);
    EXPECT_EQ(s.instruct, "1");
    ADFanalyse a = fx_.Analyse();
    const Dataset direct = item == "MIratioRGS" ? a.DSrgsRATIO()
                           : e.basics            ? a.DSbasics(e.number)
                                                 : a.DSanalyse(e.number);
    ASSERT_TRUE(s.result);
    // An analysis that fails gives no columns, and two such results would compare as equal.
    EXPECT_GT(direct.colcount, 0);
    EXPECT_EQ(Table(*s.result), Table(direct));
  }
}

TEST_F(Reports, CachedReportsShowTheStoredResultOnlyWithoutFilter) {
  // From here on the windows to look at are those of the recorder, not windows_ of the fixture.
  test::DrillRecorders rec;  // counts the analyses; its results are marked
  // The first run has to find nothing stored, or the count of calls below would start wrong.
  for (const char* key : {"PSB", "DGB", "REL"}) ASSERT_FALSE(DatasetCACHE::DatasetCacheJSONExists(key));

  commands_.Run("MIgrootboek", 0);
  commands_.Run("MIgrootboek", 0);
  // Two runs, one calculation: the second window was filled from the stored result.
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].number, 1);
  ASSERT_EQ(rec.windows->shown.size(), 2u);
  EXPECT_EQ(Table(*rec.windows->shown[1].result), Table(*rec.windows->shown[0].result));
  EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("PSB"));

  // A filter computes afresh and leaves the stored row alone.
  test::LedgerFixture::SetFilter({"A1"}, {});
  // PSB is stored by now, yet with a filter it is computed again. Together with the next run the
  // count goes from 1 to 3.
  commands_.Run("MIgrootboek", 0);
  commands_.Run("MIdagboek", 0);
  EXPECT_EQ(rec.calls.size(), 3u);
  // A filtered result must not be stored, because it would later be shown as the result for
  // everything.
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("DGB"));
  test::LedgerFixture::SetFilter({}, {});
  commands_.Run("MIgrootboek", 0);
  // Without the filter the stored row is used again, so the count stays at 3.
  EXPECT_EQ(rec.calls.size(), 3u);

  // Dropped cache: computed and stored again.
  DatasetCACHE::DatasetCacheDelete();
  commands_.Run("MIrelaties", 0);
  commands_.Run("MIrelaties", 0);
  // Two runs after clearing add one calculation, from 3 to 4.
  EXPECT_EQ(rec.calls.size(), 4u);
  EXPECT_EQ(rec.calls.back().number, 3);
}

TEST_F(Reports, ADamagedStoredResultIsComputedAgainAndAFailedOneNeverStored) {
  commands_.Run("MIgrootboek", 0);
  ASSERT_TRUE(DatasetCACHE::DatasetCacheJSONExists("PSB"));
  {
    db::Connection c(fx_.data());
    // Cuts the stored JSON off halfway, so the row still exists but cannot be read.
    c.exec("UPDATE DatasetCacheJSON SET jsonData = '{\"kapot' WHERE cacheName = 'PSB'");
  }
  windows_->shown.clear();
  commands_.Run("MIgrootboek", 0);
  ASSERT_EQ(windows_->shown.size(), 1u);
  ADFanalyse a = fx_.Analyse();
  EXPECT_EQ(Table(*windows_->shown[0].result), Table(a.DSanalyse(1)));
  // Loading it proves more than the existence of the row, which the damaged one had as well.
  ASSERT_TRUE(DatasetCACHE::LoadDatasetFromCacheAsJSON("PSB"));  // stored whole again

  // An analysis that fails leaves a table without columns: shown, not kept.
  DatasetCACHE::DatasetCacheDelete();
  windows_->shown.clear();
  {
    db::Connection c(fx_.data());
    // Without its table the query of the analysis fails.
    c.exec("ALTER TABLE Dagboek RENAME TO DagboekWeg");
  }
  commands_.Run("MIdagboek", 0);
  ASSERT_EQ(windows_->shown.size(), 1u);
  EXPECT_EQ(windows_->shown[0].result->colcount, 0);
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("DGB"));
}

TEST_F(Reports, CacheClearingSaysSoOnlyWhenSomethingWasStored) {
  test::NotifierRecorder said;
  commands_.Run("MIgrootboek", 0);
  commands_.Run("MIcasheverwijderen", 0);
  commands_.Run("MIcasheverwijderen", 0);
  // The first run clears the stored result and says so; the second finds nothing and stays silent,
  // so there is one message for two runs.
  EXPECT_EQ(said.messages(), std::vector<std::string>{"Cache verwijderd!"});
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("PSB"));
}

}  // namespace

// The reports that ask first: the answer reaches the analysis, the title
// carries the chosen subledger kind, and no chosen kind opens nothing.
TEST_F(Reports, ReportsThatAskPassTheAnswerOn) {
  // The services below refer to this variable, so changing it changes what the next question
  // answers.
  std::string answer;
  MenuServices services;
  int asked = 0;
  // One function serves all three questions. Counting the calls shows that a report asks exactly
  // once.
  auto give = [&] {
    ++asked;
    return answer;
  };
  services.askSubledgerKind = give;
  services.askMappingLevel = give;
  services.askOpeningPeriod = give;
  MenuCommands commands;
  AddMenuHandlers(commands, services);

  struct Case {
    std::string item, answer, title;
    // Does the same analysis without the menu, with the answer already turned into the fields it
    // needs.
    std::function<Dataset(ADFanalyse&)> direct;
  };
  const std::vector<Case> cases = {
      {"MIsubADMdebsaldo", "CU|all", "Subadministratie (saldo) - CU",
       [](ADFanalyse& a) { return a.DSanalyse(50); }},
      {"MIsubADMdebsaldo", "SU|bb", "Subadministratie (saldo) - SU",
       [](ADFanalyse& a) { return a.DSanalyse(50); }},
      {"MIsubADMdetails", "CU|year", "Subadministratie (details) - CU",
       [](ADFanalyse& a) { return a.DSanalyse(51); }},
      {"MIfinADFverglMapping", "3", "Mappingsoverzicht",
       [](ADFanalyse& a) {
         a.iMappingLevel = 3;
         return a.DSanalyseMapping(1);
       }},
      {"MImappingPerEntiteit", "", "Mappingsoverzicht per entiteit",
       [](ADFanalyse& a) {
         // An empty answer does not stop a mapping report: it counts as level 0. The opening
         // balance report also runs with an empty period; only the subledger reports need a
         // choice.
         a.iMappingLevel = 0;
         return a.DSanalyseMapping(2);
       }},
      {"MImappingDGB", "5", "Mappingsoverzicht versus dagboek",
       [](ADFanalyse& a) {
         a.iMappingLevel = 5;
         return a.DSanalyseMapping(3);
       }},
      {"MIfinADFvergAANSbeginbalans", "01", "Vergelijk kolommenbalans met beginbalans",
       [](ADFanalyse& a) {
         a.period = "01";
         return a.DSanalyse(61);
       }},
      {"MIfinADFvergAANSbeginbalans", "", "Vergelijk kolommenbalans met beginbalans",
       [](ADFanalyse& a) {
         a.period = "";
         return a.DSanalyse(61);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item + " " + c.answer);
    answer = c.answer;
    asked = 0;
    windows_->shown.clear();
    EXPECT_EQ(commands.Run(c.item, 0), std::optional<bool>(true));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(windows_->shown.size(), 1u);
    EXPECT_EQ(windows_->shown[0].title, c.title);
    ADFanalyse a = fx_.Analyse();
    // The direct call gets the answer through this global. It is set after the menu run, so it
    // does not help the command of this round.
    ADF::sSHARE = c.answer;
    const Dataset direct = c.direct(a);
    EXPECT_GT(direct.colcount, 0);
    ASSERT_TRUE(windows_->shown[0].result);
    EXPECT_EQ(Table(*windows_->shown[0].result), Table(direct));
  }

  // No kind chosen: no analysis, no viewer, the last result stays.
  ADF::sWindowName = "vorige";
  // The marker set above would be overwritten if an analysis ran after all.
  for (const char* item : {"MIsubADMdebsaldo", "MIsubADMdetails"}) {
    answer.clear();
    windows_->shown.clear();
    // The command still answers true although nothing was opened, so the answer does not tell
    // whether a report was shown.
    EXPECT_EQ(commands.Run(item, 0), std::optional<bool>(true));
    EXPECT_TRUE(windows_->shown.empty()) << item;
    EXPECT_EQ(ADF::sWindowName, "vorige");
  }
}
