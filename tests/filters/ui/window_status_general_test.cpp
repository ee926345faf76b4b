/*
 * Tests the window that runs a long task, shows its progress and lets the user cancel it. The
 * shared task code picks the task, and a scope can put another body in its place; the body works
 * on its own thread while the window keeps handling events. A modal run blocks the test, so its
 * clicks and checks are queued with a zero timer beforehand and run inside the window's own event
 * loop. The later tests run the real filter and fill-in tasks, and the wait for the index build
 * that an analysis needs.
 */
#include "filters/ui/window_status_general.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/index_build.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "database/transaction_fill.h"
#include "support/data_folder_scope.h"
#include "support/filter_fixture.h"
#include "support/notifier_scope.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace sorvex;
using namespace sorvex::filters;
using database::TaskEnd;
using database::TaskOutcome;
using filters::ui::WindowSTATUSgeneral;
namespace ADF = DeclaratiesADF;

// A short 20 in place of the 500 ms interval the window has by default, so a wait of 100 ms spans
// several ticks.
constexpr filters::ui::TaskWindowTimings kFast{20};

// A stand-in task: shows 37 of 100 and works until the test lets it finish
// or the window cancels it.
struct Stub {
  // Both flags are atomic because the test thread and the task's thread share them.
  std::atomic<bool> release{false};
  std::atomic<bool> sawCancel{false};
  // The body holds this, so the Stub must outlive the task; the tests declare it before the scope
  // and the window for that reason.
  TaskBody Body() {
    return [this](TaskState& s) {
      // The same 37 of 100 goes into the task's own counters and into the shared ADF ones, so one
      // stub serves whichever pair a code shows.
      s.control.iUITVtotaal = 100;
      s.control.iUITVcount = 37;
      ADF::iADFtotal = 100;
      ADF::iADFcurrent = 37;
      ADF::sADFstatus = std::string("MUT");
      // The filter task moves to phase 2 itself once its query has run.
      if (DECLenFUNCTIES::iTaskprogressBar.load() == 1) s.iUITVfase = 2;
      while (!release.load()) {
        // Nothing but release or a cancel ends this loop, so a test that starts the stub must
        // bring about one of the two.
        if (s.control.CancelRequested()) {
          sawCancel = true;
          return TaskOutcome{TaskEnd::Cancelled, {}, 0};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return TaskOutcome{TaskEnd::Completed, {}, 100};
    };
  }
};

// Both loops below walk this list, so a task code gets its progress and cancel checks by being
// added here.
const std::vector<std::int64_t> kCodes = {1, 2, 50, 51, 52, 60, 70, 80, 81, 82, 90, 91, 92, kIndexWaitTask};

TEST(WindowStatusGeneralTest, LayoutAndTexts) {
  WindowSTATUSgeneral w;
  EXPECT_EQ(w.windowTitle(), "Status");
  EXPECT_EQ(w.size(), QSize(600, 252));
  EXPECT_EQ(w.PushButton1->text(), "Annuleren");
  EXPECT_EQ(w.PushButton1->geometry(), QRect(444, 193, 113, 20));
  // The window is built but never shown, so the status holds just the bar that later stands
  // between the counts, as in "37 / 100".
  EXPECT_EQ(w.LBstatus->text(), " /");
  EXPECT_EQ(w.ProgressBaruitv->geometry(), QRect(20, 106, 560, 40));
  EXPECT_EQ(w.ProgressBaruitv->value(), 0);
  EXPECT_EQ(w.TimerUitvoer->interval(), 500);
  // Without a close box in the title bar, the button is the way for the user to end a running
  // task.
  EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(WindowStatusGeneralTest, EveryCodeShowsItsProgressAndClosesAtTheEnd) {
  test::NotifierRecorder notes;
  for (std::int64_t code : kCodes) {
    Stub stub;
    // Body and code are both set before the window is made, since the window finds its task
    // through the shared code.
    filters::TaskBodyScope scope(code, stub.Body());
    DECLenFUNCTIES::iTaskprogressBar = code;
    WindowSTATUSgeneral w(nullptr, kFast);
    w.show();
    const auto task = FindTask(code);
    if (code != 92) EXPECT_EQ(w.LBtaskDESC->text().toStdString(), task->caption) << code;
    // Code 52 is held only to staying open and closing at the end; its count line is not checked.
    if (code != 52) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return w.LBstatus->text() == "37 / 100"; }, 5000)) << code;
      EXPECT_EQ(w.ProgressBaruitv->value(), 37) << code;
    }
    EXPECT_TRUE(w.isVisible()) << code;
    // The stub is let go only after the window was seen open, so the closing below comes from the
    // task's end and not from an early stop.
    stub.release = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000)) << code;
    EXPECT_EQ(w.Result().end, TaskEnd::Completed) << code;
  }
  // A task that runs to its end tells the user nothing, whatever its code.
  EXPECT_TRUE(notes.messages().empty());
}

