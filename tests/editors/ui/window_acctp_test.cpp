/*
 * Tests the window that moves ledger accounts between the balance list and the result list. Moves
 * first live in the lists and in bChanged, and reach the Grootboek table only through an update or
 * a "save" answer. The tests therefore look at three things side by side: the lists, the mark and
 * the stored account type. Prompts are answered by a timer set beforehand, by a recording notifier
 * or by the guard's ask callback, depending on which way out is tested.
 */
#include "editors/ui/window_acctp.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "editors/journal_fixture.h"
#include "support/notifier_scope.h"

namespace {

using namespace sorvex;
using ui::WindowACCTP;

std::vector<std::string> Ids(const QTreeWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(list->topLevelItem(i)->text(0).toStdString());
  return out;
}

// Adds to the selection instead of replacing it, so several calls in a row select several
// accounts.
void Select(QTreeWidget* list, const char* id) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(0) == id) list->topLevelItem(i)->setSelected(true);
}

// Has to be called before the action that opens the box. That action blocks in the box's own event
// loop, and the timer fires there to press the button.
void AnswerNext(const char* button) {
  QTimer::singleShot(0, [button] {
    auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "U heeft wijzigingen gemaakt. Wilt u eerst de Auditfile updaten?");
    // Cancel is recognised by its role and not by its label; the other buttons are matched by
    // their text.
    for (QAbstractButton* b : box->buttons())
      if (b->text() == button || (std::string(button) == "Cancel" && box->buttonRole(b) == QMessageBox::RejectRole))
        return b->click();
    FAIL() << button;
  });
}

// Gives "<null>" both for a missing row and for a NULL type.
std::string TypeOf(const test::JournalFixture& fx, const char* acc, const char* company, const char* year) {
  db::Connection c(fx.data());
  return c.queryText("SELECT accTp FROM Grootboek WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?", acc,
                     company, year)
      .value_or("<null>");
}

TEST(WindowAcctp, MovesAreWrittenOnUpdateAndAskedForOnAChange) {
  test::JournalFixture fx;
  WindowACCTP w;
  EXPECT_EQ(w.windowTitle(), "Grootboekrekening soort bewerken");
  EXPECT_EQ(w.sSELcompanyID, "A1");
  EXPECT_EQ(w.sSELyear, "2023");
  EXPECT_EQ(Ids(w.LBgrootboekBAL), (std::vector<std::string>{"1000", "1100", "9999", "9998"}));
  EXPECT_EQ(Ids(w.LBgrootboekRES), (std::vector<std::string>{"8000", "4000"}));

  // Nothing selected: nothing moves.
  w.PBremoveField->click();
  EXPECT_FALSE(w.bChanged);
  Select(w.LBgrootboekBAL, "1100");
  Select(w.LBgrootboekBAL, "9999");
  // One click moves all selected accounts, which join the end of the other list in their old
  // order.
  w.PBremoveField->click();
  EXPECT_TRUE(w.bChanged);
  EXPECT_EQ(Ids(w.LBgrootboekRES), (std::vector<std::string>{"8000", "4000", "1100", "9999"}));
  EXPECT_EQ(TypeOf(fx, "1100", "A1", "2023"), "b");  // not written yet

  // Another company: cancel keeps the moves and the company.
  AnswerNext("Cancel");
  // The call returns only after the box is answered. A cancel must put the combo box back to the
  // company whose accounts are still shown.
  w.PMcompanyID->setCurrentIndex(1);
  EXPECT_EQ(w.PMcompanyID->currentIndex(), 0);
  EXPECT_EQ(w.sSELcompanyID, "A1");
  EXPECT_TRUE(w.bChanged);
  EXPECT_EQ(Ids(w.LBgrootboekRES).size(), 4u);

  // "Opslaan" writes for the company shown before, then shows the new one.
  AnswerNext("Opslaan");
  w.PMcompanyID->setCurrentIndex(1);
  EXPECT_FALSE(w.bChanged);
  EXPECT_EQ(w.sSELcompanyID, "B'2");
  EXPECT_EQ(TypeOf(fx, "1100", "A1", "2023"), "P");
  EXPECT_EQ(TypeOf(fx, "9998", "A1", "2023"), "B");
  // Account 1000 also exists for B'2 and must not be touched by a save for A1.
  EXPECT_EQ(TypeOf(fx, "1000", "B'2", "2023"), "B");
  EXPECT_FALSE(fx.CacheKept());
  EXPECT_EQ(Ids(w.LBgrootboekBAL), (std::vector<std::string>{"1000"}));

  // "Niet opslaan" drops the move.
  Select(w.LBgrootboekBAL, "1000");
  w.PBremoveField->click();
  AnswerNext("Niet opslaan");
  // The year changes this time, and the dropped move leaves account 1000 of B'2 at its stored
  // type.
  w.PMyear->setCurrentIndex(1);
  EXPECT_FALSE(w.bChanged);
  EXPECT_EQ(TypeOf(fx, "1000", "B'2", "2023"), "B");
}

