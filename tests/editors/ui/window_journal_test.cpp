#include "editors/ui/window_journal.h"

#include <QApplication>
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

std::vector<std::vector<std::string>> ListRows(const WindowJOURNAL& w) {
  std::vector<std::vector<std::string>> out;
  for (int i = 0; i < w.LBjournaalBAL->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = w.LBjournaalBAL->topLevelItem(i);
    out.push_back({row->text(0).toStdString(), row->text(1).toStdString(), row->text(2).toStdString()});
  }
  return out;
}

QTreeWidgetItem* Row(WindowJOURNAL& w, const char* jrn) {
  for (int i = 0; i < w.LBjournaalBAL->topLevelItemCount(); ++i)
    if (w.LBjournaalBAL->topLevelItem(i)->text(0) == jrn) return w.LBjournaalBAL->topLevelItem(i);
  return nullptr;
}

// Acts on the next modal dialog of the given kind once it is shown.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> act) {
  QTimer::singleShot(0, [act] {
    auto* d = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    act(*d);
  });
}

void Answer(QMessageBox& box, const char* button) {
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
  EXPECT_EQ(Row(w, "BNK")->toolTip(2), "Bankboek");
  EXPECT_EQ(Row(w, "KAS")->toolTip(2), "Kasboek");
  EXPECT_EQ(Row(w, "MEM")->toolTip(2), "");
  EXPECT_EQ(Row(w, "KAS")->toolTip(1), "");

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
  w.RenameRow(Row(w, "KAS"));
  EXPECT_EQ(fx.Table("Dagboek"), before);
  EXPECT_EQ(Row(w, "KAS")->text(1), "Kas 'oud'");

  WhenShown<ui::ADFtextInputWindow>([](auto& d) {
    d.TFinput->setText("  Kas 'nieuw'  ");
    d.PBok->click();
  });
  w.RenameRow(Row(w, "KAS"));
  EXPECT_EQ(Row(w, "KAS")->text(1), "Kas 'nieuw'");
  EXPECT_EQ(editors::LoadJournals(fx.data(), "A1", "2023")[0].desc, "Kas 'nieuw'");
  EXPECT_EQ(editors::LoadJournals(fx.data(), "A1", "2024")[0].desc, "Kas");
  w.RenameRow(nullptr);  // beside the rows: nothing
}

TEST(WindowJournal, ContextMenuDeletesTheSelectedJournalAfterConfirmation) {
  test::JournalFixture fx;
  test::NotifierRecorder said;
  WindowJOURNAL w;
  // No selection: nothing happens.
  w.DeleteSelectedJournals();
  EXPECT_TRUE(said.messages().empty());

  // Two selected, the first refused: the second is offered next and deleted.
  Row(w, "KAS")->setSelected(true);
  Row(w, "BNK")->setSelected(true);
  std::vector<std::string> offered;
  WhenShown<QMessageBox>([&](QMessageBox& box) {
    EXPECT_EQ(box.text(), "Bevestiging verwijderen");
    offered.push_back(box.informativeText().toStdString());
    Answer(box, "Annuleren");
    WhenShown<QMessageBox>([&](QMessageBox& next) {
      offered.push_back(next.informativeText().toStdString());
      EXPECT_EQ(next.defaultButton()->text(), "Annuleren");  // Enter never deletes
      Answer(next, "Verwijderen");
    });
  });
  w.DeleteSelectedJournals();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_NE(offered[0].find("jrnID: KAS"), std::string::npos);
  EXPECT_NE(offered[1].find("jrnID: BNK"), std::string::npos);
  EXPECT_EQ(said.messages(), std::vector<std::string>{"Het dagboek en de gerelateerde transacties zijn verwijderd."});
  EXPECT_EQ(ListRows(w), (std::vector<std::vector<std::string>>{{"KAS", "Kas 'oud'", "C"}, {"MEM", "", ""}}));
  db::Connection c(fx.data());
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM Transactieregels WHERE jrnID = 'BNK'"), 0);
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM Transactieregels WHERE jrnID = 'KAS'"), 7);
}

}  // namespace
