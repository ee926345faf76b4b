// With a public sample read, every fraud tool and the risk classification
// open from the menu with their titles, and their counts equal what the test
// counts itself from the lines.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <map>

#include "analysis/ui/window_risk_score.h"
#include "app/menu_commands.h"
#include "app/ui/main_menu_bar.h"
#include "core/dataset_cache.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "core/text.h"
#include "support/settings_fixture.h"
#include "support/sample_import.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "viewer/ui/adf_window_details.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;

// One ledger line as stored. NULL stays apart from an empty text or a zero amount, because the
// expected counts treat them differently.
struct Line {
  std::int64_t rowid;
  std::optional<std::string> trDt, effDate, trdesc, desc, jrn;
  std::optional<double> amnt;
};

// Reads the lines without a filter. The columns of the query, the values in the braces and the
// members of Line must keep the same order, since the values are filled in by position.
std::vector<Line> ReadLines(const std::filesystem::path& data) {
  db::Connection c(data);
  auto st = c.prepare("SELECT rowid, trDt, effDate, Trdesc, desc, jrnID, amnt FROM Transactieregels");
  std::vector<Line> out;
  while (st.step())
    out.push_back({st.getInt(0), st.getOptText(1), st.getOptText(2), st.getOptText(3), st.getOptText(4),
                   st.getOptText(5), st.isNull(6) ? std::nullopt : std::optional<double>(st.getDouble(6))});
  return out;
}

// Takes year, month and day from positions 0, 5 and 8, so the text must have passed IsDate. Sunday
// is 0: 2018-01-01, a Monday, gives 1.
int Weekday(const std::string& d) {
  using namespace std::chrono;
  const year_month_day ymd{year{std::stoi(d.substr(0, 4))}, month{static_cast<unsigned>(std::stoi(d.substr(5, 2)))},
                           day{static_cast<unsigned>(std::stoi(d.substr(8, 2)))}};
  return static_cast<int>(weekday{sys_days{ymd}}.c_encoding());
}

// Looks at the shape alone: ten characters with dashes at positions 4 and 7. "2018-1-1" has eight
// characters and is left out.
bool IsDate(const std::optional<std::string>& d) {
  return d && d->size() == 10 && (*d)[4] == '-' && (*d)[7] == '-';
}

// The shared pointer keeps the table alive after its viewer has closed.
struct Seen {
  std::string title;
  std::shared_ptr<Dataset> table;
};

// Imports the sample into a temporary data.sqlite for each test and points the global settings at
// it. lines_ holds the same data, read outside the analyses, as the base for the expected counts.
class FraudMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
    SORVEX_NEED_TEST_DATA(file_);
    ASSERT_TRUE(test::ReadSampleInto(file_, dir_ / "data.sqlite"));
    oldData_ = DF::fappDATA;
    DF::fappDATA = dir_.path();
    // With both filters empty the analyses see the same lines as ReadLines, which does not filter.
    ADF::sFILTERentity = std::string();
    ADF::sFILTERyear = std::string();
    ADF::sADFmainType = std::string("FIN");
    lines_ = ReadLines(dir_ / "data.sqlite");
    // Keeps the tests from comparing empty results with empty expectations.
    ASSERT_GT(lines_.size(), 10u);
  }
  void TearDown() override {
    // Cached tables belong to this test's database and must not serve the next test.
    DatasetCACHE::DatasetCacheDelete();
    DF::fappDATA = oldData_;
    ADF::sSHARE = std::string();
  }

  // Triggers the item; every result viewer that opens is recorded and closed.
  std::vector<Seen> Run(QtMainMenuBar& bar, const std::string& item,
                        const std::function<void(QWidget*)>& other = {}) {
    std::vector<Seen> seen;
    // trigger() blocks while a modal window is open, so a timer that fires within that window's
    // event loop has to do the work. It looks every 5 ms at the topmost modal window.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // A message box counts as a failure, but is accepted so that the test does not hang on it.
        ADD_FAILURE() << "message: " << box->text().toStdString();
        box->accept();
      } else if (auto* viewer = qobject_cast<ui::ADFWindowDetails*>(modal)) {
        // Title and table are taken before the viewer is closed.
        seen.push_back({viewer->windowTitle().toStdString(), viewer->DataSetAdd});
        viewer->close();
      } else if (modal && other) {
        // Called again at each tick while the window stays open, so a handler must close the
        // window or guard against repeating its steps.
        other(modal);
      }
    });
    closer.start();
    QAction* action = bar.Item(item);
    // ASSERT macros work only in functions that return void, hence EXPECT with a separate check on
    // null.
    EXPECT_NE(action, nullptr);
    if (action) {
      EXPECT_TRUE(action->isEnabled());
      action->trigger();
    }
    closer.stop();
    return seen;
  }

  test::TempDir dir_;
  std::filesystem::path file_, oldData_;
  std::vector<Line> lines_;
};

