// The reports whose analyses come from other parts of the program: the
// right analysis with its argument, the viewer's title, the stored copy of
// the cached ones, and the task reports' cancel and failure.
#include "app/sourced_reports.h"

#include <gtest/gtest.h>

#include <map>

#include "app/menu_commands.h"
#include "app/report_sources.h"
#include "core/dataset_cache.h"
#include "core/module_state.h"
#include "filters/task_runner.h"
#include "support/dataset_cells.h"
#include "support/ledger_fixture.h"
#include "support/menu_report_scopes.h"
#include "support/notifier_scope.h"
#include "viewer/drill_test_support.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using namespace sorvex::app;

const auto& CellsOf = test::DatasetCells;

using Sources = test::ReportSourcesScope;
using filters::TaskBodyScope;

// The task window without a window: the task of iTaskprogressBar, run here.
database::TaskEnd RunHere(bool cancel = false) {
  // A fresh state for each run, so a cancel asked in one run never carries over to the next.
  filters::TaskState state;
  // The request is made before the task code starts, so a cancelled run here is cancelled from its
  // outset, not halfway through.
  if (cancel) state.control.RequestCancel();
  // The code is read from the global at this moment, so the report must have set iTaskprogressBar
  // before it calls runTask. Only the end of the run is passed on.
  return filters::RunTaskCode(DF::iTaskprogressBar.load(), state).end;
}

// Gives the tests a ledger in a data folder of its own, no main filter and an empty dataset cache.
// The folder and the filter are program-wide globals, so both are put back after each test.
class SourcedReports : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = DF::fappDATA;
    // fx_.data() is the database file, while the global wants the folder that holds it.
    DF::fappDATA = fx_.data().parent_path();
    test::LedgerFixture::SetFilter({}, {});
    // A copy left by an earlier test would let a report answer without calling its analysis, and
    // the counts of calls below would be off.
    DatasetCACHE::DatasetCacheDelete();
  }
  void TearDown() override {
    DF::fappDATA = old_;
    test::LedgerFixture::SetFilter({}, {});
  }
  // Builds the menu with only the task runner filled in. By default a task runs to its end in this
  // thread; a test that wants to see the task codes or to cancel passes its own runner.
  MenuCommands Commands(std::function<database::TaskEnd()> runTask = [] { return RunHere(); }) {
    MenuServices services;
    services.runTask = std::move(runTask);
    MenuCommands commands;
    AddMenuHandlers(commands, services);
    return commands;
  }

  test::LedgerFixture fx_;
  std::filesystem::path old_;
};

TEST_F(SourcedReports, EachItemRunsItsAnalysisAndShowsItUnderItsTitle) {
  // The operation and argument the analysis must be called with, the viewer's title, and the
  // answer that Run must give for the item.
  struct Expect {
    std::string operation;
    std::int64_t argument;
    std::string title;
    bool answer;
  };
  // Several items share one operation and differ only in the argument: DSanalyseXAS with 6 is the
  // list of employees and with 9 the car list. A mixed-up argument would therefore show wrong data
  // under a right title.
  const std::map<std::string, Expect> expected = {
      {"MIrgsBALRES", {"DSrgsFS", 0, "RGS Balans en resultatenrekening", false}},
      {"MIfeestdagen", {"DSfeestdagen", 0, "Transacties per feestdag", true}},
      {"MIrondebedragen", {"DSrondeBedragen", 1000, "Ronde bedragen", true}},
      {"MIxasInhoudingsplichtige", {"DSxasInhoudingsplichtige", 0, "Inhoudingsplichtige details", false}},
      {"MIxasWerknemersDetails", {"DSanalyseXAS", 6, "Werknemers details", false}},
      {"MIxasAUTOoverzicht", {"DSanalyseXAS", 9, "Auto overzicht", false}},
      {"MIxasLoonstaat", {"DSanalyseXAS", 1, "Loonstaat", false}},
      {"MIXASlooncomponenten", {"DSanalyseXAS", 4, "Looncomponenten", false}},
      {"MIxasPremiedruk", {"DSxasPremies", 0, "Premiedruk", false}},
      {"MIxasSVdagen", {"DSanalyseXAS", 7, "SV dagen", false}},
      {"MIxasNettoLoonperPeriode", {"DSanalyseXAS", 2, "Nettoloon per periode", false}},
      {"MIxasNettoLoonPerMedewerker", {"DSanalyseXAS", 21, "Nettoloon per werknemer", false}},
      {"MIxasNettoLoonDetails", {"DSanalyseXAS", 29, "Nettoloon details", false}},
      {"MixaaMedewerkers", {"DSanalyseXAA", 1, "POS werknemers", false}},
      {"MixaaLocaties", {"DSanalyseXAA", 3, "Locaties", false}},
      {"MixaaKassaregisters", {"DSanalyseXAA", 2, "Kassaregisters", false}},
      {"MixaaArtikelen", {"DSanalyseXAA", 4, "Artikelen", false}},
      {"MixaaRelaties", {"DSanalyseXAA", 5, "Relaties", false}},
      {"MixaaPerUur", {"DSanalyseXAA", 20, "Transacties per uur", false}},
      {"MIxarBestuurders", {"DSanalyseXAR", 1, "Bestuurders overzicht", false}},
      {"MIxarVoertuigenOverzicht", {"DSanalyseXAR", 2, "Voertuigen overzicht", false}},
      {"MIxarRittenOverzicht", {"DSanalyseXAR", 3, "Ritten overzicht", false}},
  };
  test::DrillRecorders rec;
  Sources sources;
  test::NotifierRecorder said;
  MenuCommands commands = Commands();
  // The indexed items ignore their index.
  const std::map<std::string, std::int64_t> index = {{"MixaaArtikelen", 0}, {"MixaaPerUur", 1}};
  for (const auto& [item, e] : expected) {
    SCOPED_TRACE(item);
    // Without this a kept copy could stand in for the call, and the check for exactly one call
    // would fail.
    DatasetCACHE::DatasetCacheDelete();
    rec.windows->shown.clear();
    sources.calls.clear();
    // MixaaPerUur is run with index 1 and must still pass argument 20; items not in the map run
    // with index 0.
    const auto i = index.count(item) ? index.at(item) : 0;
    EXPECT_EQ(commands.Run(item, i), std::optional<bool>(e.answer));
    // A fatal check, because the lines after it read calls[0].
    ASSERT_EQ(sources.calls.size(), 1u);
    EXPECT_EQ(sources.calls[0].operation, e.operation);
    EXPECT_EQ(sources.calls[0].argument, e.argument);
    EXPECT_EQ(sources.calls[0].database, fx_.data());
    ASSERT_EQ(rec.windows->shown.size(), 1u);
    EXPECT_EQ(rec.windows->shown[0].title, e.title);
    EXPECT_EQ(rec.windows->shown[0].instruct, "1");
    ASSERT_TRUE(rec.windows->shown[0].result);
    // The marked result carries the operation and argument in its cells, such as "DSrondeBedragen
    // 1000", which ties the dataset on show to this very call.
    EXPECT_EQ(CellsOf(*rec.windows->shown[0].result),
              CellsOf(test::MarkedResult(e.operation + " " + std::to_string(e.argument))));
  }
  EXPECT_TRUE(said.messages().empty());
  // Everything but the four tasks has been covered.
  EXPECT_EQ(expected.size() + 4, SourcedReportCommands().size());
}

