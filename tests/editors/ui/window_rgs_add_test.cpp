/*
 * Tests the window that gives ledger accounts an RGS code by dragging them onto a tree of codes.
 * The path under test runs from the account list's drag data, through a drop on the tree, to the
 * editor's dataset with its bChanged flag, then on saving to the database and from there to the
 * financial statement. The tests get the window through Instance and replace its askSave and
 * closeGuard callbacks, so that questions about unsaved work are answered without a dialog.
 * Because the window and the data folder are shared state, the fixture closes the window before it
 * restores the folder.
 */
#include "editors/ui/window_rgs_add.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using sorvex::editors::ui::WindowRGSadd;

// Gives each test its own database in a temporary folder. Company A has two accounts for 2024, of
// which 1000 has no code yet and 8000 has WOmzNop; company B also has an account 1000, so queries
// on it need the company too.
class RgsEditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = DF::fappDATA;
    DF::fappDATA = dir_.path();
    ADF::sRGSversie = "37";
    // A fatal failure here keeps the test body from running, but TearDown still runs and puts the
    // globals back.
    ASSERT_EQ(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial),
              database::CreateOutcome::Complete);
    db::Connection c(dir_ / "data.sqlite");
    c.exec("INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) VALUES "
           "('1000', 'Kas', 'B', NULL, 'A', '2024'), ('8000', 'Omzet', 'P', 'WOmzNop', 'A', '2024'), "
           "('1000', 'Kas B', 'B', NULL, 'B', '2024')");
    c.exec("INSERT INTO Algemeen (companyIdent, fiscalYear) VALUES ('A', '2024')");
    // The two lines balance: 250 debit on account 1000 against 250 credit on 8000. The statement
    // test later expects the first as "250.00".
    c.exec("INSERT INTO Transactieregels (accID, amnt, amntTp, periodNumber, companyIdent, fiscalYear) VALUES "
           "('1000', 250, 'D', '1', 'A', '2024'), ('8000', 250, 'C', '1', 'A', '2024')");
  }
  void TearDown() override {
    if (WindowRGSadd* w = WindowRGSadd::Current()) {
      // Work a test leaves unsaved is let go without a question.
      w->closeGuard->ask = [] { return ui::UnsavedChangesGuard::Answer::DontSave; };
      w->close();
    }
    // Processing events does not carry out deferred deletions at this level, which is why they are
    // sent separately next. The folder is restored only after that.
    QApplication::processEvents();
    // The closed editor goes, so the next test opens one on its own data.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DF::fappDATA = old_;
    ADF::sRGSversie = std::string();
  }

  // The tree item of a code, opening the rows on the way.
  static QTreeWidgetItem* Find(WindowRGSadd& w, QTreeWidgetItem* under, const std::string& code) {
    // Goes down only into rows whose tooltip is a prefix of the code. On the way to BLimKas a row
    // tagged BLim would be opened and one tagged W skipped. Each row is expanded before the search
    // goes into it, so that its children can be loaded.
    const int count = under ? under->childCount() : w.LBrgs->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
      QTreeWidgetItem* item = under ? under->child(i) : w.LBrgs->topLevelItem(i);
      const std::string tag = item->toolTip(0).toStdString();
      if (tag == code) return item;
      if (code.starts_with(tag)) {
        item->setExpanded(true);
        if (QTreeWidgetItem* found = Find(w, item, code)) return found;
      }
    }
    return nullptr;
  }

  // A drag as the window system delivers it: it enters, then drops.
  static void Drop(WindowRGSadd& w, QMimeData* data, QTreeWidgetItem* target) {
    // The target has to be scrolled into view first, because a row outside the view has no usable
    // rectangle. The events don't take over the data, so the caller keeps ownership and can drop
    // the same data again.
    const QPoint at = w.LBrgs->visualItemRect(target).center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.LBrgs->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.LBrgs->viewport(), &drop);
  }

  test::TempDir dir_;
  std::filesystem::path old_;
};