// Reads a count by row and column, both from 1; an empty cell counts as 0.
std::int64_t Cell(const Dataset& d, std::int64_t r, std::int64_t c) {
  const std::string v = d.GetCell(r, c);
  return v.empty() ? 0 : std::stoll(v);
}

TEST_F(FraudMenu, ReportsOpenWithTheirTitlesAndCounts) {
  test::SettingsFixture settings;
  app::MenuServices services;
  QtMainMenuBar bar(services);
  QMainWindow w;
  bar.Install(w);

  // Weekdays.
  {
    const auto seen = Run(bar, "MIdayofweek");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Details - Transacties per weekdag");
    const Dataset& d = *seen[0].table;
    ASSERT_EQ(d.sHead, (std::vector<std::string>{"Weekdag", "trDt", "effDate"}));
    // Indexed by Weekday(), so index 0 is Sunday and must match row 1 of the table.
    std::int64_t byTr[7] = {}, byEff[7] = {};
    for (const auto& l : lines_) {
      // The two dates are judged separately, as a line may have a usable one in just one column.
      if (IsDate(l.trDt)) ++byTr[Weekday(*l.trDt)];
      if (IsDate(l.effDate)) ++byEff[Weekday(*l.effDate)];
    }
    for (int r = 0; r < 7; ++r) {
      EXPECT_EQ(Cell(d, r + 1, 2), byTr[r]) << r;
      EXPECT_EQ(Cell(d, r + 1, 3), byEff[r]) << r;
    }
  }
  // Holidays.
  {
    const auto seen = Run(bar, "MIfeestdagen");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Details - Transacties per feestdag");
    const Dataset& d = *seen[0].table;
    ASSERT_EQ(d.sHead, (std::vector<std::string>{"Feestdag", "Datum", "trDt", "effDate"}));
    // Without rows the loop below would check nothing.
    ASSERT_GT(d.rowcount, 0);
    for (std::int64_t r = 1; r <= d.rowcount; ++r) {
      const std::string date = d.GetCell(r, 2);
      std::int64_t tr = 0, eff = 0;
      // The dates come from the report itself, so this proves the counts per date, not the choice
      // of holidays. A missing date equals no text and adds 0.
      for (const auto& l : lines_) tr += l.trDt == date, eff += l.effDate == date;
      EXPECT_EQ(Cell(d, r, 3), tr) << date;
      EXPECT_EQ(Cell(d, r, 4), eff) << date;
    }
  }
  // Round amounts: whole thousands of at least 1.
  {
    const auto seen = Run(bar, "MIrondebedragen");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Details - Ronde bedragen");
    std::set<std::string> expected;
    // Worked in cents: 2000.00 gives 200000, a multiple of 100000, and is in; 1500.00 leaves 50000
    // and is out. -3000 is in as well, and zero is kept out by the lower bound of 1.
    for (const auto& l : lines_)
      if (l.amnt && std::fabs(*l.amnt) >= 1 && std::fmod(std::trunc(*l.amnt * 100), 100000.0) == 0)
        expected.insert(std::to_string(l.rowid));
    std::set<std::string> got;
    // The row tags hold the rowids of the lines found; as sets, they are compared without regard
    // to order.
    for (std::size_t i = 0; i < seen[0].table->sRowtag.size(); ++i) got.insert(std::string(seen[0].table->sRowtag[i]));
    EXPECT_EQ(got, expected);
  }
  // Benford, plain and per journal.
  for (const std::string item : {"MIbenford", "MIbenforddagb"}) {
    const auto seen = Run(bar, item);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Details - Benfords Law - basis");
    const Dataset& d = *seen[0].table;
    std::int64_t digits[10] = {};
    std::set<std::string> journals;
    for (const auto& l : lines_) {
      // Stands before the test on the amount, so a journal whose lines have no amounts still
      // counts; lines without a journal form one of their own.
      journals.insert(l.jrn.value_or(""));
      if (!l.amnt || *l.amnt == 0) continue;
      // The database's own text of a number: 15 significant digits.
      char text[64];
      // The first digit is taken from the amount in cents, without its sign: 0.05 becomes "5" and
      // counts for 5, -1234.5 becomes "123450" and counts for 1. A text that starts with 0 is
      // passed over.
      std::snprintf(text, sizeof text, "%.15g", std::fabs(*l.amnt * 100));
      if (text[0] >= '1' && text[0] <= '9') ++digits[text[0] - '0'];
    }
    for (int dgt = 1; dgt <= 9; ++dgt) EXPECT_EQ(Cell(d, dgt, 2), digits[dgt]) << dgt;
    // The variant per journal adds one column per distinct journal to the five basic ones.
    EXPECT_EQ(d.colcount, item == "MIbenford" ? 5 : 5 + static_cast<std::int64_t>(journals.size()));
  }
}