TEST(WindowStatusGeneralTest, AnnulerenStopsEveryCode) {
  test::NotifierRecorder notes;
  for (std::int64_t code : kCodes) {
    Stub stub;
    filters::TaskBodyScope scope(code, stub.Body());
    DECLenFUNCTIES::iTaskprogressBar = code;
    // The recorder collects over all codes, so each round compares with the count it started from.
    const std::size_t before = notes.messages().size();
    // RunTaskWindow returns only when the window has closed, so the click must be queued before
    // the call.
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<WindowSTATUSgeneral*>(QApplication::activeModalWidget());
      ASSERT_NE(w, nullptr);
      // A count of 37 shows that the body is at work; a click before that could stop a task that
      // had not begun and leave sawCancel false.
      EXPECT_TRUE(QTest::qWaitFor([&] { return w->State().control.iUITVcount.load() == 37; }, 5000));
      QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    });
    const TaskResult r = filters::ui::RunTaskWindow(nullptr, kFast);
    EXPECT_TRUE(stub.sawCancel.load()) << code;
    EXPECT_EQ(r.end, TaskEnd::Cancelled) << code;
    // These codes and the export, code 2, give exactly one message on a cancel; the others give
    // none. Code 81 adds one to the count, code 70 adds nothing.
    const bool changesData = code == 50 || code == 51 || code == 52 || code == 60 || (code >= 80 && code <= 82);
    // A cancelled export says that no file was written.
    EXPECT_EQ(notes.messages().size(), before + (changesData || code == 2 ? 1 : 0)) << code;
    if (code == 2) EXPECT_EQ(notes.messages().back(), "Geannuleerd: er is geen bestand geschreven.");
  }
}

