/*
 * Drives the account picker through its real widgets, first alone and then from the menu items
 * that need an account. The fixture fills Grootboek; a zero-delay timer then acts on the picker
 * from inside the modal loop, because the showing call returns only once the dialog has closed.
 * The answer travels through the global ADF::sHuidig and the filter through ADF::sWHERE, so a test
 * must set or clear what it depends on. Deferred deletes are flushed after a showing, so that the
 * next one starts with a fresh picker. The last test covers the info window, which does not block.
 */
#include "app/ui/window_select_grootboek.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ui/info_window.h"
#include "app/ui/main_menu_bar.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"
#include "support/working_data_fixture.h"
#include "viewer/drill_test_support.h"
#include "viewer/ledger_chart.h"
#include "viewer/ui/drill_down_wiring.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using Rows = std::vector<std::vector<std::string>>;

class PickerWindow : public test::WorkingDataTest {
 protected:
  void SetUp() override {
    WorkingDataTest::SetUp();
    db::Connection c(file());
    // Account 1000 exists in two fiscal years and so gives two rows in the picker. The numbers are
    // text of different lengths, which the sorting test relies on.
    c.exec("INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) VALUES "
           "('200', 'Bank', 'B', 'A', '2023'), ('1000', 'Kas', 'B', 'A', '2023'), "
           "('8000', 'Omzet', 'P', 'A', '2023'), ('1000', 'Kas', 'B', 'A', '2024')");
  }
  // Handles events that are still queued, so that they do not run in the middle of the next test.
  void TearDown() override { QApplication::processEvents(); }
};

// Returns the visible cells as text. Hidden columns are skipped and a cell without an item counts
// as empty. The filter row comes along as row 0, so four accounts give five rows.
Rows ListRows(const QTableWidget& list) {
  Rows out;
  for (int r = 0; r < list.rowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < list.columnCount(); ++c)
      if (!list.isColumnHidden(c)) row.push_back(list.item(r, c) ? list.item(r, c)->text().toStdString() : std::string());
    out.push_back(row);
  }
  return out;
}

// Shows the picker modally and runs `act` on it once it is up.
void PickWith(const std::function<void(WindowSelectgrootboek&)>& act) {
  // Queued before ShowModal, so it fires when the modal loop starts turning. A call placed after
  // ShowModal would come too late, as the dialog would still be waiting for an answer.
  QTimer::singleShot(0, [act] {
    auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    auto* picker = dynamic_cast<WindowSelectgrootboek*>(w);
    // A failed ASSERT leaves this lambda only, not the test that called PickWith.
    ASSERT_NE(picker, nullptr);
    act(*picker);
  });
  WindowSelectgrootboek::ShowModal();
  QApplication::processEvents();
}

// The index counts the filter row: with the fixture's accounts 1 is 200, 2 is the first 1000 and 3
// is 8000.
void SelectRow(WindowSelectgrootboek& w, int row) { w.LBselectGrootboek->selectRow(row); }

