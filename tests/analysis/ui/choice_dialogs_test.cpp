/*
 * Operates the small choice dialogs as a user would and checks the text that each asking function
 * returns, which is empty when the dialog is closed without OK. AskAndAct queues an action and
 * then calls the blocking function, whose modal event loop runs that action on the open dialog.
 * The dialogs share the global sSHARE; several tests first put an old value there, to show that it
 * does not come back as an answer. The ChoiceDialogs tests find their ledger through the global
 * fappDATA, while the two-option and period-kind tests need no database.
 */
#include "analysis/ui/choice_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/db.h"
#include "core/module_state.h"
#include "support/ledger_fixture.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;

// Points the program at the fixture's database for the length of one test, with no filter set.
class ChoiceDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // fappDATA is global, and the period test also changes it halfway, so the old value is kept
    // here for TearDown.
    old_ = DF::fappDATA;
    // The setting names a folder, while data() names the database file in it.
    DF::fappDATA = fx_.data().parent_path();
    test::LedgerFixture::SetFilter({}, {});
  }
  void TearDown() override { DF::fappDATA = old_; }
  test::LedgerFixture fx_;
  std::filesystem::path old_;
};

// Runs `act` on the dialog once it is shown modally, then returns the answer.
template <typename Dialog>
std::string AskAndAct(std::string (*ask)(), const std::function<void(Dialog&)>& act) {
  // Must be queued before ask(), which does not return until the dialog is gone. The zero delay
  // lets the action run as soon as the dialog's own event loop turns.
  QTimer::singleShot(0, [act] {
    // Gives null when no modal window is open or when it is of another type, which the check below
    // reports.
    auto* d = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    act(*d);
  });
  return ask();
}

// The level runs from 1 to 5. Four clicks up from 2 would reach 6 but stop at 5, and six clicks
// down from there would reach -1 but stop at 1.
TEST_F(ChoiceDialogs, MappingLevelStartsAtTwoStopsAtTheEndsAndForgets) {
  ADF::sSHARE = std::string("oud");
  {
    ui::WindowSoortNiveau d;
    EXPECT_EQ(d.windowTitle(), "Mappingsniveau");
    EXPECT_EQ(ADF::sSHARE.get(), "");
    EXPECT_EQ(d.LBniveau->text(), "2");
    EXPECT_FALSE(d.PBok->isDefault());
    for (int i = 0; i < 4; ++i) d.BBup->click();
    EXPECT_EQ(d.LBniveau->text(), "5");
    for (int i = 0; i < 6; ++i) d.BBdown->click();
    EXPECT_EQ(d.LBniveau->text(), "1");
  }
  // The dialog above was left at 1, yet a new one answers 2, so the level is not kept between
  // showings.
  EXPECT_EQ(AskAndAct<ui::WindowSoortNiveau>(ui::AskMappingLevel, [](auto& d) { d.PBok->click(); }), "2");
  EXPECT_EQ(AskAndAct<ui::WindowSoortNiveau>(ui::AskMappingLevel,
                                             [](auto& d) {
                                               d.BBup->click();
                                               d.BBup->click();
                                               d.PBok->click();
                                             }),
            "4");
  // Closed without OK: empty, and the next showing starts at 2 again.
  ADF::sSHARE = std::string("oud");
  EXPECT_EQ(AskAndAct<ui::WindowSoortNiveau>(ui::AskMappingLevel,
                                             [](auto& d) {
                                               EXPECT_EQ(d.LBniveau->text(), "2");
                                               d.BBup->click();
                                               d.close();
                                             }),
            "");
  // Enter does not press OK.
  EXPECT_EQ(AskAndAct<ui::WindowSoortNiveau>(ui::AskMappingLevel,
                                             [](auto& d) {
                                               // If Enter had accepted the dialog, it would be
                                               // hidden by the next check; close() then ends the
                                               // modal loop.
                                               QTest::keyClick(&d, Qt::Key_Return);
                                               EXPECT_TRUE(d.isVisible());
                                               d.close();
                                             }),
            "");
}