// "Update auditfile" asks before it writes and says when it has; a "no"
// writes nothing and keeps the moves marked.
TEST(WindowAcctp, UpdateAsksFirstAndSaysWhenItIsDone) {
  test::JournalFixture fx;
  test::NotifierRecorder said;
  WindowACCTP w;
  w.show();
  Select(w.LBgrootboekBAL, "1100");
  w.PBremoveField->click();
  ASSERT_TRUE(w.bChanged);
  // "No" comes first, because its move has to survive for the "yes" that follows. The recorder is
  // emptied each time so that only the current click counts.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    said.recorder().answer = yes;
    said.recorder().questions.clear();
    said.recorder().messages.clear();
    QTest::mouseClick(w.PBopslaan, Qt::LeftButton);
    EXPECT_EQ(said.recorder().questions, std::vector<std::string>{WindowACCTP::kUpdateQuestion});
    EXPECT_EQ(w.bChanged, !yes);
    EXPECT_EQ(TypeOf(fx, "1100", "A1", "2023"), yes ? "P" : "b");
    EXPECT_EQ(said.messages(), yes ? std::vector<std::string>{WindowACCTP::kUpdated} : std::vector<std::string>{});
  }
}

TEST(WindowAcctp, AFailedUpdateKeepsTheMarkAndSaysWhy) {
  test::JournalFixture fx;
  test::NotifierRecorder said;
  WindowACCTP w;
  Select(w.LBgrootboekRES, "8000");
  w.PBaddField->click();
  {
    db::Connection c(fx.data());
    // Makes each update of the table fail with a known text, which has to come back at the end of
    // the message to the user.
    c.exec("CREATE TRIGGER refuse BEFORE UPDATE ON Grootboek BEGIN SELECT RAISE(ABORT, 'alleen lezen'); END");
  }
  w.PBopslaan->click();
  EXPECT_TRUE(w.bChanged);
  ASSERT_EQ(said.messages().size(), 1u);
  EXPECT_EQ(said.messages()[0], "Er is een fout opgetreden bij het bijwerken: alleen lezen");
  EXPECT_EQ(TypeOf(fx, "8000", "A1", "2023"), "P");
  // Saving on a change fails too: the window stays on what it shows.
  AnswerNext("Opslaan");
  w.PMyear->setCurrentIndex(1);
  // A failed save acts like a cancel: the year goes back, and 8000 stays in the balance list where
  // the move had put it.
  EXPECT_EQ(w.PMyear->currentIndex(), 0);
  EXPECT_EQ(w.sSELyear, "2023");
  EXPECT_EQ(Ids(w.LBgrootboekBAL).back(), "8000");
}

// Escape leaves pending moves alone; the close box ("Annuleren" closes the
// same way) asks before they go.
TEST(WindowAcctp, EscapeAndTheCloseBoxKeepPendingMoves) {
  test::JournalFixture fx;
  WindowACCTP w;
  w.show();
  QApplication::processEvents();
  Select(w.LBgrootboekBAL, "1100");
  w.PBremoveField->click();
  ASSERT_TRUE(w.bChanged);
  // The key is sent to the list and to the window itself, as either could have the focus.
  QTest::keyClick(w.LBgrootboekBAL, Qt::Key_Escape);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.bChanged);

  std::vector<ui::UnsavedChangesGuard::Answer> answers{ui::UnsavedChangesGuard::Answer::Cancel,
                                                       ui::UnsavedChangesGuard::Answer::Save};
  // Replaces the guard's question, so no box opens and the answers come in order: first Cancel,
  // then Save.
  w.closeGuard->ask = [&] {
    const auto a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  w.PBannuleren->click();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(TypeOf(fx, "1100", "A1", "2023"), "b");
  w.close();
  EXPECT_FALSE(w.isVisible());
  // Both answers are used up, so each attempt to close asked exactly once.
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(w.bChanged);
  EXPECT_NE(TypeOf(fx, "1100", "A1", "2023"), "b");
}

}  // namespace

TEST(WindowAcctp, ControlsKeepTheirEdgesWhenTheWindowGrows) {
  test::JournalFixture fx;
  WindowACCTP w;
  w.show();
  w.resize(1246, 716);
  QApplication::processEvents();
  // In the larger window the result list takes the extra width, while the balance list keeps 438
  // and grows in height only.
  EXPECT_EQ(w.LBgrootboekBAL->geometry(), QRect(20, 102, 438, 540));
  EXPECT_EQ(w.LBgrootboekRES->geometry(), QRect(553, 102, 650, 540));
  EXPECT_EQ(w.PBopslaan->geometry(), QRect(888, 669, 132, 20));
  EXPECT_EQ(w.PBannuleren->geometry(), QRect(1094, 669, 132, 20));
  EXPECT_EQ(w.PBaddField->geometry(), QRect(470, 168, 80, 22));
  EXPECT_EQ(w.PMyear->geometry(), QRect(434, 38, 173, 20));
  w.resize(1046, 616);
  QApplication::processEvents();
  // The window is 200 narrower and 100 lower, and the result list shrinks by just that, from 650 x
  // 540 to 450 x 440. The cancel button keeps its size and its distance to the corner: x goes from
  // 1094 to 894.
  EXPECT_EQ(w.LBgrootboekRES->geometry(), QRect(553, 102, 450, 440));
  EXPECT_EQ(w.PBannuleren->geometry(), QRect(894, 569, 132, 20));
}