TEST_F(SourcedReports, WithoutItsAnalysisAReportSaysItIsNotThereYet) {
  test::DrillRecorders rec;
  test::NotifierRecorder said;
  Sources none(nullptr, true);
  // The task reports do not go through the report sources, so the bodies of their four task codes
  // are taken away separately.
  TaskBodyScope none70(70, nullptr), none71(71, nullptr), none90(90, nullptr), none91(91, nullptr);
  // A marker: a report that cannot run must leave the window name of the previous one alone.
  ADF::sWindowName = "vorige";
  MenuCommands commands = Commands();
  for (const auto& r : SourcedReportCommands()) {
    commands.Run(r.item, 0);
  }
  EXPECT_TRUE(rec.windows->shown.empty());
  // As many messages as there are commands and nothing else, so each item speaks once.
  EXPECT_EQ(said.messages(), std::vector<std::string>(SourcedReportCommands().size(), kNotAvailable));
  EXPECT_EQ(ADF::sWindowName, "vorige");
  // Asked while the sources and task bodies are still taken away, since the list has to reflect
  // that.
  const auto missing = NotAvailableItems();
  for (const auto& r : SourcedReportCommands())
    EXPECT_NE(std::find(missing.begin(), missing.end(), r.item), missing.end()) << r.item;
}

// The statement is kept while no main filter is set; an empty result (a
// failed statement) is never kept, and a filter neither reads nor writes
// the stored copy.
TEST_F(SourcedReports, TheStatementIsStoredOnlyWhenWholeAndUnfiltered) {
  test::DrillRecorders rec;
  // Captured by reference below, so setting rows decides the size of the next computed result.
  int rows = 2;
  Sources sources([&](const std::string&, std::int64_t) {
    Dataset d;
    d.AddHead("RGScode", kTypeText);
    for (int i = 0; i < rows; ++i) d.AddRow({"B" + std::to_string(i)});
    return d;
  });
  MenuCommands commands = Commands();

  rows = 0;  // what a failed statement leaves: heads, no rows
  commands.Run("MIrgsBALRES", 0);
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("RGSFS"));
  rows = 2;
  commands.Run("MIrgsBALRES", 0);
  commands.Run("MIrgsBALRES", 0);
  // Three runs but two calls: the empty result was not kept, the first whole one was, and the
  // third run was answered from the stored copy.
  EXPECT_EQ(sources.calls.size(), 2u);
  ASSERT_EQ(rec.windows->shown.size(), 3u);
  EXPECT_EQ(CellsOf(*rec.windows->shown[2].result), CellsOf(*rec.windows->shown[1].result));
  EXPECT_EQ(rec.windows->shown[2].result->rowcount, 2);

  // Differs from the two rows in the store, so the row count tells a computed result from the
  // stored one.
  rows = 3;
  test::LedgerFixture::SetFilter({"A1"}, {});
  commands.Run("MIrgsBALRES", 0);
  EXPECT_EQ(sources.calls.size(), 3u);
  EXPECT_EQ(rec.windows->shown.back().result->rowcount, 3);
  test::LedgerFixture::SetFilter({}, {});
  // Two rows and still three calls: the filtered result of three rows has not replaced the stored
  // copy.
  commands.Run("MIrgsBALRES", 0);
  EXPECT_EQ(sources.calls.size(), 3u);
  EXPECT_EQ(rec.windows->shown.back().result->rowcount, 2);

  // Once the cache is dropped the statement is computed again.
  DatasetCACHE::DatasetCacheDelete();
  commands.Run("MIrgsBALRES", 0);
  EXPECT_EQ(sources.calls.size(), 4u);
}

