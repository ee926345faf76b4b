/*
 * Drives the journal editor window on a fixture database and compares the fields the window keeps,
 * the rows it shows and what the database holds afterwards. The data folder is in place before a
 * window is built, since its selection and rows are checked straight after construction. Dialogs
 * and the context menu block their caller, so a test first arms a timer that will give the answer
 * and then makes the call that opens the dialog. ListRows and JournalRow read the list back for
 * the checks.
 */
#include "editors/ui/window_journal.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/ui/text_input_window.h"
#include "editors/journal_editor.h"
#include "editors/journal_fixture.h"
#include "support/notifier_scope.h"

namespace {

using namespace sorvex;
using ui::WindowJOURNAL;

// Gives the rows from top to bottom, so comparing the result also checks their order. Tooltips are
// not included and are checked apart.
std::vector<std::vector<std::string>> ListRows(const WindowJOURNAL& w) {
  std::vector<std::vector<std::string>> out;
  for (int i = 0; i < w.LBjournaalBAL->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = w.LBjournaalBAL->topLevelItem(i);
    out.push_back({row->text(0).toStdString(), row->text(1).toStdString(), row->text(2).toStdString()});
  }
  return out;
}

// Compares the first column exactly and gives null when the journal is not listed. The tests look
// a row up again after each change instead of keeping the pointer, so they don't depend on items
// surviving a refill of the list.
QTreeWidgetItem* JournalRow(WindowJOURNAL& w, const char* jrn) {
  for (int i = 0; i < w.LBjournaalBAL->topLevelItemCount(); ++i)
    if (w.LBjournaalBAL->topLevelItem(i)->text(0) == jrn) return w.LBjournaalBAL->topLevelItem(i);
  return nullptr;
}

// Acts on the next modal dialog of the given kind once it is shown.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> act) {
  // A zero timer fires only once an event loop runs, which here is the dialog's own, so WhenShown
  // has to come before the blocking call. The assertion leaves the lambda before a null pointer is
  // used, also when a dialog of another kind is up.
  QTimer::singleShot(0, [act] {
    auto* d = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    act(*d);
  });
}

// The question for KAS and BNK of company A1, 2023 in the fixture.
std::string DeleteJournalsExplanationFor(const std::vector<std::string>& ids) {
  return editors::DeleteJournalsExplanation(ids, "2023", "A1", {2, 3, 6});
}

// The text has to match exactly. FAIL() returns from the function without a value, so this must
// stay a void function; a missing button is reported by its label.
void AnswerBox(QMessageBox& box, const char* button) {
  for (QAbstractButton* b : box.buttons())
    if (b->text() == button) return b->click();
  FAIL() << button;
}

TEST(WindowJournal, OpensOnTheFirstCompanyAndYearAndFollowsTheMenus) {
  test::JournalFixture fx;
  WindowJOURNAL w;
  EXPECT_EQ(w.windowTitle(), "Journaalboeken bewerken");
  EXPECT_EQ(w.size(), QSize(646, 616));
  EXPECT_EQ(w.PMcompanyID->count(), 2);
  EXPECT_EQ(w.PMyear->count(), 2);
  EXPECT_EQ(w.sSELcompanyID, "A1");
  EXPECT_EQ(w.sSELyear, "2023");
  EXPECT_EQ(w.LBjournaalBAL->headerItem()->text(0), "Dagboeknr.");
  EXPECT_EQ(w.LBjournaalBAL->headerItem()->text(1), "Dagboeknaam");
  EXPECT_EQ(w.LBjournaalBAL->headerItem()->text(2), "Dagboektype");
  EXPECT_EQ(ListRows(w), (std::vector<std::vector<std::string>>{
                             {"KAS", "Kas 'oud'", "C"}, {"BNK", "Bank", "B"}, {"MEM", "", ""}}));
  EXPECT_EQ(JournalRow(w, "BNK")->toolTip(2), "Bankboek");
  EXPECT_EQ(JournalRow(w, "KAS")->toolTip(2), "Kasboek");
  EXPECT_EQ(JournalRow(w, "MEM")->toolTip(2), "");
  EXPECT_EQ(JournalRow(w, "KAS")->toolTip(1), "");

  // Changing the index runs the window's handler at once, so no event processing is needed before
  // the checks. The quote in B'2 would end an SQL literal early if the id were pasted into a query
  // unescaped.
  w.PMcompanyID->setCurrentIndex(1);
  EXPECT_EQ(w.sSELcompanyID, "B'2");
  EXPECT_EQ(ListRows(w), (std::vector<std::vector<std::string>>{{"KAS", "Kas B", "C"}}));
  w.PMyear->setCurrentIndex(1);  // a pair without journals: header only
  EXPECT_EQ(w.LBjournaalBAL->topLevelItemCount(), 0);
  EXPECT_EQ(w.LBjournaalBAL->headerItem()->text(0), "Dagboeknr.");
}

TEST(WindowJournal, WithoutDatabaseTheMenusKeepTheirLayoutEntries) {
  test::TempDir dir;
  const auto old = DECLenFUNCTIES::fappDATA;
  // The folder is a global that the window reads, so it is put back only after the inner block has
  // destroyed the window.
  DECLenFUNCTIES::fappDATA = dir.path();
  {
    WindowJOURNAL w;
    EXPECT_EQ(w.PMcompanyID->count(), 2);
    EXPECT_EQ(w.PMcompanyID->itemText(0), "Alles");
    EXPECT_EQ(w.sSELcompanyID, "Alles");
    EXPECT_EQ(w.LBjournaalBAL->topLevelItemCount(), 0);
  }
  DECLenFUNCTIES::fappDATA = old;
}

