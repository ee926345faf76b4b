/*
 * Drives the windows for search terms and for own mappings through their widgets, and reads the
 * settings database to see what they stored. Each window test fills the settings before it asks
 * for the window, then selects rows, calls the menu actions and compares tables and lists. Input
 * dialogs are replaced by callbacks that return prepared answers, while the dialog for a new
 * mapping is also tested by itself with real clicks and keys.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "editors/ui/window_eigen_mapping.h"
#include "editors/ui/window_zoektermen.h"
#include "support/notifier_scope.h"
#include "support/query_rows.h"
#include "support/settings_fixture.h"

namespace {

using namespace sorvex;
using namespace sorvex::editors::ui;
using sorvex::test::Rows;
const auto rows = sorvex::test::SettingsRows;

// Returns the first exact match in the given column, or nullptr when there is none.
QTreeWidgetItem* Row(QTreeWidget* list, const QString& text, int column) {
  const auto found = list->findItems(text, Qt::MatchExactly, column);
  return found.isEmpty() ? nullptr : found.front();
}

TEST(SearchTermWindow, ChecksSwitchGroupsAndTermsFollowTheSelection) {
  test::SettingsFixture settings;
  {
    auto c = DECLenFUNCTIES::OpenSettingsDatabase();
    c.exec("INSERT INTO Zoekgroep VALUES ('StandaardNL', 'aan', '1'), ('Eigen', 'uit', '1')");
    c.exec("INSERT INTO Zoektermen VALUES ('kas', 'StandaardNL'), ('gift', 'Eigen')");
  }
  test::NotifierRecorder said;
  WindowZoektermen* w = WindowZoektermen::Instance();
  ASSERT_EQ(w->windowTitle().toStdString(), "Zoektermen bewerken");
  ASSERT_EQ(w->LBgroup->topLevelItemCount(), 2);
  QTreeWidgetItem* own = Row(w->LBgroup, "Eigen", 1);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->checkState(0), Qt::Unchecked);
  // Ticking the box is all it takes: the window writes the new state to the database at once,
  // without a save step.
  own->setCheckState(0, Qt::Checked);
  EXPECT_EQ(rows("SELECT Zoektgroep, GroepAanUit FROM Zoekgroep ORDER BY rowid"),
            (Rows{{"StandaardNL", "aan"}, {"Eigen", "aan"}}));

  // The term list follows the selected group, so only 'gift' shows and 'kas' of the other group
  // does not.
  own->setSelected(true);
  ASSERT_EQ(w->LBzoekterm->topLevelItemCount(), 1);
  EXPECT_EQ(w->LBzoekterm->topLevelItem(0)->text(0).toStdString(), "gift");

  // Adding a term; blanks only count as cancelled.
  std::vector<std::string> answers{"   ", " contant "};
  // Hands out the answers in order. There are two, and a third prompt would call front() on an
  // empty vector.
  w->ask = [&](const std::string&, const std::string&) {
    std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  w->TermMenuAction("Zoekterm toevoegen");
  w->TermMenuAction("Zoekterm toevoegen");
  // Two calls give one new row: the blank answer adds nothing, and " contant " is stored without
  // its blanks.
  EXPECT_EQ(rows("SELECT Zoekterm, Zoekgroep FROM Zoektermen ORDER BY rowid"),
            (Rows{{"kas", "StandaardNL"}, {"gift", "Eigen"}, {"contant", "Eigen"}}));
  ASSERT_EQ(w->LBzoekterm->topLevelItemCount(), 2);

  // A standard group is not deleted.
  w->LBgroup->clearSelection();
  // The selection was cleared first, so the standard group is the only one the delete can apply
  // to.
  Row(w->LBgroup, "StandaardNL", 1)->setSelected(true);
  w->GroupMenuAction("Groep verwijderen");
  EXPECT_EQ(said.messages(), std::vector<std::string>{"Deze groep mag niet worden verwijderd."});
  // The window comes from Instance() and not from this scope, so it is closed and its events
  // handled while the settings fixture still exists.
  w->close();
  QApplication::processEvents();
}

TEST(OwnMappingWindow, AddedMappingsGetTheirLevel) {
  test::SettingsFixture settings;
  {
    auto c = DECLenFUNCTIES::OpenSettingsDatabase();
    c.exec("INSERT INTO Mappinggroep VALUES ('Mijn', 'false', '1')");
  }
  test::NotifierRecorder said;
  WindowSETUPeigenMapping* w = WindowSETUPeigenMapping::Instance();
  ASSERT_EQ(w->windowTitle().toStdString(), "Mapping(groep) beheer");
  // Nothing selected: adding a mapping does nothing.
  w->askMapping = [] { return std::optional<NewMapping>(NewMapping{"4.1", "R", "Omzet"}); };
  // The callback would give a valid mapping, so the empty table shows that the missing group
  // selection is what stops it.
  w->ADDmapping();
  EXPECT_TRUE(rows("SELECT * FROM Mappings").empty());

  Row(w->LBMappingGroup, "Mijn", 0)->setSelected(true);
  w->ADDmapping();
  // The answer holds no level; it follows from the number, where "4.1" has two parts and so gets
  // level 2.
  EXPECT_EQ(rows("SELECT Mappingnr, BP, Omschrijving, Niveau, Mappinggroep FROM Mappings"),
            (Rows{{"4.1", "R", "Omzet", "2", "Mijn"}}));
  ASSERT_EQ(w->LBmapping->topLevelItemCount(), 1);

  // The dialog's answer, as its buttons give it.
  WindowADDmapping dialog;
  // A click on the untouched dialog still gives an answer, with kind "B" and an empty number.
  dialog.PBtoevoegen->click();
  ASSERT_TRUE(dialog.answer);
  EXPECT_EQ(dialog.answer->kind, "B");
  EXPECT_EQ(dialog.answer->number, "");
  w->close();
  QApplication::processEvents();
}

// A "|" is refused while the dialog is open: it stays, with what was typed.
TEST(OwnMappingWindow, ABarIsRefusedInTheOpenDialogWithTheInputKept) {
  test::NotifierRecorder said;
  for (const char* field : {"mapnr", "omschrijving"}) {
    SCOPED_TRACE(field);
    WindowADDmapping dialog;
    dialog.show();
    QApplication::processEvents();
    QLineEdit* typed = std::string(field) == "mapnr" ? dialog.TFmapnr : dialog.TFomschrijving;
    QTest::keyClicks(typed, "4|1");
    QTest::mouseClick(dialog.PBtoevoegen, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    // No answer may be set yet, or the caller would take the refused text as input.
    EXPECT_FALSE(dialog.answer);
    EXPECT_EQ(typed->text().toStdString(), "4|1");
    // Mended, it goes through.
    typed->setText("4.1");
    QTest::mouseClick(dialog.PBtoevoegen, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_TRUE(dialog.answer);
  }
  // One message for each of the two fields; the second click, with the mended text, adds none.
  EXPECT_EQ(said.messages(), std::vector<std::string>(2, "Het teken | is niet toegestaan in mappingnr of omschrijving."));
}

}  // namespace
