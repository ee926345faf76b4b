// Parking, restoring and exporting a working database large enough to take
// a while, driven through the windows: the copy runs behind a wait window
// with progress, the program's event loop keeps running meanwhile, and
// "Annuleren" stops the copy without leaving a file.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "core/db.h"
#include "core/module_state.h"
#include "core/ui/copy_wait_window.h"
#include "core/ui/export_db.h"
#include "core/working_db_copy.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"
#include "support/when_modal.h"
#include "tools/parked_databases.h"
#include "tools/ui/swap_window.h"
#include "tools/ui/tool_folders_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;

using test::OnNextModal;

// Ticks every 10 ms while it runs: how often it ticked, the longest gap
// between two ticks, and what the wait window showed at each tick.
class LoopWatch {
 public:
  LoopWatch() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      gap_ = std::max(gap_, now - last_);
      last_ = now;
      ++ticks_;
      if (auto* w = dynamic_cast<ui::CopyWaitWindow*>(QApplication::activeModalWidget())) {
        texts_.insert(w->LBstatus->text().toStdString());
        bar_ = std::max(bar_, w->ProgressBar->value());
      }
    });
  }
  void start() {
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  void stop() {
    timer_.stop();
    gap_ = std::max(gap_, clock_.elapsed() - last_);
    elapsed_ = clock_.elapsed();
  }
  int ticks() const { return ticks_; }
  qint64 longestGap() const { return gap_; }
  qint64 elapsed() const { return elapsed_; }
  int bar() const { return bar_; }
  bool showed(const std::string& start) const {
    return std::any_of(texts_.begin(), texts_.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, gap_ = 0, elapsed_ = 0;
  int ticks_ = 0;
  int bar_ = 0;
  std::set<std::string> texts_;
};

// Made once, by SQL alone: some 60 MB of rows and an index, a copy and check
// of which take a good part of a second or more.
const fs::path& LargeDatabase() {
  static test::TempDir dir;
  static const fs::path file = [] {
    const fs::path f = dir / "groot.sqlite";
    db::Connection c(f);
    c.exec("PRAGMA journal_mode = OFF");
    c.exec("CREATE TABLE Regels (n INTEGER PRIMARY KEY, tekst TEXT)");
    c.exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 250000) "
           "INSERT INTO Regels SELECT i, hex(randomblob(48)) FROM k");
    c.exec("CREATE INDEX Regels_tekst ON Regels (tekst)");
    return f;
  }();
  return file;
}

// The rows of a copy, summed up so that a missing or changed row shows.
std::string Summary(const fs::path& file) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  return c.queryText("SELECT count(*) || '/' || sum(n) || '/' || min(tekst) || '/' || max(tekst) || '/' || "
                     "sum(length(tekst)) FROM Regels")
      .value_or("");
}

std::vector<std::string> OurTemporaryFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".sorvex-", 0) == 0 && name != ".sorvex-job.lock") names.push_back(name);
    if (name.find("restore") != std::string::npos) names.push_back(name);
  }
  return names;
}

class LargeCopies : public test::ToolFoldersTest {
 protected:
  void SetUp() override {
    fs::copy_file(LargeDatabase(), data());
    original_ = Summary(data());
  }

  std::string original_;
};

void ExpectAlive(const LoopWatch& watch) {
  // The old copy held the event loop for its whole length. On a loaded
  // machine the copy and every gap grow alike, so the gap is weighed
  // against the copy's own length.
  EXPECT_GE(watch.ticks(), 5) << watch.elapsed() << " ms";
  EXPECT_LT(watch.longestGap(), std::max<qint64>(400, watch.elapsed() / 10)) << "of " << watch.elapsed() << " ms";
  EXPECT_GT(watch.bar(), 0);
}