TEST(WindowJournal, RenameStoresTheAnswerAndCancelChangesNothing) {
  test::JournalFixture fx;
  WindowJOURNAL w;
  // Cancelled: nothing stored.
  WhenShown<ui::ADFtextInputWindow>([](auto& d) {
    EXPECT_EQ(d.LBdialoog->text(), "Pas omschrijving aan:");
    EXPECT_EQ(d.TFinput->text(), "Kas 'oud'");
    d.PBannuleren->click();
  });
  const auto before = fx.Table("Dagboek");
  w.RenameRow(JournalRow(w, "KAS"));
  EXPECT_EQ(fx.Table("Dagboek"), before);
  EXPECT_EQ(JournalRow(w, "KAS")->text(1), "Kas 'oud'");

  WhenShown<ui::ADFtextInputWindow>([](auto& d) {
    // The spaces around the answer must be gone afterwards, while the quotes inside it must reach
    // the database unchanged.
    d.TFinput->setText("  Kas 'nieuw'  ");
    d.PBok->click();
  });
  w.RenameRow(JournalRow(w, "KAS"));
  EXPECT_EQ(JournalRow(w, "KAS")->text(1), "Kas 'nieuw'");
  // KAS exists in both years of A1. Only the 2023 record may change; the one of 2024 keeps "Kas".
  EXPECT_EQ(editors::LoadJournals(fx.data(), "A1", "2023")[0].desc, "Kas 'nieuw'");
  EXPECT_EQ(editors::LoadJournals(fx.data(), "A1", "2024")[0].desc, "Kas");
  w.RenameRow(nullptr);  // beside the rows: nothing
}

// Picks the entry of the list's context menu with the keyboard once the
// menu is up.
void PickFromPopup(const char* entry) {
  // The function holds a shared pointer to itself, so it can schedule itself again after
  // PickFromPopup has returned. It retries every 5 ms until a visible menu is the active popup.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [poll, entry] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible()) return QTimer::singleShot(5, *poll);
    for (QAction* a : menu->actions())
      if (a->text() == entry) menu->setActiveAction(a);
    QTest::keyClick(menu, Qt::Key_Return);
  };
  QTimer::singleShot(0, *poll);
}

// The point is in viewport coordinates, which is why the mouse events go to the viewport and not
// to the list itself. The row needs a laid-out position, hence the wait for the shown window in
// the test.
QPoint RowPoint(WindowJOURNAL& w, const char* jrn) {
  return w.LBjournaalBAL->visualItemRect(JournalRow(w, jrn)).center();
}

// Several journals selected with Ctrl-clicks, deleted from the right-click
// menu: one question naming all of them, then all or none are gone.
TEST(WindowJournal, ContextMenuDeletesEverySelectedJournalAfterOneQuestion) {
  test::JournalFixture fx;
  test::NotifierRecorder said;
  WindowJOURNAL w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // No selection: nothing happens.
  w.DeleteSelectedJournals();
  EXPECT_TRUE(said.messages().empty());

  QWidget* list = w.LBjournaalBAL->viewport();
  const auto select = [&] {
    // The plain click first reduces any earlier selection to KAS. Without it, a Ctrl-click on a
    // BNK row that is still selected would take it out instead of adding it.
    QTest::mouseClick(list, Qt::LeftButton, {}, RowPoint(w, "KAS"));
    QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier, RowPoint(w, "BNK"));
    ASSERT_EQ(w.LBjournaalBAL->selectedItems().size(), 2);
  };
  const auto rightClick = [&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, RowPoint(w, "BNK"), list->mapToGlobal(RowPoint(w, "BNK")));
    QApplication::sendEvent(list, &event);
  };
  const auto before = fx.Table("Transactieregels");
  std::vector<std::string> offered;
  const auto answerWith = [&](const char* button) {
    WhenShown<QMessageBox>([&offered, button](QMessageBox& box) {
      EXPECT_EQ(box.text(), "Bevestiging verwijderen");
      EXPECT_EQ(box.defaultButton()->text(), "Annuleren");  // Enter never deletes
      offered.push_back(box.informativeText().toStdString());
      AnswerBox(box, button);
    });
  };

  // Cancelled: one question, nothing deleted.
  select();
  PickFromPopup(WindowJOURNAL::kDeleteEntry);
  // The menu's pick is armed first. The answer is armed from inside another zero timer, so its
  // lookup of the modal dialog comes a pass later, when the menu has made way for the question
  // box.
  QTimer::singleShot(0, [&] { answerWith("Annuleren"); });
  rightClick();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], DeleteJournalsExplanationFor({"KAS", "BNK"}));
  EXPECT_EQ(fx.Table("Transactieregels"), before);
  EXPECT_TRUE(said.messages().empty());

  // Confirmed: both go in one step.
  offered.clear();
  select();
  PickFromPopup(WindowJOURNAL::kDeleteEntry);
  QTimer::singleShot(0, [&] { answerWith("Verwijderen"); });
  rightClick();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(said.messages(), std::vector<std::string>{"De dagboeken en de gerelateerde transacties zijn verwijderd."});
  EXPECT_EQ(ListRows(w), (std::vector<std::vector<std::string>>{{"MEM", "", ""}}));
  db::Connection c(fx.data());
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM Transactieregels WHERE companyIdent = 'A1' AND fiscalYear = '2023' AND "
                       "jrnID IN ('KAS', 'BNK')"),
            0);
  // The one journal left is MEM, which was not selected.
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM Dagboek WHERE companyIdent = 'A1' AND fiscalYear = '2023'"), 1);
  // Other years and companies keep their journal of the same name.
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM Transactieregels WHERE jrnID = 'KAS'"), 3);
}

}  // namespace
