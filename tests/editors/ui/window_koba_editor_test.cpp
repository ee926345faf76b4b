/*
 * Tests the trial balance editor with its list of accounts, its mapping tree and its dialog for a
 * new row. The tests change the menus, expand tree rows or call the drag and drop methods
 * directly, then read the cells back and, for mappings, query the database too. A drag runs in two
 * steps that share mDragAccIDs: DragRows fills it, and DropOnRow stores the target's code for
 * those accounts and empties it. Tree levels exist only while their parent is expanded, so a row
 * has to be opened before its children can be looked up.
 */
#include "editors/ui/window_koba_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "editors/trial_balance_fixture.h"
#include "support/notifier_scope.h"

namespace {

using namespace sorvex;
using ui::WindowKOBAeditor;

std::vector<std::string> Column(const QTreeWidget* list, int col) {
  std::vector<std::string> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(list->topLevelItem(i)->text(col).toStdString());
  return out;
}

// Searches the whole tree but sees only rows that are loaded at that moment: "Auto" is found only
// after "Kosten" has been expanded. Gives null when nothing matches, and the first match when
// there are more.
QTreeWidgetItem* TreeRow(QTreeWidget* tree, const char* text) {
  const auto found = tree->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

TEST(WindowKobaEditor, OpensOnTheFirstCompanyYearAndGroup) {
  test::TrialBalanceFixture fx;
  WindowKOBAeditor w;
  EXPECT_EQ(w.windowTitle(), "Externe kolommenbalans editor");
  EXPECT_EQ(w.Company(), "A1");
  EXPECT_EQ(w.Year(), "2023");
  EXPECT_EQ(w.Group(), "Bravo");
  // The accounts are in text order, not by number, so "7" comes after "1234".
  EXPECT_EQ(Column(w.LBkoba, 0), (std::vector<std::string>{"12", "123", "1234", "7"}));
  EXPECT_EQ(Column(w.LBkoba, 3), (std::vector<std::string>{"-10,00", "0,00", "0,00", "10,00"}));
  // The current year adds up to -10 + 0 + 0 + 10 = 0, so its oval is green. The previous year is
  // 0.02 off, which is already enough for red.
  EXPECT_EQ(w.LBCY->text(), "Som huidig jaar: 0.00");
  EXPECT_EQ(w.LBPY->text(), "Som vorig jaar: 0.02");
  EXPECT_NE(w.OvalCY->styleSheet().indexOf("rgb(0,180,0)"), -1);
  EXPECT_NE(w.OvalPY->styleSheet().indexOf("rgb(255,0,0)"), -1);
  // The tree follows the group.
  EXPECT_EQ(w.LBmapgroup->topLevelItemCount(), 1);
  w.PMgroup->setCurrentIndex(1);
  EXPECT_EQ(w.LBmapgroup->topLevelItemCount(), 4);
  w.PMyear->setCurrentIndex(1);
  EXPECT_EQ(w.LBkoba->topLevelItemCount(), 0);
}

// The menus list the ledger's companies and years apart; the editor opens on
// the first administration that was loaded (its header read) and that the
// ledger holds, so "Importeer KOBA" hands over a company and year that go
// together. Without headers it opens on the first entries.
TEST(WindowKobaEditor, OpensOnALoadedCompanyAndYear) {
  // In the last case B'2 with 2024 is the first header, but the ledger lacks that pair, so the
  // editor moves on to A1 with 2024, where the account list is empty.
  const struct {
    const char* name;
    const char* headers;  // rows of Algemeen
    const char *company, *year;
    std::vector<std::string> accounts;
  } cases[] = {
      {"no headers", "", "A1", "2023", {"12", "123", "1234", "7"}},
      {"one loaded, not the first entries", "('B''2', '2023')", "B'2", "2023", {"7"}},
      {"a loaded pair the ledger lacks is passed over", "('B''2', '2024'), ('A1', '2024')", "A1", "2024", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TrialBalanceFixture fx;
    // The headers have to be stored before the window is built, because it makes its choice on
    // opening. An empty string is skipped, since VALUES without rows is not valid SQL.
    if (*c.headers) {
      db::Connection db(fx.data());
      db.exec(std::string("INSERT INTO Algemeen (companyIdent, fiscalYear) VALUES ") + c.headers);
    }
    WindowKOBAeditor w;
    EXPECT_EQ(w.Company(), c.company);
    EXPECT_EQ(w.Year(), c.year);
    EXPECT_EQ(Column(w.LBkoba, 0), c.accounts);
  }
}

TEST(WindowKobaEditor, TreeLoadsLevelsOnExpandAndDropsThemOnCollapse) {
  test::TrialBalanceFixture fx;
  WindowKOBAeditor w;
  w.PMgroup->setCurrentIndex(1);
  QTreeWidgetItem* costs = TreeRow(w.LBmapgroup, "Kosten");
  ASSERT_NE(costs, nullptr);
  costs->setExpanded(true);
  costs->setExpanded(true);  // once only
  // Expanding twice must still give 3 children and not 6.
  ASSERT_EQ(costs->childCount(), 3);
  QTreeWidgetItem* staff = costs->child(0);
  EXPECT_EQ(staff->text(0), "Personeel");
  staff->setExpanded(true);
  ASSERT_EQ(staff->childCount(), 1);
  staff->child(0)->setExpanded(true);
  ASSERT_EQ(staff->child(0)->childCount(), 1);
  EXPECT_EQ(staff->child(0)->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
  // Collapsing removes the children, so the staff pointer is not used from here on. Expanding
  // again has to load the same 3 rows anew.
  costs->setExpanded(false);
  EXPECT_EQ(costs->childCount(), 0);
  costs->setExpanded(true);
  EXPECT_EQ(costs->childCount(), 3);
}

TEST(WindowKobaEditor, DraggedAccountsTakeTheCodeTheyAreDroppedOn) {
  test::TrialBalanceFixture fx;
  test::NotifierRecorder said;
  WindowKOBAeditor w;
  w.PMgroup->setCurrentIndex(1);
  QTreeWidgetItem* costs = TreeRow(w.LBmapgroup, "Kosten");
  costs->setExpanded(true);
  // Two selected rows are dragged, not the row where the drag began.
  w.LBkoba->topLevelItem(0)->setSelected(true);
  w.LBkoba->topLevelItem(2)->setSelected(true);
  // Row 3 is account 7, which is not selected. The selection wins, so 12 and 1234 are dragged and
  // 7 keeps its code 4.1.
  ASSERT_TRUE(w.DragRows(3));
  EXPECT_EQ(w.mDragAccIDs, (std::vector<std::string>{"12", "1234"}));
  ASSERT_TRUE(w.DropOnRow(TreeRow(w.LBmapgroup, "Auto")));
  EXPECT_EQ(Column(w.LBkoba, 2), (std::vector<std::string>{"4.2", "", "4.2", "4.1"}));
  EXPECT_TRUE(w.mDragAccIDs.empty());
  db::Connection c(fx.data());
  EXPECT_EQ(c.queryText("SELECT CUSTOMmap1 FROM Kolommenbalans WHERE accID = '1234'"), "4.2");
  EXPECT_EQ(c.queryText("SELECT CUSTOMmap1 FROM Kolommenbalans WHERE accID = '7' AND companyIdent = 'B''2'"), "");
  EXPECT_FALSE(fx.CacheKept());
  // A drop without a drag of the list stores nothing.
  EXPECT_FALSE(w.DropOnRow(TreeRow(w.LBmapgroup, "Kosten")));
  EXPECT_EQ(c.queryText("SELECT CUSTOMmap1 FROM Kolommenbalans WHERE accID = '12'"), "4.2");
  // A refused store leaves the cell as it was and says why.
  c.exec("CREATE TRIGGER refuse BEFORE UPDATE ON Kolommenbalans BEGIN SELECT RAISE(ABORT, 'vergrendeld'); END");
  // With a selection left over, DragRows would take the selected rows. Without one it takes the
  // row it is given, here row 1 with account 123.
  w.LBkoba->clearSelection();
  ASSERT_TRUE(w.DragRows(1));
  EXPECT_EQ(w.mDragAccIDs, (std::vector<std::string>{"123"}));
  w.DropOnRow(TreeRow(w.LBmapgroup, "Kosten"));
  EXPECT_EQ(w.LBkoba->topLevelItem(1)->text(2), "");
  ASSERT_FALSE(said.messages().empty());
  // The text after the colon is the one raised by the trigger, so the database's own reason
  // reaches the user.
  EXPECT_EQ(said.messages().back(), "Fout bij opslaan mapping: vergrendeld");
}

TEST(WindowKobaEditor, NewRowDialogAddsOrSaysWhyNot) {
  test::TrialBalanceFixture fx;
  test::NotifierRecorder said;
  WindowKOBAeditor w;
  // Armed before AddRow, which blocks while the dialog is open. Account 7 already exists, so the
  // first click is refused and the same dialog goes on with 8000.
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<ui::WindowKOBAeditNWregel*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->TFaccID->setText("7");
    d->PBtoevoegen->click();  // refused: the dialog stays
    EXPECT_TRUE(d->isVisible());
    d->TFaccID->setText("8000");
    d->TFaccDESC->setText("Omzet");
    d->TFhuidig->setText("-1234,56");
    d->PBtoevoegen->click();
  });
  w.AddRow();
  EXPECT_EQ(said.messages(), std::vector<std::string>{"Nieuwe accID mag nog niet voorkomen!"});
  EXPECT_EQ(Column(w.LBkoba, 0), (std::vector<std::string>{"12", "123", "1234", "7", "8000"}));
  EXPECT_EQ(w.LBkoba->topLevelItem(4)->text(3), "-1234,56");
}

// Escape presses no button: the editor stays open on its choice.
TEST(WindowKobaEditor, EscapePressesNoButton) {
  test::TrialBalanceFixture fx;
  WindowKOBAeditor w;
  w.show();
  QApplication::processEvents();
  // A choice other than the first makes a reset by Escape visible in the index check below.
  w.PMgroup->setCurrentIndex(1);
  QTest::keyClick(w.LBkoba, Qt::Key_Escape);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.PMgroup->currentIndex(), 1);
  w.PBok->click();
  EXPECT_FALSE(w.isVisible());
}

}  // namespace