TEST_F(PickerWindow, ListsTheAccountsUnderTheFilterRowThenFiltersAndSorts) {
  WindowSelectgrootboek* w = WindowSelectgrootboek::Instance();
  // Asking again while the picker exists gives the same object, not a second window.
  EXPECT_EQ(WindowSelectgrootboek::Instance(), w);
  EXPECT_EQ(w->windowTitle(), "Selecteer Grootboekrekening");
  EXPECT_EQ(w->size(), QSize(808, 574));
  EXPECT_EQ(w->PBok->text(), "OK");
  EXPECT_EQ(w->PBannuleren->text(), "Annuleren");
  auto& list = *w->LBselectGrootboek;
  EXPECT_EQ(list.horizontalHeaderItem(0)->text(), "Grbnr.");
  EXPECT_EQ(list.horizontalHeaderItem(1)->text(), "Grootboeknaam");
  EXPECT_EQ(list.horizontalHeaderItem(2)->text(), "Balans/Resultaat");
  // The accounts stand in the order they were inserted, which shows that no sorting applies until
  // a header is pressed.
  EXPECT_EQ(ListRows(list), (Rows{{"", "", ""},
                                  {"200", "Bank", "B"},
                                  {"1000", "Kas", "B"},
                                  {"8000", "Omzet", "P"},
                                  {"1000", "Kas", "B"}}));
  EXPECT_EQ(list.item(0, 1)->background().color(), QColor(204, 229, 255));
  EXPECT_TRUE(list.item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(list.item(1, 0)->flags() & Qt::ItemIsEditable);

  // Changing the cell's text is enough to refill the list. "KAS" finds "Kas" because LIKE in
  // SQLite ignores case for ASCII letters. The condition keeps a placeholder, so the typed text is
  // not part of the SQL.
  list.item(0, 1)->setText("KAS");
  EXPECT_EQ(ListRows(list), (Rows{{"", "KAS", ""}, {"1000", "Kas", "B"}, {"1000", "Kas", "B"}}));
  EXPECT_EQ(ADF::sWHERE, "WHERE accDesc LIKE ?");
  // Emptying the cell must drop the condition altogether. Five rows are the filter row and the
  // four accounts.
  list.item(0, 1)->setText("");
  EXPECT_EQ(ListRows(list).size(), 5u);
  EXPECT_EQ(ADF::sWHERE, "");

  // The type filter leaves the three balance accounts. Compared as text "200" is greater than
  // "1000", since '2' comes after '1', so descending order starts with 200 and ascending order
  // ends with it. The filter row takes no part and stays on top.
  list.item(0, 2)->setText("b");
  list.horizontalHeader()->sectionClicked(0);  // first press: descending, as text
  EXPECT_EQ(ListRows(list), (Rows{{"", "", "b"}, {"200", "Bank", "B"}, {"1000", "Kas", "B"}, {"1000", "Kas", "B"}}));
  list.horizontalHeader()->sectionClicked(0);
  EXPECT_EQ(ListRows(list), (Rows{{"", "", "b"}, {"1000", "Kas", "B"}, {"1000", "Kas", "B"}, {"200", "Bank", "B"}}));
  w->close();
  QApplication::processEvents();
  // Closing the picker only schedules its deletion, and a plain processEvents call does not carry
  // out deferred deletes. They are sent here by name, so that Current can be seen to become null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(WindowSelectgrootboek::Current(), nullptr);

  // A new showing starts with an empty filter and the whole list.
  PickWith([](WindowSelectgrootboek& p) {
    EXPECT_EQ(ListRows(*p.LBselectGrootboek).size(), 5u);
    EXPECT_EQ(ListRows(*p.LBselectGrootboek)[0], (std::vector<std::string>{"", "", ""}));
    p.PBannuleren->click();
  });
}

TEST_F(PickerWindow, AnswersOfOkAnnulerenAndTheCloseBox) {
  struct Case {
    std::string name;
    std::function<void(WindowSelectgrootboek&)> act;
    std::string answer;
  };
  const Case cases[] = {
      {"OK on an account", [](auto& p) { SelectRow(p, 2); p.PBok->click(); }, "1000"},
      {"OK on the last row", [](auto& p) { SelectRow(p, 3); p.PBok->click(); }, "8000"},
      {"OK without a row", [](auto& p) { p.PBok->click(); }, ""},
      {"OK on the filter row",
       [](auto& p) {
         // With the filter row selected, OK answers with the text typed in its number cell, here
         // "80", which is no listed account number.
         p.LBselectGrootboek->item(0, 0)->setText("80");
         SelectRow(p, 0);
         p.PBok->click();
       },
       "80"},
      {"Annuleren", [](auto& p) { SelectRow(p, 2); p.PBannuleren->click(); }, "**ANUL**"},
      {"close box", [](auto& p) { SelectRow(p, 2); p.close(); }, "vorige"},
  };
  for (const auto& c : cases) {
    // A known value beforehand separates two outcomes: OK without a row writes an empty answer,
    // while the close box writes nothing and leaves "vorige" in place.
    ADF::sHuidig = "vorige";
    PickWith(c.act);
    EXPECT_EQ(ADF::sHuidig, c.answer) << c.name;
    // Removes the closed picker, so that the next case does not meet its selection or filter text.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(PickerWindow, LedgerCardOnlyAfterARealChoice) {
  struct Case {
    std::string name;
    std::vector<std::function<void(WindowSelectgrootboek&)>> runs;
    // The number of result windows expected over all runs of the case together.
    std::size_t viewers;
  };
  // Row 2 is account 1000, which is why the titles checked below end in #1000.
  const auto ok = [](auto& p) { SelectRow(p, 2); p.PBok->click(); };
  const auto none = [](auto& p) { p.PBok->click(); };
  const auto cancel = [](auto& p) { SelectRow(p, 2); p.PBannuleren->click(); };
  const auto closeBox = [](auto& p) { SelectRow(p, 2); p.close(); };
  const Case cases[] = {
      {"OK", {ok}, 1},
      {"OK with no row", {none}, 0},
      {"Annuleren", {cancel}, 0},
      {"close box", {closeBox}, 0},
      {"twice, second cancelled", {ok, cancel}, 1},
      {"twice, second closed", {ok, closeBox}, 1},
  };
  for (const auto& c : cases) {
    // New recorders for each case, so that the counts start from zero.
    test::DrillRecorders rec;
    test::NotifierRecorder said;
    QtMainMenuBar bar;
    QMainWindow main;
    bar.Install(main);
    for (const auto& act : c.runs) {
      // Queued before the trigger, because the menu item blocks in the modal picker until this has
      // answered it.
      QTimer::singleShot(0, [act] {
        auto* picker = dynamic_cast<WindowSelectgrootboek*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        act(*picker);
      });
      bar.Item("MIgrbkaart")->trigger();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(rec.windows->shown.size(), c.viewers) << c.name;
    for (const auto& s : rec.windows->shown) EXPECT_EQ(s.title, "Grootboekkaart(en) #1000") << c.name;
    EXPECT_TRUE(said.messages().empty()) << c.name;
  }
  // The recorders leave the engine's plain windows behind.
  ui::InstallDrillDownWindows();
}

// Two administrations with an account 1300 each: the picker names the
// administration of each row, and the chart is of the row picked, in the
// main filter's administrations only.
TEST_F(PickerWindow, TheChartIsOfTheAccountPickedAmongAdministrations) {
  {
    // The inner scope closes this connection before the picker and the chart read the file.
    db::Connection c(file());
    c.exec("DELETE FROM Grootboek");
    c.exec("INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) VALUES "
           "('1300', 'Debiteuren binnenland', 'B', 'B', '2023'), ('1300', 'Transitoria actief', 'B', 'A', '2023'), "
           "('8000', 'Omzet', 'P', 'C', '2023')");
    // The amounts tell a correct chart from a mixed one. Account 1300 of A alone runs 40, then 40
    // - 15 = 25; with B's 100 added in it would run 100, 140, 125.
    c.exec("INSERT INTO Transactieregels (accID, amnt, amntTp, trDt, companyIdent, fiscalYear) VALUES "
           "('1300', 100, 'D', '2023-01-05', 'B', '2023'), ('1300', 40, 'D', '2023-02-01', 'A', '2023'), "
           "('1300', 15, 'C', '2023-03-01', 'A', '2023')");
  }
  ADF::sFILTERentity = std::string("companyIdent IN ('A' , 'B')");
  test::DrillRecorders rec;
  test::NotifierRecorder said;
  QtMainMenuBar bar;
  QMainWindow main;
  bar.Install(main);
  // Filled inside the modal loop and compared after the trigger has returned. Capturing by
  // reference works because the timer fires while this scope is still alive.
  Rows listed;
  QTimer::singleShot(0, [&] {
    auto* picker = dynamic_cast<WindowSelectgrootboek*>(QApplication::activeModalWidget());
    ASSERT_NE(picker, nullptr);
    auto& list = *picker->LBselectGrootboek;
    listed = ListRows(list);
    EXPECT_EQ(list.horizontalHeaderItem(3)->text(), "Administratie");
    // The row of administration A, chosen as a user would.
    const QRect cell = list.visualItemRect(list.item(2, 1));
    // visualItemRect gives coordinates within the viewport, so the click has to go to the viewport
    // and not to the table itself. Row 2 is Transitoria actief of administration A.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseClick(picker->PBok, Qt::LeftButton);
  });
  bar.Item("MIverloopGRBgrafisch")->trigger();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The filter is a global, so it is emptied before the checks. An ASSERT that ends the test early
  // then cannot leave it set.
  ADF::sFILTERentity = std::string();
  // Administration C is outside the main filter: not offered.
  EXPECT_EQ(listed, (Rows{{"", "", "", ""},
                          {"1300", "Debiteuren binnenland", "B", "B"},
                          {"1300", "Transitoria actief", "B", "A"}}));
  ASSERT_EQ(rec.windows->shown.size(), 1u);
  const auto& chart = rec.windows->shown[0];
  EXPECT_EQ(chart.window, "chart");
  EXPECT_EQ(ADF::sChartTitle.get(), "1300 Transitoria actief");
  ASSERT_TRUE(chart.result);
  std::vector<std::vector<std::string>> points;
  // Rows and columns of the result count from 1. Column 1 holds the date and column 2 the running
  // balance.
  for (std::int64_t r = 1; r <= chart.result->rowcount; ++r)
    points.push_back({chart.result->GetCell(r, 1), chart.result->GetCell(r, 2)});
  EXPECT_EQ(points, (std::vector<std::vector<std::string>>{{"2023-02-01", "40"}, {"2023-03-01", "25"}}));
  EXPECT_TRUE(said.messages().empty());
  ui::InstallDrillDownWindows();
}

TEST_F(PickerWindow, InfoShowsTheSameWindowWithoutWaiting) {
  DF::sProgvers = "2.14";
  QtMainMenuBar bar;
  QMainWindow main;
  bar.Install(main);
  bar.Item("InfoM")->trigger();  // returns at once: nothing here closes the window
  info* first = info::Current();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  // No modal widget is active although the window is visible, so the rest of the program stays
  // usable.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(first->windowTitle(), "Sorvex 2.14");
  EXPECT_EQ(first->Label1->text(), "Sorvex 2.14");
  EXPECT_EQ(first->size(), QSize(576, 350));
  // Without a close button in the title bar, the OK button is the way out that the test uses.
  EXPECT_FALSE(first->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(first->OKknop->text(), "OK");
  // Never "... kijk op ." when no site is set.
  const QString site = info::MakerSite();
  EXPECT_FALSE(site.isEmpty());
  EXPECT_EQ(first->Label2->text(),
            "Voor meer informatie over de maker en voor andere programma's kijk op " + site + ".");

  // A second choice of the menu item reuses the open window instead of stacking another one.
  bar.Item("InfoM")->trigger();
  EXPECT_EQ(info::Current(), first);
  EXPECT_TRUE(first->isVisible());

  first->OKknop->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(info::Current(), nullptr);
  // After the first window has really been deleted the item must make a new one and not touch the
  // old pointer.
  bar.Item("InfoM")->trigger();
  ASSERT_NE(info::Current(), nullptr);
  info::Current()->OKknop->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
