/*
 * Drives the filter dialog through its widgets on a small database and checks what it leaves
 * behind. Choosing a table fills the field lists, conditions are added by click, and PBuitvoeren
 * runs the task, which puts its result in ADF::Dshare and a caption in ADF::sWindowName. Table,
 * conditions and pivot choices survive the dialog in global variables, so a later dialog opens
 * with them, and the fixture resets them around each test. ADF::sSHARE carries a filter definition
 * between the dialog and the window for saved filters. Modal windows block the click that opens
 * them, so what should happen inside is registered beforehand.
 */
#include "filters/ui/filter_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "analysis/analysis_indexes.h"
#include "core/db.h"
#include "core/module_state.h"
#include "filters/saved_filter_json.h"
#include "filters/saved_filters.h"
#include "filters/ui/saved_filter_window.h"
#include "filters/ui/value_picker_window.h"
#include "filters/ui/window_status_general.h"
#include "support/filter_fixture.h"
#include "support/filter_state.h"
#include "support/notifier_scope.h"
#include "support/settings_fixture.h"
#include "support/when_modal.h"

namespace {

using namespace sorvex;
using namespace sorvex::filters;
using sorvex::filters::ui::FILTERwindow;
using sorvex::filters::ui::FilterDialogServices;
using sorvex::filters::ui::WindowFilterSelWaarde;
using Dialog = sorvex::filters::ui::Filter;
namespace ADF = DeclaratiesADF;
namespace F = DECLenFUNCTIES;
using Rows = std::vector<std::vector<std::string>>;
using V = std::vector<std::string>;

V Items(const QComboBox* box) {
  V out;
  for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}

V ListRows(const QListWidget* list) {
  V out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

// QTableWidget returns null for a cell that was never given an item, so this relies on the dialog
// filling all three cells, even for an empty field or value.
Rows Conditions(const QTableWidget* t) {
  Rows out;
  for (int r = 0; r < t->rowCount(); ++r)
    out.push_back({t->item(r, 0)->text().toStdString(), t->item(r, 1)->text().toStdString(),
                   t->item(r, 2)->text().toStdString()});
  return out;
}

// Rows and columns of a Dataset count from 1. The rows are sorted as text, so comparisons do not
// depend on the order in which the query returns them.
Rows ResultRows(const Dataset& t) {
  Rows rows;
  for (std::int64_t r = 1; r <= t.rowcount; ++r) {
    std::vector<std::string> row;
    for (std::int64_t c = 1; c <= t.colcount; ++c) row.push_back(t.GetCell(r, c));
    rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Names that are not in the list are skipped silently, so a typing error shows up only in a later
// check. The list must allow multiple selection for more than one name to stay selected.
void SelectRows(QListWidget* list, const V& names) {
  list->clearSelection();
  for (int i = 0; i < list->count(); ++i)
    if (std::find(names.begin(), names.end(), list->item(i)->text().toStdString()) != names.end())
      list->item(i)->setSelected(true);
}

// Gives each test its own database and settings and points the global data folder at them. The
// folder is put back afterwards because it outlives the test, and the filter state is cleared on
// both sides so that no test opens with another one's table or conditions.
class FilterDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolder_ = F::fappDATA;
    F::fappDATA = fx.folder();
    ADF::sADFmainType = std::string("FIN");
    Reset();
  }
  void TearDown() override {
    Reset();
    F::fappDATA = savedFolder_;
  }
  // Tests also call this halfway, to make the next dialog start as if nothing had been chosen
  // before. The shared result becomes an empty dataset, not null.
  static void Reset() {
    test::ResetFilterState();
    ADF::sWindowName.clear();
    ADF::sSHARE = std::string();
    ADF::Dshare = std::make_shared<Dataset>();
    ::Filter::sTabel.clear();
  }
  FilterDialogServices Services() {
    FilterDialogServices s;
    // Runs the real task window, so PBuitvoeren covers the whole way from the widgets to the
    // result.
    s.runTask = [] { sorvex::filters::ui::RunTaskWindow(nullptr, {20}); };
    // Replaces the question box: it notes the prompt with its starting text and returns whatever
    // the test last put in answer. Set answer before the double-click that asks for it.
    s.askText = [this](const std::string& prompt, const std::string& start) {
      asked.push_back(prompt + "|" + start);
      return answer;
    };
    return s;
  }
  // Builds the filter of the road below in a dialog.
  void BuildFilter(Dialog& d) {
    d.POPMtabel->setCurrentIndex(1);  // "Mutaties"
    // Starts from an empty selection, so only the three fields named below end up in the result.
    QTest::mouseClick(d.PBremoveall, Qt::LeftButton);
    SelectRows(d.ListBveldenUIT, {"accID", "amnt", "desc"});
    QTest::mouseClick(d.PBaddField, Qt::LeftButton);
    d.POPMveld->setCurrentText("accID");
    d.TFfilterwaarde->setText("1000|1100");
    QTest::mouseClick(d.PBtoevoegen, Qt::LeftButton);
    d.POPMveld->setCurrentText("amnt");
    // The first condition relied on "gelijk aan", the choice a new dialog opens with. In a dialog
    // where another operator was picked before, that condition would come out differently.
    d.POPMbewerking->setCurrentText("groter dan");
    d.TFfilterwaarde->setText("50");
    QTest::mouseClick(d.PBtoevoegen, Qt::LeftButton);
  }
  // Needs a table to be chosen first, because that choice fills these boxes; a box that cannot be
  // edited ignores a text it does not contain.
  void BuildPivot(Dialog& d) {
    d.RBdraaitabel->setChecked(true);
    d.PMdraaiCOL->setCurrentText("companyIdent");
    d.PMdraaiROW->setCurrentText("accID");
    d.PMdraaiVALUE->setCurrentText("amnt");
    d.PMdraaiBEWERKING->setCurrentText("Som");
  }

  // Members are built before SetUp runs, which already asks fx for its folder.
  test::FilterFixture fx;
  test::SettingsFixture settings;
  std::vector<std::string> asked;
  std::string answer;
  std::filesystem::path savedFolder_;
};

TEST_F(FilterDialogTest, FirstOpening) {
  Dialog d(nullptr, Services());
  EXPECT_EQ(d.windowTitle(), "Sorvex - Filter");
  EXPECT_EQ(d.size(), QSize(920, 602));
  EXPECT_EQ(Items(d.POPMtabel), (V{"", "Mutaties", "Relaties", "Adressen", "Bankrekeningen", "Subadm. details",
                                   "BTW details", "Grootboek", "Logboek"}));
  EXPECT_EQ(d.POPMtabel->currentIndex(), 0);
  EXPECT_EQ(::Filter::sTabel, "");
  EXPECT_TRUE(d.RBfilter->isChecked());
  EXPECT_EQ(d.PPFilterDraai->currentIndex(), 0);
  EXPECT_TRUE(d.CBamt2saldo->isChecked());
  EXPECT_TRUE(d.CBaddAccIDdesc->isChecked());
  EXPECT_EQ(d.POPMbewerking->currentText(), "gelijk aan");
  EXPECT_EQ(d.PMdraaiBEWERKING->currentText(), "Som");
  EXPECT_EQ(d.LBfilter->columnCount(), 3);
  EXPECT_EQ(d.LBfilter->horizontalHeaderItem(2)->text(), "Waarde");
  EXPECT_EQ(d.LBfilter->rowCount(), 0);
  EXPECT_EQ(d.ListBveldenAAN->count(), 0);
  // Qt makes buttons in a dialog autoDefault unless told otherwise, and Enter in the value field
  // would then press one of them.
  for (QPushButton* b : d.findChildren<QPushButton*>()) EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
}

TEST_F(FilterDialogTest, OtherKindsAndAPositionPastTheEnd) {
  ADF::sADFmainType = std::string("POS");
  // The last of the eleven entries for POS. The FIN list has nine, positions 0 to 8, so the same
  // position selects nothing there and the box shows -1.
  F::filterTABLElistindex = 10;
  {
    Dialog d(nullptr, Services());
    EXPECT_EQ(d.POPMtabel->count(), 11);
    EXPECT_EQ(d.POPMtabel->currentText(), "Events");
  }
  ADF::sADFmainType = std::string("FIN");
  // Three parallel lists: the entries at one position together form one condition.
  F::filterVELD = {"x"};
  F::filterOPERATOR = {"bevat"};
  F::filterWAARDE = {"1|2"};
  Dialog d(nullptr, Services());
  EXPECT_EQ(d.POPMtabel->currentIndex(), -1);
  EXPECT_EQ(::Filter::sTabel, "");
  // No table to check them against: they come back as they were.
  EXPECT_EQ(Conditions(d.LBfilter), (Rows{{"x", "bevat", "1|2"}}));
}

TEST_F(FilterDialogTest, TableChoiceFillsTheLists) {
  Dialog d(nullptr, Services());
  d.POPMtabel->setCurrentText("Grootboek");
  EXPECT_EQ(::Filter::sTabel, "Grootboek");
  const V declared{"accID", "accDesc", "accTp", "leadCode", "leadDescription", "leadReference", "leadCrossRef",
                   "CUSTOMmap1", "companyIdent", "fiscalYear"};
  EXPECT_EQ(ListRows(d.ListBveldenAAN), declared);
  // The field list keeps the table's own column order, the boxes are sorted. The sort is by byte
  // value, so CUSTOMmap1 comes before accDesc.
  V sorted = declared;
  std::sort(sorted.begin(), sorted.end());
  for (QComboBox* box : {d.POPMveld, d.PMdraaiCOL, d.PMdraaiROW, d.PMdraaiVALUE}) {
    EXPECT_EQ(Items(box), sorted);
    EXPECT_EQ(box->currentIndex(), -1);
  }
  d.POPMtabel->setCurrentText("Mutaties");
  // The box shows a label, but the stored name is that of the database table.
  EXPECT_EQ(::Filter::sTabel, "Transactieregels");

  // Without the working database a choice changes nothing the user sees.
  std::filesystem::remove(fx.data());
  d.POPMtabel->setCurrentText("Logboek");
  EXPECT_EQ(::Filter::sTabel, "Transactieregels");
  EXPECT_EQ(d.ListBveldenAAN->item(0)->text(), "Trnr");
}

TEST_F(FilterDialogTest, ConditionsAndFieldMoves) {
  Dialog d(nullptr, Services());
  d.POPMtabel->setCurrentText("Grootboek");
  // A condition without a field is still added as a row with an empty first cell.
  QTest::mouseClick(d.PBtoevoegen, Qt::LeftButton);  // no field chosen
  EXPECT_EQ(Conditions(d.LBfilter), (Rows{{"", "gelijk aan", ""}}));
  d.LBfilter->selectRow(0);
  QTest::mouseClick(d.PBremove, Qt::LeftButton);
  EXPECT_EQ(d.LBfilter->rowCount(), 0);

  SelectRows(d.ListBveldenAAN, {"accID", "accTp"});
  QTest::mouseClick(d.PBremoveField, Qt::LeftButton);
  EXPECT_EQ(ListRows(d.ListBveldenUIT), (V{"accID", "accTp"}));
  EXPECT_EQ(d.ListBveldenAAN->item(0)->text(), "accDesc");
  QTest::mouseClick(d.PBaddAll, Qt::LeftButton);
  EXPECT_EQ(d.ListBveldenUIT->count(), 0);
  // Fields that are put back go to the end, not to their old place, so accTp is now last.
  EXPECT_EQ(ListRows(d.ListBveldenAAN).back(), "accTp");

  // A double-click edits a value; an empty answer keeps it.
  d.POPMveld->setCurrentText("accID");
  d.TFfilterwaarde->setText("1000");
  QTest::mouseClick(d.PBtoevoegen, Qt::LeftButton);
  answer = "1100";
  // A double-click on the field cell also edits the value, not the field name. The second question
  // starts with 1100, which shows that the first answer was stored.
  emit d.LBfilter->cellDoubleClicked(0, 0);
  answer = "";
  emit d.LBfilter->cellDoubleClicked(0, 2);
  EXPECT_EQ(asked, (V{"Pas filter waarde aan|1000", "Pas filter waarde aan|1100"}));
  EXPECT_EQ(Conditions(d.LBfilter), (Rows{{"accID", "gelijk aan", "1100"}}));
  d.RBdraaitabel->setChecked(true);
  EXPECT_EQ(d.PPFilterDraai->currentIndex(), 1);
  d.RBfilter->setChecked(true);
  EXPECT_EQ(d.PPFilterDraai->currentIndex(), 0);
}

TEST_F(FilterDialogTest, FilterRunThenReopenAndPivotRun) {
  {
    Dialog d(nullptr, Services());
    BuildFilter(d);
    QTest::mouseClick(d.PBuitvoeren, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  EXPECT_EQ(ADF::sWindowName, "Filter op tabel: Mutaties [accID|gelijk aan|{1000|1100}] [amnt|groter dan|{50}] ");
  const auto result = ADF::Dshare.get();
  ASSERT_TRUE(result);
  // Three fields were chosen but six come out. The account details add three columns after accID,
  // and the balance option turns amnt into Saldo, placed last.
  EXPECT_EQ(result->sHead, (V{"accID", "accDesc", "accTp", "RGScode", "desc", "Saldo"}));
  EXPECT_EQ(ResultRows(*result), (Rows{{"1000", "Kas", "B", "BLimKas", "Huur", "100.0"},
                                       {"1100", "Bank", "B", "BLimBan", "50% korting", "250.5"}}));
  EXPECT_EQ(F::filterTABLElistindex, 1);

  {
    // The table and conditions come back; the options are ticked again.
    Dialog d(nullptr, Services());
    EXPECT_EQ(d.POPMtabel->currentText(), "Mutaties");
    EXPECT_EQ(Conditions(d.LBfilter), (Rows{{"accID", "gelijk aan", "1000|1100"}, {"amnt", "groter dan", "50"}}));
    EXPECT_TRUE(d.RBfilter->isChecked());
    // Every column is shown again.
    EXPECT_EQ(ListRows(d.ListBveldenAAN), *TableColumns(fx.data(), "Transactieregels"));
    // Removes the amount condition and leaves the one on accID, so the pivot counts lines the
    // filter left out.
    d.LBfilter->selectRow(1);
    QTest::mouseClick(d.PBremove, Qt::LeftButton);
    BuildPivot(d);
    QTest::mouseClick(d.PBuitvoeren, Qt::LeftButton);
  }
  EXPECT_EQ(ADF::sWindowName, "Draaitabel op tabel: Mutaties|companyIdent|accID|amnt|Som");
  EXPECT_EQ(ADF::Dshare.get()->sHead, (V{"accID", "A", "B"}));
  // Those extra lines come to -40 and -10: account 1000 goes from 100.0 to 60.0 and 1100 from
  // 250.5 to 240.5. Company B has nothing for either account and still gets a cell with 0.
  EXPECT_EQ(ResultRows(*ADF::Dshare.get()), (Rows{{"1000", "60.0", "0"}, {"1100", "240.5", "0"}}));

  Dialog d(nullptr, Services());
  EXPECT_TRUE(d.RBdraaitabel->isChecked());
  EXPECT_EQ(d.PPFilterDraai->currentIndex(), 1);
  EXPECT_EQ(d.PMdraaiCOL->currentText(), "companyIdent");
  EXPECT_EQ(d.PMdraaiROW->currentText(), "accID");
  EXPECT_EQ(d.PMdraaiVALUE->currentText(), "amnt");
  // Cancel leaves an empty result and keeps the table and conditions.
  ADF::Dshare = nullptr;
  QTest::mouseClick(d.PBannuleren, Qt::LeftButton);
  ASSERT_TRUE(ADF::Dshare.get());
  EXPECT_EQ(ADF::Dshare.get()->colcount, 0);
  EXPECT_EQ(F::filterVELD, V{"accID"});
}

// A pivot run from the window over groups whose totals a double cannot
// hold (seventeen digits), from the stored line sums and, with the
// ledger's details, from the lines: the half cent the lines add up to.
TEST_F(FilterDialogTest, PivotFromTheWindowComesToTheHalfCent) {
  {
    sorvex::db::Connection c(fx.data());
    c.exec("DELETE FROM Transactieregels");
    // Debit counts as plus and credit as minus. In period 1 the two large amounts cancel and 0.005
    // remains; period 2 has only the credit of 0.1. Near 4e13 neighbouring doubles lie about
    // 0.0078 apart, so a running total in a double would lose the half cent.
    c.exec(
        "INSERT INTO Transactieregels (accID, amnt, amntTp, jrnID, periodNumber, companyIdent, fiscalYear) VALUES "
        "('1000', 39999999995526.99, 'D', '70', '1', 'A', '2024'), ('1000', 0.005, 'D', '70', '1', 'A', '2024'), "
        "('1000', 39999999995526.99, 'C', '80', '1', 'A', '2024'), ('1000', 0.1, 'C', '80', '2', 'A', '2024')");
    // Has to follow the inserts, since the stored sums are worked out from the lines. The check
    // after it makes sure they are current, so that the first round of the loop does not quietly
    // fall back to the lines.
    sorvex::analysis::CreateAnalysisIndexes(c);
    ASSERT_TRUE(sorvex::analysis::LineSumsCurrent(c));
  }
  for (const bool details : {false, true}) {
    {
      Dialog d(nullptr, Services());
      d.POPMtabel->setCurrentIndex(1);  // "Mutaties"
      d.RBdraaitabel->setChecked(true);
      d.PMdraaiCOL->setCurrentText("periodNumber");
      d.PMdraaiROW->setCurrentText("accID");
      d.PMdraaiVALUE->setCurrentText("amnt");
      d.PMdraaiBEWERKING->setCurrentText("Som");
      d.CBamt2saldo->setChecked(true);
      d.CBaddAccIDdesc->setChecked(details);
      QTest::mouseClick(d.PBuitvoeren, Qt::LeftButton);
    }
    const auto result = ADF::Dshare.get();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->sHead, (V{"accID", "1", "2"})) << details;
    EXPECT_EQ(ResultRows(*result), (Rows{{"1000", "0.005", "-0.1"}})) << details;
  }
}

TEST_F(FilterDialogTest, SavedAndReloadedGivesTheSameResult) {
  Rows first;
  {
    Dialog d(nullptr, Services());
    BuildFilter(d);
    BuildPivot(d);
    // Back to filter mode with the pivot boxes still filled, to show that a saved definition also
    // keeps the choices of the page that is not in use.
    d.RBfilter->setChecked(true);
    // Differs from the value a new dialog opens with, so a reload that skipped this option would
    // be noticed.
    d.CBamt2saldo->setChecked(false);
    // The next click on PBsaveFILTER returns only when the window closes. This function runs
    // inside that call, so it must be registered first and must end by closing the window.
    test::WhenModal<FILTERwindow>([](FILTERwindow* w) {
      EXPECT_TRUE(w->PBaddFILTER->isEnabled());
      // Opened for saving, the window allows adding but not choosing; opened for loading, as
      // further down, adding is switched off.
      EXPECT_FALSE(w->PBchooseFILTER->isEnabled());
      QTest::mouseClick(w->PBaddFILTER, Qt::LeftButton);  // no name yet: stays open
      EXPECT_TRUE(w->isVisible());
      w->TFnaam->setText("Omzet Q1");
      QTest::mouseClick(w->PBaddFILTER, Qt::LeftButton);
    });
    test::NotifierRecorder said;
    QTest::mouseClick(d.PBsaveFILTER, Qt::LeftButton);
    EXPECT_EQ(said.messages(), V{kFilterNameMissing});
    // A successful save empties the shared text, so the definition does not linger for the next
    // window.
    EXPECT_EQ(ADF::sSHARE.get(), "");
    QTest::mouseClick(d.PBuitvoeren, Qt::LeftButton);
    first = ResultRows(*ADF::Dshare.get());
  }
  ASSERT_EQ(ListSavedFilters().size(), 1u);
  EXPECT_EQ(ListSavedFilters()[0].code, "OMZE01");
  EXPECT_EQ(first.size(), 2u);

  Reset();
  Dialog d(nullptr, Services());
  // Set to the opposite of what was saved, so the unticked box below can only come from the loaded
  // definition.
  d.CBamt2saldo->setChecked(true);
  test::WhenModal<FILTERwindow>([](FILTERwindow* w) {
    EXPECT_FALSE(w->PBaddFILTER->isEnabled());
    ASSERT_EQ(w->LBfilters->rowCount(), 1);
    EXPECT_EQ(w->LBfilters->item(0, 1)->text(), "Omzet Q1");
    w->LBfilters->selectRow(0);
    QTest::mouseClick(w->PBchooseFILTER, Qt::LeftButton);
  });
  QTest::mouseClick(d.PBloadFILTER, Qt::LeftButton);
  EXPECT_EQ(d.POPMtabel->currentText(), "Mutaties");
  EXPECT_FALSE(d.CBamt2saldo->isChecked());
  EXPECT_TRUE(d.RBfilter->isChecked());
  EXPECT_EQ(d.PMdraaiCOL->currentText(), "companyIdent");
  EXPECT_EQ(ListRows(d.ListBveldenAAN), (V{"accID", "desc", "amnt"}));
  EXPECT_EQ(Conditions(d.LBfilter), (Rows{{"accID", "gelijk aan", "1000|1100"}, {"amnt", "groter dan", "50"}}));
  QTest::mouseClick(d.PBuitvoeren, Qt::LeftButton);
  EXPECT_EQ(ResultRows(*ADF::Dshare.get()), first);
  // With the balance option off the amount stays in its own amnt column, whereas the earlier run
  // gave Saldo.
  EXPECT_EQ(ADF::Dshare.get()->sHead, (V{"accID", "accDesc", "accTp", "RGScode", "desc", "amnt"}));
}

TEST_F(FilterDialogTest, LoadingDropsFieldsTheTableLacks) {
  Dialog d(nullptr, Services());
  test::NotifierRecorder said;
  test::WhenModal<FILTERwindow>([](FILTERwindow* w) { w->close(); });  // nothing chosen: the load changes nothing
  d.PBloadFILTER->click();
  EXPECT_TRUE(said.messages().empty());
  EXPECT_EQ(d.POPMtabel->currentIndex(), 0);

  // The table name is in lower case and is still matched to Grootboek. One condition names a field
  // that is not a column, amnt is a column of another table, and the pivot row field does not
  // exist.
  ADF::sSHARE = std::string(
      R"({"TableName":"grootboek","FilterOptions":[{"Veld":"accID","Conditie":"bevat","Waarde":"1"},)"
      R"({"Veld":"accID\" FROM x --","Conditie":"bevat","Waarde":"1"}],"SelectedFields":[{"FieldName":"accDesc"},)"
      R"({"FieldName":"amnt"}],"UnselectedFields":[],"filterDRAAIrowField":"nothere"})");
  d.LOADfilter();
  EXPECT_EQ(d.POPMtabel->currentText(), "Grootboek");
  EXPECT_EQ(Conditions(d.LBfilter), (Rows{{"accID", "bevat", "1"}}));
  EXPECT_EQ(ListRows(d.ListBveldenAAN), V{"accDesc"});
  EXPECT_EQ(d.ListBveldenUIT->count(), 0);
  // An unknown pivot field just leaves its box without a choice; the message below names only the
  // dropped condition and list fields.
  EXPECT_EQ(d.PMdraaiROW->currentIndex(), -1);
  EXPECT_EQ(said.messages(), V{"Deze velden komen niet voor in tabel \"Grootboek\" en zijn weggelaten: "
                               "\"accID\" FROM x --\", \"amnt\"."});

  // A definition that is partly unreadable is still partly applied: mode 2 switches to the pivot
  // page, while the empty field list leaves the earlier selection as it was. The message tells the
  // user that something was wrong.
  ADF::sSHARE = std::string(R"({"FilterModes":"2","FilterOptions":"kapot","SelectedFields":[]})");
  d.LOADfilter();
  EXPECT_TRUE(d.RBdraaitabel->isChecked());
  EXPECT_EQ(ListRows(d.ListBveldenAAN), V{"accDesc"});
  EXPECT_EQ(said.messages().back(), kFilterUnreadable);
}

TEST_F(FilterDialogTest, ValuePickerAnswersIntoTheValueField) {
  Dialog d(nullptr, Services());
  // Gives the dialog a known place, because the picker's position is checked relative to it.
  d.move(300, 200);
  d.POPMtabel->setCurrentText("Mutaties");
  d.TFfilterwaarde->setText("oud");
  // No script is registered for this click, so a picker that did open would block the test here.
  QTest::mouseClick(d.PBselWaarde, Qt::LeftButton);  // no field: nothing opens
  d.POPMveld->setCurrentText("custSupID");
  test::WhenModal<WindowFilterSelWaarde>([&d](WindowFilterSelWaarde* p) {
    EXPECT_EQ(p->windowTitle(), "Selecteer waarden");
    EXPECT_EQ(p->pos() - d.pos(), QPoint(185, 27));
    // One empty entry for the lines without a relation and those with an
    // empty one, then R1 and R2.
    EXPECT_EQ(p->LBuniekwaarde->topLevelItemCount(), 3);
    EXPECT_EQ(p->LBuniekwaarde->headerItem()->text(0), "Veld");
    p->LBuniekwaarde->topLevelItem(2)->setSelected(true);  // R2
    p->LBuniekwaarde->topLevelItem(0)->setSelected(true);  // the empty entry
    QTest::mouseClick(p->PBremoveField, Qt::LeftButton);
    EXPECT_EQ(p->LBuniekwaarde->topLevelItemCount(), 1);
    // Once entries have been moved, only those count: R1 is selected but stays out of the answer.
    p->LBuniekwaarde->topLevelItem(0)->setSelected(true);  // R1, not moved
    QTest::mouseClick(p->PBok, Qt::LeftButton);
  });
  QTest::mouseClick(d.PBselWaarde, Qt::LeftButton);
  // The values are joined with | in list order, not in the order of selection. The empty entry
  // comes first, hence the leading bar.
  EXPECT_EQ(d.TFfilterwaarde->text(), "|R2");

  test::WhenModal<WindowFilterSelWaarde>([](WindowFilterSelWaarde* p) {
    // With nothing moved, OK falls back on the selection and takes only its first entry: R1 and R2
    // are both selected, R1 is returned.
    p->LBuniekwaarde->topLevelItem(1)->setSelected(true);
    p->LBuniekwaarde->topLevelItem(2)->setSelected(true);
    QTest::mouseClick(p->PBok, Qt::LeftButton);
  });
  QTest::mouseClick(d.PBselWaarde, Qt::LeftButton);
  EXPECT_EQ(d.TFfilterwaarde->text(), "R1");

  test::WhenModal<WindowFilterSelWaarde>([](WindowFilterSelWaarde* p) {
    p->LBuniekwaarde->topLevelItem(1)->setSelected(true);
    // Moving an entry has no effect outside the picker until OK, so after cancelling the field
    // keeps R1.
    QTest::mouseClick(p->PBremoveField, Qt::LeftButton);
    QTest::mouseClick(p->PBannuleren, Qt::LeftButton);
  });
  QTest::mouseClick(d.PBselWaarde, Qt::LeftButton);
  EXPECT_EQ(d.TFfilterwaarde->text(), "R1");
}

TEST_F(FilterDialogTest, ManagerDeletesAndCancels) {
  AddSavedFilter("Een", "{\"TableName\":\"Grootboek\"}", "2026-01-01");
  AddSavedFilter("Twee", "{}", "2026-01-02");
  ADF::sSHARE = std::string("{\"x\":\"1\"}");
  FILTERwindow w;
  EXPECT_EQ(w.windowTitle(), "Filters beheer");
  EXPECT_EQ(w.LBfilters->horizontalHeaderItem(2)->text(), "Toev. datum");
  QTest::mouseClick(w.PBdeleteFILTER, Qt::LeftButton);  // nothing selected
  EXPECT_EQ(w.LBfilters->rowCount(), 2);
  w.LBfilters->selectRow(0);
  QTest::mouseClick(w.PBdeleteFILTER, Qt::LeftButton);
  ASSERT_EQ(w.LBfilters->rowCount(), 1);
  EXPECT_EQ(w.LBfilters->item(0, 0)->text(), "TWEE01");
  // No row may become selected by itself after a delete, or a second click would remove the next
  // filter as well.
  EXPECT_TRUE(w.LBfilters->selectionModel()->selectedRows().isEmpty());
  // Deleting leaves the waiting definition alone; cancelling clears it, so the caller finds
  // nothing to load.
  EXPECT_EQ(ADF::sSHARE.get(), "{\"x\":\"1\"}");
  QTest::mouseClick(w.PBannuleren, Qt::LeftButton);
  EXPECT_EQ(ADF::sSHARE.get(), "");
}

TEST_F(FilterDialogTest, ASaveThatFailsSaysSoAndKeepsTheDefinition) {
  // Takes the place of the fixture's own settings for this test, this time without a settings
  // database, so that adding throws.
  test::SettingsFixture none(false);
  ADF::sSHARE = std::string("{\"x\":\"1\"}");
  FILTERwindow w;
  w.TFnaam->setText("Omzet");
  test::NotifierRecorder said;
  QTest::mouseClick(w.PBaddFILTER, Qt::LeftButton);
  ASSERT_EQ(said.messages().size(), 1u);
  // Only the start of the message is compared, because the rest depends on the database error.
  EXPECT_EQ(said.messages()[0].rfind("Het filter kon niet worden opgeslagen", 0), 0u);
  // The definition stays and the window is not accepted, so the user can try again without
  // building the filter anew.
  EXPECT_EQ(ADF::sSHARE.get(), "{\"x\":\"1\"}");
  EXPECT_EQ(w.result(), 0);
}

}  // namespace