TEST_F(ChoiceDialogs, SubledgerKindAnswersTheKindOfTheRowAndTheScope) {
  {
    db::Connection c = fx_.Open();
    // Adds a third kind, whose row is expected to read "X | " although sbDesc is filled.
    c.exec("INSERT INTO Subadministratie (sbType, sbDesc, companyIdent, fiscalYear) VALUES ('X', 'Eén', 'A1', '2023')");
  }
  ADF::sSHARE = std::string("oud");
  {
    ui::WindowSoortSubledger d;
    EXPECT_EQ(d.windowTitle(), "Soort Subadministratie");
    EXPECT_EQ(ADF::sSHARE.get(), "");
    // Nothing is chosen beforehand, so OK without a kind is a real case; it is tested at the end.
    EXPECT_EQ(d.PMsoortSUPadm->currentIndex(), -1);
    EXPECT_TRUE(d.RBalles->isChecked());
    // Collected and sorted, so the order of the rows is not part of the check.
    QStringList texts;
    for (int i = 0; i < d.PMsoortSUPadm->count(); ++i) texts << d.PMsoortSUPadm->itemText(i);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"CU | Debiteuren", "SU | Leveranciers", "X | "}));
  }
  // Builds the action for one choice. Text and scope are captured by value, because the inner
  // lambda runs after choose() has returned. A null scope leaves the preset RBalles, which gives
  // "all" as the second part of the answer.
  auto choose = [](const QString& text, QRadioButton* ui::WindowSoortSubledger::*scope) {
    return [text, scope](ui::WindowSoortSubledger& d) {
      // For an absent text findText gives -1, which selects no row; the answer is then empty and
      // the comparison fails.
      d.PMsoortSUPadm->setCurrentIndex(d.PMsoortSUPadm->findText(text));
      if (scope) (d.*scope)->setChecked(true);
      d.PBok->click();
    };
  };
  using W = ui::WindowSoortSubledger;
  EXPECT_EQ(AskAndAct<W>(ui::AskSubledgerKind, choose("CU | Debiteuren", nullptr)), "CU|all");
  EXPECT_EQ(AskAndAct<W>(ui::AskSubledgerKind, choose("CU | Debiteuren", &W::RBbeginbalans)), "CU|bb");
  EXPECT_EQ(AskAndAct<W>(ui::AskSubledgerKind, choose("SU | Leveranciers", &W::RBjaartransacties)), "SU|year");
  // The kind comes from the row's data, whole, not from its text.
  EXPECT_EQ(AskAndAct<W>(ui::AskSubledgerKind, choose("X | ", nullptr)), "X|all");
  // No row chosen, or closed: no answer.
  EXPECT_EQ(AskAndAct<W>(ui::AskSubledgerKind, [](W& d) {
              d.RBbeginbalans->setChecked(true);
              d.PBok->click();
            }),
            "");
  // Here a kind is chosen, but closing discards it.
  EXPECT_EQ(AskAndAct<W>(ui::AskSubledgerKind, [](W& d) {
              d.PMsoortSUPadm->setCurrentIndex(0);
              d.close();
            }),
            "");
}

TEST_F(ChoiceDialogs, OpeningBalancePeriodOffersThePeriodsWithTheFirstChosen) {
  std::vector<std::string> periods;
  {
    db::Connection c = fx_.Open();
    // The sorted, distinct periods are what the dialog must list, in this order; a NULL period
    // counts as an empty text.
    auto st = c.prepare("SELECT DISTINCT periodNumber FROM Transactieregels ORDER BY periodNumber");
    while (st.step()) periods.push_back(st.isNull(0) ? std::string() : st.getText(0));
  }
  // The second choice below picks index 1, so one period would not do.
  ASSERT_GE(periods.size(), 2u);
  using W = ui::WindowPeriodeBB;
  EXPECT_EQ(AskAndAct<W>(ui::AskOpeningPeriod,
                         [&](W& d) {
                           EXPECT_EQ(d.windowTitle(), "Beginperiode");
                           // Stops before the loop when the counts differ, as i also indexes
                           // periods.
                           ASSERT_EQ(d.PMperiode->count(), static_cast<int>(periods.size()));
                           for (int i = 0; i < d.PMperiode->count(); ++i)
                             EXPECT_EQ(d.PMperiode->itemText(i).toStdString(), periods[i]);
                           EXPECT_EQ(d.PMperiode->currentIndex(), 0);
                           d.PBok->click();
                         }),
            periods[0]);
  EXPECT_EQ(AskAndAct<W>(ui::AskOpeningPeriod,
                         [&](W& d) {
                           d.PMperiode->setCurrentIndex(1);
                           d.PBok->click();
                         }),
            periods[1]);
  ADF::sSHARE = std::string("oud");
  // A period is already selected when the dialog opens, yet closing it must not return that one.
  EXPECT_EQ(AskAndAct<W>(ui::AskOpeningPeriod, [](W& d) { d.close(); }), "");

  // No working database: nothing to choose, OK answers empty.
  DF::fappDATA = fx_.data().parent_path() / "leeg";
  EXPECT_EQ(AskAndAct<W>(ui::AskOpeningPeriod,
                         [](W& d) {
                           EXPECT_EQ(d.PMperiode->count(), 0);
                           d.PBok->click();
                         }),
            "");
}

}  // namespace