TEST_F(SourcedReports, TaskReportsShowWhatTheTaskLeftAndKeepOnlyAWholeSummary) {
  test::DrillRecorders rec;
  test::NotifierRecorder said;
  // One counter for all the bodies, so a mark such as "details 3" also tells which run made the
  // result.
  int runs = 0;
  auto body = [&](const std::string& mark) {
    // The mark is copied because the returned body outlives the parameter. The body leaves its
    // dataset in the global Dshare, which is where the report has to pick it up.
    return [&, mark](filters::TaskState&) {
      ++runs;
      ADF::Dshare = std::make_shared<Dataset>(test::MarkedResult(mark + " " + std::to_string(runs)));
      return database::TaskOutcome{};
    };
  };
  TaskBodyScope t70(70, body("loon")), t71(71, body("kassa")), t90(90, body("samenvatting")), t91(91, body("details"));
  std::vector<std::int64_t> codes;
  bool cancel = false;
  MenuCommands commands = Commands([&] {
    // Noted when the runner is called, which proves the report chose its code before starting the
    // task.
    codes.push_back(DF::iTaskprogressBar.load());
    return RunHere(cancel);
  });

  struct Case {
    std::string item;
    std::int64_t code;
    std::string title, mark;
  };
  // The order matters, as the marks count the runs. The second summary runs no task (code 0) and
  // shows run 2 again, while the details run each time and give 3 and then 4.
  const Case cases[] = {
      {"MIxasLoondetails", 70, "Loondetails per werknemer en periode", "loon 1"},
      {"MIzoektermen", 90, "Zoekterm analyse samenvatting", "samenvatting 2"},
      {"MIzoektermen", 0, "Zoekterm analyse samenvatting", "samenvatting 2"},  // the stored copy
      {"MIzoektermenDETAILS", 91, "Zoekterm details", "details 3"},
      {"MIzoektermenDETAILS", 91, "Zoekterm details", "details 4"},
      {"MixaaTranRegels", 71, "Transactieregels", "kassa 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    codes.clear();
    rec.windows->shown.clear();
    EXPECT_EQ(commands.Run(c.item, 0), std::optional<bool>(false));
    EXPECT_EQ(codes, c.code ? std::vector<std::int64_t>{c.code} : std::vector<std::int64_t>{});
    ASSERT_EQ(rec.windows->shown.size(), 1u);
    EXPECT_EQ(rec.windows->shown[0].title, c.title);
    EXPECT_EQ(CellsOf(*rec.windows->shown[0].result), CellsOf(test::MarkedResult(c.mark)));
  }
  EXPECT_TRUE(said.messages().empty());

  // Cancelled: an empty list, never the previous result, and nothing kept.
  DatasetCACHE::DatasetCacheDelete();
  // The cache was dropped just before, or the stored summary would be shown without reaching the
  // cancelled task.
  cancel = true;
  for (const char* item : {"MIzoektermen", "MIxasLoondetails"}) {
    rec.windows->shown.clear();
    commands.Run(item, 0);
    ASSERT_EQ(rec.windows->shown.size(), 1u) << item;
    // No columns at all, although Dshare still held a dataset from the cases above when this run
    // began.
    EXPECT_EQ(rec.windows->shown[0].result->colcount, 0) << item;
  }
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("ZOEKT"));
  cancel = false;

  // Failed: the task window has told the user; no viewer opens.
  TaskBodyScope failing(90, [](filters::TaskState&) {
    return database::TaskOutcome{database::TaskEnd::Failed, "kapot", 0};
  });
  rec.windows->shown.clear();
  commands.Run("MIzoektermen", 0);
  // Unlike a cancel, which opens an empty viewer, a failure opens none.
  EXPECT_TRUE(rec.windows->shown.empty());
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("ZOEKT"));

  // A filter runs the scan afresh and keeps nothing.
  TaskBodyScope again(90, body("gefilterd"));
  // This filter uses the second list, where the statement's test used the first; either one must
  // keep the store out of play.
  test::LedgerFixture::SetFilter({}, {"2023"});
  commands.Run("MIzoektermen", 0);
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("ZOEKT"));
}

}  // namespace