// Replaces the stored search terms by four known ones and compares the summary and the details
// with counts made from the lines.
TEST_F(FraudMenu, SearchTermTasksShowTheirTables) {
  test::SettingsFixture settings;
  {
    // Needs the settings fixture above. Existing terms and groups are removed, since they would
    // add rows that the test does not expect.
    auto c = db::Connection::openEncrypted(DF::DBfolderALG, DF::sALGkey, db::OpenMode::ReadWrite);
    c.exec("DELETE FROM Zoektermen");
    c.exec("DELETE FROM Zoekgroep");
    for (const char* t : {"a", "bank", "e", "zzzz-nergens"})
      c.execute("INSERT INTO Zoektermen (Zoekterm, Zoekgroep) VALUES (?, 'T')", t);
    c.exec("INSERT INTO Zoekgroep (Zoektgroep, GroepAanUit) VALUES ('T', 'aan')");
  }
  app::MenuServices services;
  QtMainMenuBar bar(services);
  QMainWindow w;
  bar.Install(w);
  // A missing text contains no term.
  const auto contains = [](const std::optional<std::string>& text, const std::string& term) {
    return text && ContainsNoCase(*text, term);
  };
  const auto seen = Run(bar, "MIzoektermen");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, "Details - Zoekterm analyse samenvatting");
  std::vector<std::vector<std::string>> expected;
  for (const std::string term : {"a", "bank", "e", "zzzz-nergens"}) {
    std::int64_t tr = 0, ds = 0;
    for (const auto& l : lines_) {
      // Adds at most 1 per line, however often the term occurs in that text.
      tr += contains(l.trdesc, term);
      ds += contains(l.desc, term);
    }
    // A term without a hit gets no row in the summary.
    if (tr || ds) expected.push_back({term, std::to_string(tr), std::to_string(ds)});
  }
  std::vector<std::vector<std::string>> got;
  const Dataset& d = *seen[0].table;
  for (std::int64_t r = 1; r <= d.rowcount; ++r) got.push_back({d.GetCell(r, 1), d.GetCell(r, 2), d.GetCell(r, 3)});
  // Compared as lists, so the rows must also come in the order a, bank, e.
  EXPECT_EQ(got, expected);

  const auto details = Run(bar, "MIzoektermenDETAILS");
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0].title, "Details - Zoekterm details");
  // The details have one row per pair of term and line: a line with "a" in both texts gives one
  // row, a line with both "a" and "e" gives two.
  std::int64_t pairs = 0;
  for (const std::string term : {"a", "bank", "e", "zzzz-nergens"})
    for (const auto& l : lines_) pairs += contains(l.trdesc, term) || contains(l.desc, term);
  EXPECT_EQ(details[0].table->rowcount, pairs);
  EXPECT_EQ(details[0].table->colcount, 21);
}