namespace {

// The request is split at the bars into title, first option and second option; a fourth part is
// ignored. AskAndAct takes a function without arguments, so each request is wrapped in a lambda
// that captures nothing.
TEST(TwoOptionDialog, ShowsTheRequestAndAnswersOneTwoOrNothing) {
  using W = ui::WindowSoortkeuze;
  EXPECT_EQ(AskAndAct<W>([] { return ui::AskTwoOption("Verrijken op basis van|Op basis TransID|Op basis TransID en docRef|extra"); },
                         [](W& d) {
                           EXPECT_EQ(ADF::sSHARE.get(), "");
                           EXPECT_EQ(d.windowTitle(), "Verrijken op basis van");
                           EXPECT_EQ(d.GroupBox1->title(), "Verrijken op basis van");
                           EXPECT_EQ(d.RBoptie1->text(), "Op basis TransID");
                           EXPECT_EQ(d.RBoptie2->text(), "Op basis TransID en docRef");
                           EXPECT_TRUE(d.RBoptie1->isChecked());
                           d.PBok->click();
                         }),
            "1");
  EXPECT_EQ(AskAndAct<W>([] { return ui::AskTwoOption("T|A|B"); },
                         [](W& d) {
                           d.RBoptie2->setChecked(true);
                           d.PBok->click();
                         }),
            "2");
  // The previous showing ended on option 2, but a new one starts at option 1 again. Closing drops
  // the changed choice.
  EXPECT_EQ(AskAndAct<W>([] { return ui::AskTwoOption("T|A|B"); },
                         [](W& d) {
                           EXPECT_TRUE(d.RBoptie1->isChecked());
                           d.RBoptie2->setChecked(true);
                           d.close();
                         }),
            "");
}

// The answer is two letters: E or T for the date, then M or W for the kind of period. Untouched,
// the dialog gives "EM".
TEST(PeriodKindDialog, AnswersDateAndKindAndNothingWhenClosed) {
  using W = ui::WindowSoortPeriode;
  EXPECT_EQ(AskAndAct<W>(ui::AskPeriodKind, [](W& d) {
              EXPECT_EQ(d.windowTitle(), "Soort periode");
              d.PBok->click();
            }),
            "EM");
  // The two choices are separate groups: checking the week must not undo the transaction date,
  // which gives "TW".
  EXPECT_EQ(AskAndAct<W>(ui::AskPeriodKind, [](W& d) {
              d.RBtrdate->setChecked(true);
              d.RBweek->setChecked(true);
              d.PBok->click();
            }),
            "TW");
  // After "TW" the dialog opens on its presets again, so changing just the week gives "EW".
  EXPECT_EQ(AskAndAct<W>(ui::AskPeriodKind, [](W& d) {
              EXPECT_TRUE(d.RBeffectief->isChecked());
              EXPECT_TRUE(d.RBmaand->isChecked());
              d.RBweek->setChecked(true);
              d.PBok->click();
            }),
            "EW");
  ADF::sSHARE = std::string();
  EXPECT_EQ(AskAndAct<W>(ui::AskPeriodKind, [](W& d) {
              d.RBtrdate->setChecked(true);
              d.close();
            }),
            "");
}

}  // namespace