TEST_F(LargeCopies, ParkShowsProgressKeepsTheLoopRunningAndACancelLeavesNothing) {
  test::NotifierRecorder said;
  tools::ui::SWAPwindow w;
  w.TFnaam->setText("Groot");
  LoopWatch watch;
  watch.start();
  QTest::mouseClick(w.PBaddSWAP, Qt::LeftButton);
  watch.stop();
  ExpectAlive(watch);
  EXPECT_TRUE(watch.showed("Kopiëren… ")) << watch.elapsed();
  EXPECT_TRUE(watch.showed("Controleren… ")) << watch.elapsed();
  ASSERT_EQ(w.LBswapFiles->rowCount(), 2);
  EXPECT_EQ(w.LBswapFiles->item(1, 0)->text(), "GROO01");
  // Done: the new copy is the selected row.
  EXPECT_TRUE(w.LBswapFiles->item(1, 0)->isSelected());
  EXPECT_EQ(Summary(dir_ / "GROO01.swap"), original_);

  // Cancelled as soon as the wait window shows: no file, no row.
  w.TFnaam->setText("Tweede");
  OnNextModal<ui::CopyWaitWindow>([](ui::CopyWaitWindow& c) {
    EXPECT_EQ(c.PBannuleren->text(), "Annuleren");
    QTest::mouseClick(c.PBannuleren, Qt::LeftButton);
  });
  QTest::mouseClick(w.PBaddSWAP, Qt::LeftButton);
  EXPECT_EQ(w.LBswapFiles->rowCount(), 2);
  EXPECT_FALSE(fs::exists(dir_ / "TWEE01.swap"));
  EXPECT_EQ(OurTemporaryFiles(dir_.path()), std::vector<std::string>{});
  const auto rows = tools::ListParked({});
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);
  EXPECT_TRUE(said.messages().empty());
  EXPECT_EQ(Summary(data()), original_);
}

TEST_F(LargeCopies, RestoreCancelledLeavesTheWorkingDatabaseAsItWas) {
  test::NotifierRecorder said;
  said.recorder().answer = true;
  ASSERT_EQ(tools::Park(dir_.path(), "Groot", "2023", "FIN", "2026-01-01").end, tools::ParkEnd::Parked);
  {
    db::Connection c(data());
    c.exec("DELETE FROM Regels WHERE n > 1000");
  }
  const std::string changed = Summary(data());
  ASSERT_NE(changed, original_);
  tools::ui::SWAPwindow w;
  w.LBswapFiles->selectRow(1);
  OnNextModal<ui::CopyWaitWindow>([](ui::CopyWaitWindow& c) { QTest::mouseClick(c.PBannuleren, Qt::LeftButton); });
  QTest::mouseClick(w.PBchooseSWAP, Qt::LeftButton);
  EXPECT_EQ(Summary(data()), changed);
  EXPECT_NE(w.result(), QDialog::Accepted);
  EXPECT_EQ(OurTemporaryFiles(dir_.path()), std::vector<std::string>{});
  EXPECT_EQ(said.messages(), std::vector<std::string>{});

  LoopWatch watch;
  watch.start();
  QTest::mouseClick(w.PBchooseSWAP, Qt::LeftButton);
  watch.stop();
  ExpectAlive(watch);
  EXPECT_EQ(Summary(data()), original_);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(OurTemporaryFiles(dir_.path()), std::vector<std::string>{});
}

TEST_F(LargeCopies, ExportSaysWhenItIsDoneAndACancelLeavesNoFile) {
  test::NotifierRecorder said;
  test::TempDir out;
  QWidget main;
  const auto choose = [](const fs::path& target) {
    OnNextModal<QFileDialog>([target](QFileDialog& d) {
      d.selectFile(QString::fromStdString(target.string()));
      static_cast<QDialog&>(d).accept();
    });
  };
  choose(out / "kopie.ADB");
  LoopWatch watch;
  watch.start();
  DF::ExportDB(&main);
  watch.stop();
  ExpectAlive(watch);
  EXPECT_EQ(Summary(out / "kopie.ADB"), original_);
  EXPECT_EQ(said.messages(), std::vector<std::string>{"Succesvol database geëxporteerd naar " + (out / "kopie.ADB").string()});

  choose(out / "tweede.ADB");
  OnNextModal<ui::CopyWaitWindow>([](ui::CopyWaitWindow& c) { QTest::mouseClick(c.PBannuleren, Qt::LeftButton); });
  DF::ExportDB(&main);
  EXPECT_FALSE(fs::exists(out / "tweede.ADB"));
  EXPECT_EQ(OurTemporaryFiles(out.path()), std::vector<std::string>{});
  EXPECT_EQ(said.messages().size(), 1u);
}

}  // namespace