// An analysis on the window thread that waits for the index build after an
// import shows the wait in the task window, which closes once the build ends.
TEST(WindowStatusGeneralTest, WaitForTheIndexBuildIsShown) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  std::atomic<bool> open{false};
  // Holds the build until open is set, so it cannot finish before the window has been seen. The
  // cancel check lets a stopped build get out of the loop.
  analysis::SetIndexBuildStartHook([&open](const database::TaskControl& control) {
    while (!open.load() && !control.CancelRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  filters::ui::InstallIndexWaitWindow(kFast);
  analysis::StartIndexBuild(file, {});
  std::string caption;
  QTimer::singleShot(0, [&] {
    if (auto* w = qobject_cast<WindowSTATUSgeneral*>(QApplication::activeModalWidget()))
      caption = w->LBtaskDESC->text().toStdString();
    // Set whether or not the window was found: without one the caption stays empty and the check
    // below fails, while the build can still go on.
    open = true;
  });
  analysis::WaitForIndexBuild();
  EXPECT_EQ(caption, "Indexen worden aangemaakt…");
  EXPECT_FALSE(analysis::IndexBuildRunning());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  sorvex::db::Connection c(file, sorvex::db::OpenMode::ReadOnly);
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'ix_analysis_%'"), 11);
  // Display and hook stay installed for the whole process, and the hook refers to the local open,
  // so both must be gone before this test returns.
  analysis::SetIndexWaitDisplay({});
  analysis::SetIndexBuildStartHook({});
}

TEST(WindowStatusGeneralTest, UnknownOrMissingTasksCloseWithAReport) {
  test::NotifierRecorder notes;
  DECLenFUNCTIES::iTaskprogressBar = 77;
  TaskResult r = filters::ui::RunTaskWindow(nullptr, kFast);
  EXPECT_EQ(r.end, TaskEnd::Failed);
  ASSERT_EQ(notes.messages().size(), 1u);
  EXPECT_EQ(notes.messages()[0], "Onbekende taak (code 77): er is niets uitgevoerd.");

  // An empty body makes a known code count as missing, which has its own message, different from
  // that of an unknown code.
  filters::TaskBodyScope none(70, nullptr);
  DECLenFUNCTIES::iTaskprogressBar = 70;
  r = filters::ui::RunTaskWindow(nullptr, kFast);
  ASSERT_EQ(notes.messages().size(), 2u);
  EXPECT_NE(notes.messages()[1].find("nog niet beschikbaar"), std::string::npos);
}

TEST(WindowStatusGeneralTest, FilterTaskFromTheWindow) {
  test::NotifierRecorder notes;
  test::FilterFixture fx;
  test::DataFolderScope folder(fx.folder());
  // The filter task takes its table, fields and conditions from shared variables, so the old table
  // is kept here and put back at the end.
  const std::string savedTable = Filter::sTabel;
  Filter::sTabel = "Transactieregels";
  ADF::sADFmainType = std::string("FIN");
  DECLenFUNCTIES::filterDRAAIaan = false;
  DECLenFUNCTIES::filterveldenAAN = {"accID", "amnt"};
  // Field, operator and value are lists read side by side: entry 0 of each together means accID
  // equal to 1100.
  DECLenFUNCTIES::filterVELD = {"accID"};
  DECLenFUNCTIES::filterOPERATOR = {"gelijk aan"};
  DECLenFUNCTIES::filterWAARDE = {"1100"};
  DECLenFUNCTIES::iTaskprogressBar = 1;
  // An empty table as a marker: the first run must replace it, and the failing run further down
  // must leave this very object in place.
  auto empty = std::make_shared<Dataset>();
  ADF::Dshare = empty;
  TaskResult r = filters::ui::RunTaskWindow(nullptr, kFast);
  ASSERT_EQ(r.end, TaskEnd::Completed) << r.message;
  auto out = ADF::Dshare.get();
  ASSERT_EQ(out->rowcount, 2);
  // Result columns follow filterveldenAAN, so column 1 is accID and column 2 is amnt.
  EXPECT_EQ(out->GetCell(1, 1), "1100");
  EXPECT_EQ(out->GetCell(2, 2), "10.0");

  // A field from outside the table: told, and the old result stays.
  DECLenFUNCTIES::filterVELD = {"accID; DELETE FROM Grootboek"};
  ADF::Dshare = empty;
  r = filters::ui::RunTaskWindow(nullptr, kFast);
  EXPECT_EQ(r.end, TaskEnd::Failed);
  // Compares the pointers, not the contents: a new but equally empty result would fail here.
  EXPECT_EQ(ADF::Dshare.get(), empty);
  ASSERT_EQ(notes.messages().size(), 1u);
  EXPECT_NE(notes.messages()[0].find("Het filter kon niet worden uitgevoerd"), std::string::npos);
  // Both ledger rows are still there, so the statement written in the field name was not carried
  // out.
  EXPECT_EQ(test::TableRows(fx.data(), "Grootboek").size(), 2u);

  // These lists are shared by the whole process; left filled, they would reach the next test that
  // runs a filter.
  DECLenFUNCTIES::filterveldenAAN.clear();
  DECLenFUNCTIES::filterVELD.clear();
  DECLenFUNCTIES::filterOPERATOR.clear();
  DECLenFUNCTIES::filterWAARDE.clear();
  Filter::sTabel = savedTable;
  ADF::Dshare = nullptr;
}

// A filter or pivot does all its work before its first row: until then the
// bar moves without an end from the moment the window opens, and the window
// still answers its cancel button.
TEST(WindowStatusGeneralTest, AFilterStillRunningItsStatementShowsItIsBusy) {
  test::NotifierRecorder notes;
  std::atomic<bool> running{false};
  filters::TaskBodyScope scope(1, [&running](TaskState& s) {
    running = true;
    while (!s.control.CancelRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return TaskOutcome{TaskEnd::Cancelled, {}, 0};
  });
  DECLenFUNCTIES::iTaskprogressBar = 1;
  bool busyAtOnce = false, busyLater = false;
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<WindowSTATUSgeneral*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    // A QProgressBar whose minimum and maximum are both 0 shows a moving bar without an end. This
    // is read at the window's first event, before waiting for the body to start.
    busyAtOnce = w->ProgressBaruitv->maximum() == 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return running.load(); }, 5000));
    // Several ticks later, still without an end.
    QTest::qWait(100);
    busyLater = w->ProgressBaruitv->maximum() == 0;
    // The body loops until it is cancelled, so this click is also what ends the test.
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
  });
  const TaskResult r = filters::ui::RunTaskWindow(nullptr, kFast);
  EXPECT_TRUE(busyAtOnce);
  EXPECT_TRUE(busyLater);
  EXPECT_EQ(r.end, TaskEnd::Cancelled);
  EXPECT_TRUE(notes.messages().empty());
}

TEST(WindowStatusGeneralTest, FillInsRunFromTheWindowAndACancelLeavesTheTable) {
  test::NotifierRecorder notes;
  test::FilterFixture fx;
  test::DataFolderScope folder(fx.folder());
  ADF::sSHARE = std::string("1");
  const auto before = test::TableRows(fx.data(), "Transactieregels");

  // Cancelled once the rebuild has begun: the lines stay as they were.
  std::atomic<bool> started{false};
  // Waits for the cancel first and only then calls the real fill-in, which therefore starts with
  // the cancel already requested.
  filters::TaskBodyScope gated(50, [&](TaskState& s) {
    started = true;
    while (!s.control.CancelRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return ADF::FunctieRelatiesUitvullen(s.control);
  });
  DECLenFUNCTIES::iTaskprogressBar = 50;
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<WindowSTATUSgeneral*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    // Clicking before the body has started could cancel a task that never reached the fill-in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
  });
  TaskResult r = filters::ui::RunTaskWindow(nullptr, kFast);
  EXPECT_EQ(r.end, TaskEnd::Cancelled);
  // Compares all cells of all lines with the copy taken before the run, so a partly filled table
  // would show.
  EXPECT_EQ(test::TableRows(fx.data(), "Transactieregels"), before);
}

