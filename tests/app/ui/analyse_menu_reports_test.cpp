// With a public sample read, every report item of the Analyse menu opens a
// result viewer with its title and the rows of its analysis.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

#include "analysis/adf_analyse.h"
#include "analysis/choice_dialogs.h"
#include "app/menu_commands.h"
#include "app/ui/main_menu_bar.h"
#include "core/dataset_cache.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "jobs/job_worker.h"
#include "support/dataset_cells.h"
#include "support/ledger_fixture.h"
#include "support/sample_import.h"
#include "support/temp_dir.h"
#include "viewer/ui/adf_window_details.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;

const auto& Cells = test::DatasetCells;

// Compares each viewer with the same analysis run directly on the same database. This checks the
// wiring from menu item to title, operation and number, not whether the figures themselves are
// right.
TEST(AnalyseMenuReports, EveryBuiltReportOpensItsViewerOnAPublicSample) {
  const auto file = test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  if (!std::filesystem::exists(file)) {
    // On a build server a missing sample is a failure, as a skip there would go unnoticed.
    // Elsewhere the test is skipped.
    if (std::getenv("CI")) FAIL() << "sample file missing";
    GTEST_SKIP() << "sample file missing";
  }
  test::TempDir dir;
  ASSERT_TRUE(test::ReadSampleInto(file, dir / "data.sqlite"));
  // The data folder is a global, kept here and put back at the end for the tests that follow.
  const auto oldData = DF::fappDATA;
  DF::fappDATA = dir.path();
  test::LedgerFixture::SetFilter({}, {});
  ADF::sRGSversie = "37";

  // The dialogs answer as a user would: the first subledger kind of the
  // sample, level 2, the first period.
  std::string kind;
  {
    const auto kinds = analysis::SubledgerKindRows(dir / "data.sqlite");
    if (!kinds.empty()) kind = kinds.front().tag;
  }
  const auto periods = analysis::OpeningBalancePeriods(dir / "data.sqlite");
  app::MenuServices services;
  // The dialog's answer is the kind followed by "|all", the same form that the direct run puts in
  // sSHARE further down. An empty string stands for no choice.
  services.askSubledgerKind = [&] { return kind.empty() ? std::string() : kind + "|all"; };
  services.askMappingLevel = [] { return std::string("2"); };
  services.askOpeningPeriod = [&] { return periods.empty() ? std::string() : periods.front(); };
  ADF::sADFmainType = std::string("FIN");
  QtMainMenuBar bar(services);
  QMainWindow w;
  bar.Install(w);

  struct Seen {
    std::string title;
    std::vector<std::vector<std::string>> cells;
  };
  std::vector<Seen> seen;
  // Triggering an item blocks while its viewer is open. This timer keeps firing inside that loop,
  // copies the title and cells, and only then closes the viewer. A viewer without a data set is
  // recorded with no cells.
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* viewer = qobject_cast<ui::ADFWindowDetails*>(QApplication::activeModalWidget());
    if (!viewer) return;
    seen.push_back({viewer->windowTitle().toStdString(),
                    viewer->DataSetAdd ? Cells(*viewer->DataSetAdd) : decltype(Seen::cells){}});
    viewer->close();
  });
  closer.start();

  struct Item {
    std::string name, title;
    std::function<Dataset(ADFanalyse&)> direct;
  };
  std::vector<Item> items;
  for (const auto& r : app::ReportCommands()) {
    // The command is captured by value, because the function is called after this loop has ended.
    items.push_back({std::string(r.item), std::string(r.title), [r](ADFanalyse& a) {
                       switch (r.operation) {
                         case app::ReportOperation::Basics: return a.DSbasics(r.number);
                         case app::ReportOperation::RgsRatio: return a.DSrgsRATIO();
                         default: return a.DSanalyse(r.number);
                       }
                     }});
  }
  for (const auto& r : app::InputReportCommands()) {
    std::string title(r.title);
    if (r.input == app::ReportInput::SubledgerKind) {
      if (kind.empty()) continue;  // no viewer without a kind
      title += kind;
    }
    items.push_back({std::string(r.item), title, [r, &kind, &periods](ADFanalyse& a) {
                       // Gives the direct run what the replaced dialogs give the menu: the same
                       // kind, level 2 and the first period.
                       ADF::sSHARE = kind + "|all";
                       a.iMappingLevel = 2;
                       a.period = periods.empty() ? std::string() : periods.front();
                       return r.operation == app::ReportOperation::Mapping ? a.DSanalyseMapping(r.number)
                                                                           : a.DSanalyse(r.number);
                     }});
  }
  // Guards against a nearly empty command list, with which the loop below would pass while
  // checking next to nothing.
  ASSERT_GE(items.size(), 30u);
  for (const auto& item : items) {
    SCOPED_TRACE(item.name);
    // Clears the cache so that a data set kept for an earlier item cannot turn up in this viewer.
    DatasetCACHE::DatasetCacheDelete();
    seen.clear();
    QAction* action = bar.Item(item.name);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    // The trigger has returned, so its viewer is closed by now. Exactly one must have been seen.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Details - " + item.title);
    ADFanalyse a;
    a.fDatabase = dir / "data.sqlite";
    const Dataset direct = item.direct(a);
    EXPECT_EQ(seen[0].cells, Cells(direct));
  }
  closer.stop();
  DatasetCACHE::DatasetCacheDelete();
  ADF::sRGSversie = std::string();
  DF::fappDATA = oldData;
}

}  // namespace
