// The risk summaries opened from the menu after the classification is run
// from its window, again after other settings and after a correction of the
// lines, against the test's own counts over the classification.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/ui/window_risk_score.h"
#include "app/menu_commands.h"
#include "app/ui/main_menu_bar.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "support/sample_import.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "viewer/ui/adf_window_details.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;

using Rows = std::vector<std::vector<std::string>>;

// Fixture with a sample audit file read into its own data folder. The windows are driven as a user
// would: Run triggers a menu item and deals with the windows that open, Classify and
// ExpectSummaries build on it, and Own reads the same database directly for the expected figures.
class RiskSummaryWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto file = test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
    SORVEX_NEED_TEST_DATA(file);
    ASSERT_TRUE(test::ReadSampleInto(file, dir_ / "data.sqlite"));
    oldData_ = DF::fappDATA;
    DF::fappDATA = dir_.path();
    // Empty main filters, because the queries in ExpectSummaries count the whole table; a filter
    // left by another test could narrow the summaries and make the two disagree.
    ADF::sFILTERentity = std::string();
    ADF::sFILTERyear = std::string();
    ADF::sADFmainType = std::string("FIN");
  }
  void TearDown() override {
    DatasetCACHE::DatasetCacheDelete();
    DF::fappDATA = oldData_;
    ADF::sSHARE = std::string();
  }

  // Triggers the item; `modal` handles the window it opens, and the table
  // of the result viewer that opens is returned.
  std::vector<std::shared_ptr<Dataset>> Run(QtMainMenuBar& bar, const std::string& item,
                                            const std::function<void(QWidget*)>& modal = {}) {
    std::vector<std::shared_ptr<Dataset>> seen;
    // A modal window started with exec() keeps trigger() from returning, so nothing after it could
    // close the window. The timer fires inside that nested event loop and looks every 5 ms at the
    // window then on top.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        ADD_FAILURE() << "message: " << box->text().toStdString();
        // Accepted after the failure is noted; otherwise the box would stay open and trigger()
        // would hang.
        box->accept();
      } else if (auto* viewer = qobject_cast<ui::ADFWindowDetails*>(w)) {
        // The shared pointer is taken before the close, so the table can still be read once the
        // viewer is gone.
        seen.push_back(viewer->DataSetAdd);
        viewer->close();
      } else if (w && modal) {
        // Called again on each tick while such a window is open, so the handler has to cope with
        // repeated calls and must close the window itself.
        modal(w);
      }
    });
    closer.start();
    QAction* action = bar.Item(item);
    EXPECT_NE(action, nullptr);
    if (action) action->trigger();
    closer.stop();
    return seen;
  }

  // Runs the classification from its window with the round weight given.
  void Classify(QtMainMenuBar& bar, const std::string& roundWeight) {
    bool ran = false;
    Run(bar, "MIRISKcalculation", [&](QWidget* w) {
      auto* risk = dynamic_cast<analysis::ui::WindowRiskScore*>(w);
      if (!risk || ran) return;
      risk->TFround->setText(QString::fromStdString(roundWeight));
      // Set before the click: the run may open an event loop of its own in which the timer ticks
      // again, and a second click must not follow.
      ran = true;
      risk->PBuitvoeren->click();
      risk->close();
    });
    // Fails when the window did not appear; the summaries would then be compared with an older
    // classification.
    ASSERT_TRUE(ran);
  }

  // Reads through a fresh connection, so it sees what the program has committed. A NULL comes back
  // as an empty string.
  Rows Own(const std::string& sql) {
    db::Connection c(dir_ / "data.sqlite");
    Rows out;
    auto st = c.prepare(sql);
    while (st.step()) {
      std::vector<std::string> row;
      for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.isNull(i) ? "" : st.getText(i));
      out.push_back(std::move(row));
    }
    return out;
  }

  void ExpectSummaries(QtMainMenuBar& bar, const std::string& when) {
    SCOPED_TRACE(when);
    const auto scores = Run(bar, "MIRISKsummary");
    ASSERT_EQ(scores.size(), 1u);
    // A missing score counts as 0, and TOTAL gives 0.0 where SUM would give NULL. The descending
    // order is also the row order expected in the viewer.
    const Rows perScore = Own(
        "SELECT COALESCE(RiskScore, 0) AS s, COUNT(*), TOTAL(COALESCE(amnt, 0)) FROM RisicoclassificatieTR "
        "GROUP BY s ORDER BY s DESC");
    ASSERT_GT(perScore.size(), 1u);
    ASSERT_EQ(scores[0]->rowcount, static_cast<std::int64_t>(perScore.size()));
    for (std::size_t r = 0; r < perScore.size(); ++r) {
      // Table rows and columns count from 1 and the vector from 0, so perScore[0] is compared with
      // row 1.
      EXPECT_EQ(scores[0]->GetCell(static_cast<std::int64_t>(r + 1), 1), perScore[r][0]) << r;
      EXPECT_EQ(scores[0]->GetCell(static_cast<std::int64_t>(r + 1), 2), perScore[r][1]) << r;
      EXPECT_NEAR(std::stod(scores[0]->GetCell(static_cast<std::int64_t>(r + 1), 3)), std::stod(perScore[r][2]), 1e-6);
    }
    const auto flags = Run(bar, "MIRISKflagsSUM");
    ASSERT_EQ(flags.size(), 1u);
    const Dataset& f = *flags[0];
    ASSERT_GT(f.rowcount, 0);
    for (std::int64_t r = 1; r <= f.rowcount; ++r) {
      const std::string flag = f.GetCell(r, 1);
      // The cell is pasted into the next query as a column name, so it must first prove to start
      // with "flag_".
      ASSERT_EQ(flag.rfind("flag_", 0), 0u) << flag;
      const Rows own = Own("SELECT COUNT(*), TOTAL(COALESCE(amnt, 0)) FROM RisicoclassificatieTR WHERE " + flag + " = 1");
      EXPECT_EQ(f.GetCell(r, 3), own[0][0]) << flag;
      EXPECT_NEAR(std::stod(f.GetCell(r, 4)), std::stod(own[0][1]), 1e-6) << flag;
    }
  }

  test::TempDir dir_;
  std::filesystem::path oldData_;
};

// Runs with weights 7, 1 and 3, with a change of the tables before the last. A summary that kept
// figures from an earlier run would differ from the fresh counts.
TEST_F(RiskSummaryWindows, SummariesFollowEveryRunAndCorrection) {
  test::SettingsFixture settings;
  app::MenuServices services;
  QtMainMenuBar bar(services);
  QMainWindow w;
  bar.Install(w);
  Classify(bar, "7");
  ExpectSummaries(bar, "first run");
  Classify(bar, "1");
  ExpectSummaries(bar, "second run with another weight");
  {
    // In its own block, so that the connection is closed before the menu commands open the
    // database. Deleting rows with trRowID 4, 8, 12 and so on changes the counts without a new
    // classification.
    db::Connection c(dir_ / "data.sqlite");
    c.exec("UPDATE Transactieregels SET Trdesc = 'gecorrigeerd' WHERE rowid % 3 = 0");
    c.exec("DELETE FROM RisicoclassificatieTR WHERE trRowID % 4 = 0");
  }
  ExpectSummaries(bar, "lines and classification corrected");
  Classify(bar, "3");
  ExpectSummaries(bar, "run after the correction");
}

}  // namespace