TEST_F(RgsEditorWindow, DragAnAccountOntoACodeStoreAndTheStatementUsesIt) {
  test::NotifierRecorder said;
  WindowRGSadd* w = WindowRGSadd::Instance();
  w->show();
  QApplication::processEvents();
  ASSERT_EQ(w->windowTitle().toStdString(), "RGScodes bewerken");
  ASSERT_EQ(w->LBgrootboek->topLevelItemCount(), 2);
  EXPECT_EQ(w->LBgrootboek->topLevelItem(1)->text(4).toStdString(),
            "Netto-omzet uit leveringen geproduceerde goederen opbrengsten uit de verkoop van goederen");

  QTreeWidgetItem* kas = Find(*w, nullptr, "BLimKas");
  ASSERT_NE(kas, nullptr);
  w->LBrgs->scrollToItem(kas);
  QApplication::processEvents();

  // Something else than the editor's own accounts is refused.
  auto* foreign = new QMimeData;
  // This carries plain text only and lacks the kAccountRowsMime format, so the drop must leave
  // bChanged false.
  foreign->setText("1000|0|");
  Drop(*w, foreign, kas);
  EXPECT_FALSE(w->editor().bChanged);
  delete foreign;

  // Row 0 is account 1000. The caller owns what mimeData returns, hence the unique_ptr.
  const QModelIndex first = w->LBgrootboek->model()->index(0, 0);
  std::unique_ptr<QMimeData> data(w->LBgrootboek->model()->mimeData({first}));
  ASSERT_TRUE(data->hasFormat(editors::ui::kAccountRowsMime));
  Drop(*w, data.get(), kas);
  EXPECT_TRUE(w->editor().bChanged);
  EXPECT_EQ(w->LBgrootboek->topLevelItem(0)->text(3).toStdString(), "BLimKas");

  // Unsaved work: a company switch asks; cancelling keeps the company.
  int asked = 0;
  w->askSave = [&] {
    ++asked;
    return WindowRGSadd::SaveAnswer::Cancel;
  };
  // The handler asks and, on Cancel, sets the menu back to index 0. That step back must not ask
  // again, so the count stays at 1.
  w->PMcompanyID->setCurrentIndex(1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(w->PMcompanyID->currentIndex(), 0);
  EXPECT_EQ(w->editor().sSELcompanyID, "A");
  EXPECT_TRUE(w->editor().bChanged);

  w->PBopslaan->click();
  EXPECT_FALSE(w->editor().bChanged);
  EXPECT_TRUE(said.messages().empty());

  // Only 3.7 ships: the other versions are disabled, the keyboard passes
  // them by, and a version chosen anyway is refused with a message.
  auto* versions = qobject_cast<QStandardItemModel*>(w->PMrgsSoort->model());
  ASSERT_TRUE(versions);
  for (int i = 0; i < versions->rowCount(); ++i)
    EXPECT_EQ(versions->item(i)->isEnabled(), i == 10) << versions->item(i)->text().toStdString();
  w->PMrgsSoort->setFocus();
  QTest::keyClick(w->PMrgsSoort, Qt::Key_Up);
  QTest::keyClick(w->PMrgsSoort, Qt::Key_Home);
  EXPECT_EQ(w->PMrgsSoort->currentIndex(), 10);
  // Makes unsaved work again after the save above, so that the version switch has something it
  // could wrongly store.
  Drop(*w, data.get(), kas);
  w->askSave = [] { return WindowRGSadd::SaveAnswer::Save; };
  // Setting the index from code gets past the disabled entry. The callback would answer Save, so
  // bChanged still being true shows that the refusal comes before any storing.
  w->PMrgsSoort->setCurrentIndex(8);
  EXPECT_EQ(w->PMrgsSoort->currentIndex(), 10);
  EXPECT_EQ(w->editor().sRGSversionSelected, "37");
  EXPECT_TRUE(w->editor().bChanged) << "nothing stored under 3.5";
  ASSERT_EQ(said.messages().size(), 1u);
  EXPECT_EQ(said.messages().back(),
            "RGS 3.5 is niet beschikbaar: de referentietabel van deze versie wordt niet meegeleverd. "
            "Beschikbaar: RGS 3.7.");
  w->PBopslaan->click();
  {
    db::Connection c(dir_ / "data.sqlite", db::OpenMode::ReadOnly);
    EXPECT_EQ(c.queryText("SELECT RGSVersion FROM Algemeen").value_or(""), "RGS 3.7");
  }
  w->PBannuleren->click();
  QApplication::processEvents();

  WindowRGSadd* again = WindowRGSadd::Instance();
  // GetCell counts from 1, so column 4 here is the code that the list shows as text(3).
  EXPECT_EQ(again->editor().grbDataset.GetCell(1, 4), "BLimKas");
  again->close();

  ADFanalyse a;
  a.fDatabase = dir_ / "data.sqlite";
  const Dataset fs = a.DSrgsFS();
  ASSERT_GE(fs.rowcount, 1);
  // Without this flag the test would pass when no row for BLimKas exists at all.
  bool found = false;
  for (std::int64_t r = 1; r <= fs.rowcount; ++r)
    if (fs.GetCell(r, 1) == "BLimKas") {
      found = true;
      EXPECT_EQ(fs.GetCell(r, 11), "250.00");
      EXPECT_EQ(fs.GetCell(r, 4), "B");
    }
  EXPECT_TRUE(found);
}

TEST_F(RgsEditorWindow, ControlsKeepTheirEdgesWhenTheWindowGrows) {
  WindowRGSadd* w = WindowRGSadd::Instance();
  w->show();
  w->resize(1288, 716);
  QApplication::processEvents();
  // The expected values keep the margins of a 1288 by 716 window: the code tree ends at 730 + 538
  // = 1268, as does the cancel button at 1136 + 132, both 20 from the right. The bottom buttons
  // end at 669 + 20 = 689, 27 above the lower edge.
  EXPECT_EQ(w->LBgrootboek->geometry(), QRect(20, 79, 659, 563));
  EXPECT_EQ(w->LBrgs->geometry(), QRect(730, 79, 538, 563));
  EXPECT_EQ(w->PBopslaan->geometry(), QRect(930, 669, 132, 20));
  EXPECT_EQ(w->PBannuleren->geometry(), QRect(1136, 669, 132, 20));
  EXPECT_EQ(w->PMrgsSoort->geometry(), QRect(930, 38, 240, 20));
  EXPECT_EQ(w->PBopenMask->geometry(), QRect(34, 669, 143, 20));
  EXPECT_EQ(w->PMyear->geometry(), QRect(434, 38, 173, 20));
  w->close();
}

// After a drag the codes are unsaved: Escape keeps the window, the close
// box asks, and "Opslaan" stores them before the window goes.
TEST_F(RgsEditorWindow, EscapeKeepsADragAndTheCloseBoxAsksToStoreIt) {
  test::NotifierRecorder said;
  WindowRGSadd* w = WindowRGSadd::Instance();
  w->show();
  QApplication::processEvents();
  QTreeWidgetItem* kas = Find(*w, nullptr, "BLimKas");
  ASSERT_NE(kas, nullptr);
  w->LBrgs->scrollToItem(kas);
  QApplication::processEvents();
  std::unique_ptr<QMimeData> data(w->LBgrootboek->model()->mimeData({w->LBgrootboek->model()->index(0, 0)}));
  Drop(*w, data.get(), kas);
  ASSERT_TRUE(w->editor().bChanged);

  // Escape is sent to the list as well as to the window, since either could handle the key.
  QTest::keyClick(w->LBgrootboek, Qt::Key_Escape);
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->editor().bChanged);

  int asked = 0;
  // The first close is cancelled and the second one saves, so one callback covers both answers and
  // counts the questions.
  w->closeGuard->ask = [&] { return ++asked == 1 ? ui::UnsavedChangesGuard::Answer::Cancel : ui::UnsavedChangesGuard::Answer::Save; };
  w->close();
  EXPECT_TRUE(w->isVisible());
  w->close();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(w->isVisible());
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(said.messages().empty()) << said.messages().front();
  db::Connection c(dir_ / "data.sqlite", db::OpenMode::ReadOnly);
  EXPECT_EQ(c.queryText("SELECT leadReference FROM Grootboek WHERE accID = '1000' AND companyIdent = 'A'").value_or(""),
            "BLimKas");
}

}  // namespace