TEST(WindowStatusGeneralTest, RealFillInsRunToTheEnd) {
  test::NotifierRecorder notes;
  test::FilterFixture fx;
  test::DataFolderScope folder(fx.folder());
  ADF::sSHARE = std::string("1");
  // No scope replaces these codes, so their real bodies run, one after another on the same data.
  for (std::int64_t code : {50, 51, 52}) {
    DECLenFUNCTIES::iTaskprogressBar = code;
    const TaskResult r = filters::ui::RunTaskWindow(nullptr, kFast);
    EXPECT_EQ(r.end, TaskEnd::Completed) << code << r.message;
  }
  EXPECT_TRUE(notes.messages().empty());
  // Transaction 1 of journal 70 has lines of R1 and R2: unchanged; line 4
  // (transaction 2 of journal 80) takes R1 from line 3.
  const auto rows = test::TableRows(fx.data(), "Transactieregels");
  EXPECT_EQ(rows[3][18], "R1");
}

}  // namespace

// After a restart that ended the last build early, the first analysis finds
// indexes missing: they are built by the background build while the window
// thread shows the wait, not on the window thread itself.
TEST(WindowStatusGeneralTest, MissingIndexesAfterARestartAreBuiltBehindTheWait) {
  test::SettingsFixture settings;
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  {
    sorvex::db::Connection c(file);
    c.exec("INSERT INTO Algemeen (companyIdent, companyName, fiscalYear) VALUES ('K1', 'Bakkerij', '2024')");
    c.exec("INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) VALUES "
           "('1000', 'Kas', 'B', 'K1', '2024'), ('8000', 'Omzet', 'P', 'K1', '2024')");
    c.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
        "INSERT INTO Transactieregels (Trnr, jrnID, accID, companyIdent, fiscalYear, periodNumber, trDt, amnt, "
        "amntTp) SELECT i / 2, 'KAS', CASE WHEN i % 2 = 0 THEN '1000' ELSE '8000' END, 'K1', '2024', '1', "
        "'2024-01-05', 2.5, CASE WHEN i % 2 = 0 THEN 'D' ELSE 'C' END FROM n");
  }
  // Conditions left by an earlier test could shut out K1; they are emptied before FilterUPDATE so
  // the report sees all the lines.
  ADF::sFILTERentity = std::string();
  ADF::sFILTERyear = std::string();
  ADF::FilterUPDATE();
  std::atomic<bool> open{false};
  std::thread::id builder;
  analysis::SetIndexBuildStartHook([&](const database::TaskControl& control) {
    // Noted on the thread that builds and read only after the analysis has returned, when the wait
    // for the build is over.
    builder = std::this_thread::get_id();
    while (!open.load() && !control.CancelRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  filters::ui::InstallIndexWaitWindow(kFast);
  std::string caption;
  bool buildingMeanwhile = false;
  QTimer::singleShot(0, [&] {
    if (auto* w = qobject_cast<WindowSTATUSgeneral*>(QApplication::activeModalWidget()))
      caption = w->LBtaskDESC->text().toStdString();
    // Must be read before open is set; afterwards the build could end at any moment.
    buildingMeanwhile = analysis::IndexBuildRunning();
    open = true;
  });
  ADFanalyse trialBalance;
  trialBalance.fDatabase = file;
  // No build was started by hand: the analysis itself finds the indexes missing, starts the build
  // and waits for it.
  const Dataset result = trialBalance.DSanalyse(1);
  EXPECT_EQ(caption, "Indexen worden aangemaakt…");
  EXPECT_TRUE(buildingMeanwhile);
  EXPECT_NE(builder, std::this_thread::get_id());
  EXPECT_GT(result.rowcount, 0);
  {
    sorvex::db::Connection c(file, sorvex::db::OpenMode::ReadOnly);
    EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'ix_analysis_%'"), 11);
    // The build has to leave the line sums up to date as well, not just the eleven indexes.
    EXPECT_TRUE(analysis::LineSumsCurrent(c));
  }
  // All there now: the next analysis neither builds nor waits.
  caption.clear();
  trialBalance.DSanalyse(1);
  EXPECT_EQ(caption, "");
  // The hook refers to locals of this test, so it must not stay installed after the return.
  analysis::SetIndexWaitDisplay({});
  analysis::SetIndexBuildStartHook({});
}
