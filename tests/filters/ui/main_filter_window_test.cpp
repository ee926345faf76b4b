/*
 * Drives the main filter window against a small fixture database and checks how ticks become query
 * conditions. The shared option lists hold the rows with a tick flag in front: a click changes the
 * flag at once, while the entity and year conditions are written when OK is accepted. The reports
 * then read those conditions. A reload must carry the filter over to a company's new code or clear
 * it. Lists, conditions and data folder are process-wide, so the fixture sets them before each
 * test and puts them back or empties them afterwards.
 */
#include "filters/ui/main_filter_window.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "app/current_file.h"
#include "app/main_window_actions.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/administration_identity.h"
#include "database/main_filter_selection.h"
#include "support/filter_fixture.h"
#include "support/notifier_scope.h"
#include "viewer/opener_pattern.h"

namespace {

using namespace sorvex;
using namespace sorvex::filters::ui;
namespace ADF = DeclaratiesADF;
namespace F = DECLenFUNCTIES;
using V = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

// Reads a list as the user sees it: column 0 holds only the box and becomes "x" or an empty
// string, the other columns give their text.
Rows Shown(const QTableWidget* t) {
  Rows out;
  for (int r = 0; r < t->rowCount(); ++r) {
    std::vector<std::string> row{t->item(r, 0)->checkState() == Qt::Checked ? "x" : ""};
    for (int c = 1; c < t->columnCount(); ++c) row.push_back(t->item(r, c)->text().toStdString());
    out.push_back(row);
  }
  return out;
}

class MainFilterWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept first, because the next line points the whole program at the fixture's folder and
    // TearDown has to put the old one back.
    saved_ = F::fappDATA;
    F::fappDATA = fx.folder();
    db::Connection c(fx.data());
    c.exec("INSERT INTO Algemeen (companyIdent, companyName, fiscalYear) VALUES "
           "('A', 'Alfa', '2024'), ('B', 'Beta', '2024'), ('C', 'O''Brien | Zn', '2025')");
    // An entry is flag, code and name with bars between them. The third name holds a bar itself,
    // so only the first two bars may separate: "1|C|O'Brien | Zn" must show as C and "O'Brien |
    // Zn". The codes match the header rows inserted above.
    F::sFILTERoptionsENTITY = {"1|A|Alfa", "1|B|Beta", "1|C|O'Brien | Zn"};
    F::sFILTERoptionsYEAR = {"1|2024", "1|2025"};
    ADF::sFILTERentity = std::string();
    ADF::sFILTERyear = std::string();
  }
  void TearDown() override {
    F::fappDATA = saved_;
    F::sFILTERoptionsENTITY.clear();
    F::sFILTERoptionsYEAR.clear();
    ADF::sFILTERentity = std::string();
    ADF::sFILTERyear = std::string();
  }
  // Takes the place of the input box: each call notes "prompt|start value" in asked and returns
  // answer as it is at that moment, so a test can change answer between two double clicks. The
  // function holds this, so a window using it must not outlive the test object.
  WindowMultipleFilter::TextAsker Asker() {
    return [this](const std::string& prompt, const std::string& start) {
      asked.push_back(prompt + "|" + start);
      return answer;
    };
  }
  // Flips the box through the item and not by a mouse event; the window hears of it as a change of
  // the item and updates the shared list.
  void Click(QTableWidget* list, int row) {
    QTableWidgetItem* box = list->item(row, 0);
    box->setCheckState(box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
  test::FilterFixture fx;
  std::filesystem::path saved_;
  V asked;
  std::string answer;
};

TEST_F(MainFilterWindowTest, TicksBecomeConditionsOnOk) {
  WindowMultipleFilter w(nullptr, Asker());
  EXPECT_EQ(w.windowTitle(), "Entiteit en jaarselectie");
  EXPECT_EQ(w.size(), QSize(694, 400));
  EXPECT_EQ(w.LBentity->horizontalHeaderItem(2)->text(), "Bedrijfsnaam");
  EXPECT_EQ(Shown(w.LBentity), (Rows{{"x", "A", "Alfa"}, {"x", "B", "Beta"}, {"x", "C", "O'Brien | Zn"}}));
  EXPECT_EQ(Shown(w.LByear), (Rows{{"x", "2024"}, {"x", "2025"}}));
  Click(w.LBentity, 1);
  Click(w.LByear, 1);
  // The tick is in the shared list before OK is pressed; the conditions are not written until the
  // click below.
  EXPECT_EQ(F::sFILTERoptionsENTITY[1], "0|B|Beta");
  QTest::mouseClick(w.PBok, Qt::LeftButton);
  EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('A' , 'C')");
  EXPECT_EQ(ADF::sFILTERyear.get(), "fiscalYear IN ('2024')");
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(MainFilterWindowTest, NothingTickedIsRefusedAndClosingKeepsTheTicks) {
  {
    WindowMultipleFilter w(nullptr, Asker());
    // All three boxes start ticked, so flipping each one leaves nothing chosen.
    for (int r = 0; r < 3; ++r) Click(w.LBentity, r);
    test::NotifierRecorder said;
    QTest::mouseClick(w.PBok, Qt::LeftButton);
    EXPECT_EQ(said.messages(), V{"Vink minstens één entiteit aan."});
    EXPECT_EQ(ADF::sFILTERentity.get(), "");
    EXPECT_NE(w.result(), QDialog::Accepted);
    // One tick makes the choice valid again, so it is closing instead of OK that keeps the
    // condition empty here.
    Click(w.LBentity, 2);
    w.close();  // the close box writes no condition
  }
  EXPECT_EQ(ADF::sFILTERentity.get(), "");
  WindowMultipleFilter w(nullptr, Asker());
  // The new window fills its boxes from the shared list, where the ticks of the closed one were
  // kept: only row 2 is on.
  EXPECT_EQ(Shown(w.LBentity)[2][0], "x");
  EXPECT_EQ(Shown(w.LBentity)[0][0], "");
  QTest::mouseClick(w.PBok, Qt::LeftButton);
  EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('C')");
}

TEST_F(MainFilterWindowTest, RenameThroughDoubleClick) {
  WindowMultipleFilter w(nullptr, Asker());
  Click(w.LBentity, 0);  // the tick stays through a rename
  answer = "X";
  // Column 1 is the code. The signal is sent by hand, and the start value offered must be the
  // present code, A.
  emit w.LBentity->cellDoubleClicked(0, 1);
  EXPECT_EQ(asked, V{"Geef waarde voor companyIdent veld :|A"});
  EXPECT_EQ(F::sFILTERoptionsENTITY[0], "0|X|Alfa");
  EXPECT_EQ(Shown(w.LBentity)[0], (std::vector<std::string>{"", "X", "Alfa"}));
  db::Connection c(fx.data(), db::OpenMode::ReadOnly);
  // The rename reaches the data too: the five lines that stood under A now stand under X.
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM Transactieregels WHERE companyIdent = 'X'"), 5);

  answer = "B";  // exists already
  test::NotifierRecorder said;
  emit w.LBentity->cellDoubleClicked(0, 1);
  EXPECT_EQ(said.messages(), V{"CompanyId \"B\" bestaat al; er is niets gewijzigd."});
  EXPECT_EQ(F::sFILTERoptionsENTITY[0], "0|X|Alfa");

  answer = "Alfa Nieuw";
  emit w.LBentity->cellDoubleClicked(0, 2);
  EXPECT_EQ(F::sFILTERoptionsENTITY[0], "0|X|Alfa Nieuw");
  EXPECT_EQ(c.queryText("SELECT companyName FROM Algemeen WHERE companyIdent = 'X'"), "Alfa Nieuw");

  // The box column, a year and an empty name ask nothing.
  asked.clear();
  emit w.LBentity->cellDoubleClicked(1, 0);
  // Only the shared list is changed here, so Filtervullen has to redraw the table before row 1 has
  // an empty name to double-click.
  F::sFILTERoptionsENTITY[1] = "1|B|";
  w.Filtervullen();
  emit w.LBentity->cellDoubleClicked(1, 2);
  EXPECT_TRUE(asked.empty());
}

TEST_F(MainFilterWindowTest, TheConditionsLimitTheLedgerReports) {
  // Runs the journal report and keeps the journal code (column 1) and its number of lines (column
  // 4). Dataset rows and columns count from 1.
  auto journals = [] {
    auto a = viewer::NewAnalyse();
    const Dataset t = a->DSanalyse(2);
    Rows rows;
    for (std::int64_t r = 1; r <= t.rowcount; ++r) rows.push_back({t.GetCell(r, 1), t.GetCell(r, 4)});
    return rows;
  };
  EXPECT_EQ(journals(), (Rows{{"70", "3"}, {"80", "3"}}));
  WindowMultipleFilter w(nullptr, Asker());
  Click(w.LBentity, 0);
  Click(w.LBentity, 2);
  QTest::mouseClick(w.PBok, Qt::LeftButton);
  // With A and C off, only B's single line in journal 70 is left; journal 80 has no line of B and
  // drops out altogether.
  EXPECT_EQ(journals(), (Rows{{"70", "1"}}));
}

// The filter names administrations, not codes: after a load that gives the
// same companies other codes (files read in another order), a new window
// shows the filtered company ticked and only it, and the condition names its
// new code. A load without it clears the filter and the boxes.
TEST_F(MainFilterWindowTest, ANewLoadKeepsTheFilteredCompanyWhateverItsCode) {
  // Replaces the loaded companies as a new read would. Administraties is dropped before
  // RecordIdentities runs, so no identity of the load before can stay behind. K9, used further
  // down, is not among the made-up codes passed here.
  const auto load = [&](const std::vector<std::pair<std::string, std::string>>& codeAndName) {
    db::Connection c(fx.data());
    c.exec("DELETE FROM Algemeen");
    c.exec("DELETE FROM Generiek");
    c.exec("INSERT INTO Generiek (veld, info) VALUES ('Type', 'A')");
    for (const auto& [code, name] : codeAndName)
      c.execute("INSERT INTO Algemeen (companyIdent, companyName, fiscalYear) VALUES (?, ?, '2018')", code, name);
    // As a read of files without an identifier records them: the SVX codes
    // made up by their place in the read.
    c.exec("DROP TABLE IF EXISTS Administraties");
    const database::HeaderCompany read{"", "", {"SVX001", "SVX002"}};
    database::RecordIdentities(c, "FIN", &read);
  };
  load({{"SVX001", "Appel BV"}, {"SVX002", "Banana BV"}});
  app::ReadCurrentFile(fx.data());
  {
    WindowMultipleFilter w(nullptr, Asker());
    EXPECT_EQ(Shown(w.LBentity), (Rows{{"x", "SVX001", "Appel BV"}, {"x", "SVX002", "Banana BV"}}));
    Click(w.LBentity, 0);
    QTest::mouseClick(w.PBok, Qt::LeftButton);
  }
  EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('SVX002')");
  // Round 0 swaps the codes, so Banana BV moves from SVX002 to SVX001; round 1 swaps them back. No
  // OK is pressed in between: ReadCurrentFile itself rewrites the condition, and the second time
  // it starts from a filter that was already carried over.
  for (int round = 0; round < 2; ++round) {
    load(round == 0 ? std::vector<std::pair<std::string, std::string>>{{"SVX001", "Banana BV"}, {"SVX002", "Appel BV"}}
                    : std::vector<std::pair<std::string, std::string>>{{"SVX001", "Appel BV"}, {"SVX002", "Banana BV"}});
    app::ReadCurrentFile(fx.data());
    const std::string banana = round == 0 ? "SVX001" : "SVX002";
    EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('" + banana + "')");
    WindowMultipleFilter w(nullptr, Asker());
    EXPECT_EQ(Shown(w.LBentity), round == 0 ? (Rows{{"x", "SVX001", "Banana BV"}, {"", "SVX002", "Appel BV"}})
                                            : (Rows{{"", "SVX001", "Appel BV"}, {"x", "SVX002", "Banana BV"}}));
  }
  load({{"K9", "Citroen BV"}});
  app::ReadCurrentFile(fx.data());
  EXPECT_EQ(ADF::sFILTERentity.get(), "");
  EXPECT_EQ(app::FilterPanelText(), "Het filter is gewist: de gefilterde administratie is niet meer geladen.");
  WindowMultipleFilter w(nullptr, Asker());
  // With the filter cleared, the one new company starts ticked.
  EXPECT_EQ(Shown(w.LBentity), (Rows{{"x", "K9", "Citroen BV"}}));
  // TearDown empties the conditions but not the notice, so this test clears it for those that
  // follow.
  database::ClearMainFilter();
  ADF::sFILTERnotice = std::string();
}

}  // namespace