// Opens the window three times: to run with a changed weight, to store with OK, and to see the
// stored choice come back.
TEST_F(FraudMenu, RiskWindowRunsTheClassificationAndStoresOnOk) {
  test::SettingsFixture settings;
  app::MenuServices services;
  QtMainMenuBar bar(services);
  QMainWindow w;
  bar.Install(w);
  // First opening: the layout values; change a weight and run.
  bool ran = false;
  std::string firstRecord;
  Run(bar, "MIRISKcalculation", [&](QWidget* modal) {
    // Other modal windows that appear during the run are left alone.
    auto* risk = dynamic_cast<analysis::ui::WindowRiskScore*>(modal);
    if (!risk) return;
    // The timer can call this handler again while the window is open; the flag is set before the
    // click, so the run starts once.
    if (!ran) {
      EXPECT_EQ(risk->windowTitle(), "Risicoclassificatie berekenen");
      EXPECT_TRUE(risk->RBeffdate->isChecked());
      EXPECT_EQ(risk->TFzscore3->text(), "3");
      EXPECT_EQ(risk->TFamnthigher->text(), "100000");
      EXPECT_FALSE(risk->CBforceerDB->isChecked());
      risk->TFround->setText("7");
      risk->CBforceerDB->setChecked(true);
      ran = true;
      risk->PBuitvoeren->click();
      // The run itself clears the box, so a forced rebuild holds for one run.
      EXPECT_FALSE(risk->CBforceerDB->isChecked());
      // After the run sSHARE holds the settings as a record of names and values between bars,
      // which is searched below for the changed weight.
      firstRecord = ADF::sSHARE.get();
      risk->close();
    }
  });
  ASSERT_TRUE(ran);
  EXPECT_NE(firstRecord.find("|fct_round|7|"), std::string::npos) << firstRecord;
  EXPECT_EQ(DF::sGetALGEMEEN("riskSetting"), "") << "running does not store";
  std::int64_t withAmount = 0;
  for (const auto& l : lines_) withAmount += l.amnt.has_value();
  {
    db::Connection c(dir_ / "data.sqlite");
    // Classification covers the lines that have an amount. The plain count alone would also pass
    // with rows that point to wrong lines; the join shows that they belong to existing lines with
    // an amount.
    EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM RisicoclassificatieTR"), withAmount);
    EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM RisicoclassificatieTR r JOIN Transactieregels t ON t.rowid = r.trRowID "
                         "WHERE t.amnt IS NOT NULL"),
              withAmount);
  }
  // OK stores the window's record and closes.
  Run(bar, "MIRISKcalculation", [&](QWidget* modal) {
    auto* risk = dynamic_cast<analysis::ui::WindowRiskScore*>(modal);
    if (!risk) return;
    EXPECT_EQ(risk->TFround->text(), "1") << "an unstored change is gone";
    // Differs from the preset RBeffdate, so that the stored record and the next opening can show
    // the change.
    risk->RBtrdt->setChecked(true);
    risk->PBok->click();
  });
  const std::string stored = DF::sGetALGEMEEN("riskSetting");
  EXPECT_NE(stored.find("|date|T|"), std::string::npos) << stored;
  // A new window must take its choice from the stored record: the transaction date, no longer the
  // preset.
  Run(bar, "MIRISKcalculation", [&](QWidget* modal) {
    auto* risk = dynamic_cast<analysis::ui::WindowRiskScore*>(modal);
    if (!risk) return;
    EXPECT_TRUE(risk->RBtrdt->isChecked());
    risk->close();
  });
}

}  // namespace
