/*
 * Runs the column mapping window of the manual import from raw rows to stored records. Each test
 * puts its rows and import type in the global state of ModuleManualImport before it makes the
 * window, since the window takes its content from there. The test then gives columns a role, ticks
 * off rows that must not be read and presses the convert button. Results are checked in three
 * places: the messages said, the dialog's result and the rows in a real SQLite database. Tests
 * that read a workbook also set DSsources, so that a refusal can name the sheet's own cell, and
 * empty it again at their end.
 */
#include "manualimport/ui/window_manual_imp_mutations.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "core/module_state.h"
#include "filters/task_runner.h"
#include "database/table_sets.h"
#include "manualimport/line_readers.h"
#include "manualimport/line_table.h"
#include "manualimport/row_table_fixture.h"
#include "manualimport/manual_import_state.h"
#include "support/notifier_scope.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"

namespace {

namespace M = ModuleManualImport;
using namespace sorvex;
using manualimport::ui::WindowMANUALimpMutations;

// Fixture with rows, company, year and an empty target database, put afresh in the global state
// for each test. The roles in sHEAD are not reset here, because a new window starts with them
// empty, as the first test checks.
class MappingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    manualimport::LineTableBuilder rows;
    // 1005 rows is five more than the window shows, so the cut at 1000 is visible to the tests.
    for (int r = 0; r < 1005; ++r) {
      rows.BeginRow(0);
      // Row 0 gets "kop" in its three cells and stands for a header line; the other 1004 rows are
      // identical.
      for (const char* cell : {"1000", "Kas", "B"}) rows.AddCell(r == 0 ? "kop" : cell);
    }
    M::DSdata = std::make_shared<Dataset>(rows.Finish());
    M::fManualFiles = {"ledger.csv"};
    M::sIMPtype = "GRB";
    M::sMICompanyID = "BV1";
    M::sMIFiscalYear = "2024";
    M::fTargetDatabase = dir_ / "data.sqlite";
    M::iRowsWritten = 0;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to write
    // into a database without its tables.
    ASSERT_EQ(database::CreateTableSet(M::fTargetDatabase, database::TableSetKind::Financial),
              database::CreateOutcome::Complete);
  }
  // The database path points into dir_, which ends with the fixture, so the global must not keep
  // it for a later test.
  void TearDown() override {
    M::fManualFiles.clear();
    M::fTargetDatabase.clear();
  }
  test::TempDir dir_;
  test::NotifierRecorder said_;
};

// Window rows and columns count from 0 and those of the Dataset from 1, and the tick boxes are the
// Dataset's first column. Window item (9, 0) is therefore Cell(10, 1), and the first data cell of
// that row is Cell(10, 2).
TEST_F(MappingWindow, ShowsTheFirstThousandRowsAndTicksIntoTheRowTable) {
  WindowMANUALimpMutations w;
  EXPECT_EQ(w.windowTitle(), "Manuele import");
  EXPECT_EQ(w.LBinfo->text(), "Grootboekrekeningschema import");
  // Three data columns and the tick column in front of them. Because of that extra column, the
  // window's column 3 is headed DATA003 and needs no offset.
  ASSERT_EQ(w.LBdataIN->columnCount(), 4);
  EXPECT_EQ(w.LBdataIN->rowCount(), 1000);
  EXPECT_EQ(w.LBregelsGetoond->text(),
            "1.000 van 1.005 regels getoond. De overige regels worden ook ingelezen, maar zijn hier niet uit te zetten.");
  EXPECT_EQ(w.LBdataIN->horizontalHeaderItem(0)->text(), "X");
  EXPECT_EQ(w.LBdataIN->horizontalHeaderItem(3)->text(), "DATA003");
  EXPECT_EQ(w.LBdataIN->columnWidth(0), 30);
  EXPECT_EQ(w.LBdataIN->columnWidth(1), 250);
  // No column has a role yet. The index into sHEAD is the window's column number, so entry 0
  // belongs to the tick column.
  EXPECT_EQ(M::sHEAD, std::vector<std::string>(101, ""));
  w.LBdataIN->item(0, 0)->setCheckState(Qt::Checked);
  w.LBdataIN->item(9, 0)->setCheckState(Qt::Checked);
  // Ticking and then unticking has to leave "0" in the table; row 0, which stays ticked, has "1".
  w.LBdataIN->item(9, 0)->setCheckState(Qt::Unchecked);
  const auto table = M::DSdata.get();
  EXPECT_EQ(table->Cell(1, 1), "1");
  EXPECT_EQ(table->Cell(10, 1), "0");
  EXPECT_EQ(table->Cell(10, 2), "1000");
}

// Follows one window through a refusal and then a successful write. The roles picked before the
// refusal stay in place, so the test adds the missing ones and presses the same button again.
TEST_F(MappingWindow, RolesGoToTheCurrentColumnAndInlezenWritesOnceTheNeededOnesAreThere) {
  WindowMANUALimpMutations w;
  QMenu* menu = w.RoleMenu(&w);
  // For import type "GRB" the menu has a single group, and its four roles sit in the submenu.
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), "Grootboek");
  EXPECT_EQ(menu->actions()[0]->menu()->actions().size(), 4);

  w.SetCurrentColumn(2);
  // The current column is marked by its background colour; the check on column 2 further down
  // shows that the mark goes when another column becomes current.
  EXPECT_EQ(w.LBdataIN->item(5, 2)->background().color(), QColor(0, 249, 0));
  EXPECT_TRUE(w.LBdataIN_ContextualMenuItemSelected("Rekening Omschrijving (accDesc)"));
  // "Grootboek" is the caption of the group and not a role, so it is turned down and the column
  // keeps accDesc.
  EXPECT_FALSE(w.LBdataIN_ContextualMenuItemSelected("Grootboek"));
  EXPECT_EQ(w.LBdataIN->horizontalHeaderItem(2)->text(), "accDesc");
  // Only accDesc is set at this point. The message asks for the account number and does not
  // mention accTp, so the type is not among the required columns.
  w.PBconverteer->click();
  EXPECT_EQ(said_.messages(), (std::vector<std::string>{"De volgende kolommen moeten minimaal aanwezig zijn: Grootboeknummer"}));

  w.SetCurrentColumn(1);
  EXPECT_EQ(w.LBdataIN->item(5, 2)->background().style(), Qt::NoBrush);
  w.LBdataIN_ContextualMenuItemSelected("Rekening ID (accID)");
  w.SetCurrentColumn(3);
  w.LBdataIN_ContextualMenuItemSelected("Rekening Soort (accTp)");
  EXPECT_EQ(M::sHEAD[1], "accID");
  EXPECT_EQ(M::sHEAD[2], "accDesc");
  // Takes the "kop" row out, as it would otherwise be read as an account named "kop".
  w.LBdataIN->item(0, 0)->setCheckState(Qt::Checked);
  w.show();
  // A QDialog closes on Escape by default and Return can press its default button; here neither
  // key may close the window and lose the mapping.
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) QTest::keyClick(&w, key);
  EXPECT_TRUE(w.isVisible());
  w.PBconverteer->click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  db::Connection c(M::fTargetDatabase);
  // The 1004 remaining rows have the same account, and it is stored once, so iRowsWritten is 1 as
  // well. Company and year are not in the rows; they come from sMICompanyID and sMIFiscalYear.
  EXPECT_EQ(test::QueryRows(c, "SELECT accID, accDesc, accTp, companyIdent, fiscalYear FROM Grootboek"),
            (test::Rows{{"1000", "Kas", "B", "BV1", "2024"}}));
  EXPECT_EQ(M::iRowsWritten, 1);
}

// A message of the writer refers only to rows the user can tick off here;
// a row past the shown ones is named as one to fix in the file.
TEST_F(MappingWindow, SaysHowManyRowsItShowsAndNamesHiddenRowsAsToFixInTheFile) {
  // With 3 rows the faulty last row is on screen and can be ticked off; with 1200 it lies past row
  // 1000, which changes the advice in the message.
  for (const std::int64_t count : {3, 1200}) {
    manualimport::LineTableBuilder rows;
    for (std::int64_t r = 0; r < count; ++r) {
      rows.BeginRow(0);
      rows.AddCell(std::to_string(1000 + r));
      // "12,50" with a decimal comma is read as a number, so the last row is the only one to be
      // refused.
      rows.AddCell(r == count - 1 ? "geen saldo" : "12,50");
    }
    M::DSdata = std::make_shared<Dataset>(rows.Finish());
    M::sIMPtype = "KOB";
    M::sSHAREkoba = {"BV1", "2024", "G1"};
    WindowMANUALimpMutations w;
    EXPECT_EQ(w.LBregelsGetoond->text(),
              count == 3 ? "Alle 3 regels getoond."
                         : "1.000 van 1.200 regels getoond. De overige regels worden ook ingelezen, maar zijn hier "
                           "niet uit te zetten.");
    w.SetCurrentColumn(1);
    w.LBdataIN_ContextualMenuItemSelected("Rekening ID (accID)");
    w.SetCurrentColumn(2);
    w.LBdataIN_ContextualMenuItemSelected("Saldo boekjaar");
    // The menu works with captions, while sHEAD keeps the field name that belongs to the caption.
    ASSERT_EQ(M::sHEAD[2], "AmtCurrent");
    w.show();
    QTest::mouseClick(w.PBconverteer, Qt::LeftButton);
    // The message counts rows from 1, so the last row has the number count: 3 or 1200.
    const std::string row = std::to_string(count);
    // These rows were built in memory without sources, so the message points to a row and a DATA
    // column. Rows read from a workbook are named by sheet and cell, as in the tests below.
    EXPECT_EQ(said_.messages().back(),
              "Niet alle saldi zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het bestand aan:\nrij " + row +
                  ", kolom DATA002: geen getal \"geen saldo\"" +
                  (count == 3 ? "" : " (deze rij staat niet in het venster; pas het bestand aan)"));
    EXPECT_NE(w.result(), QDialog::Accepted);
  }
}

// A workbook cell holding an error shows its error in the window and is
// named by what it holds when the balance is read.
TEST_F(MappingWindow, ShowsAnErrorCellAndNamesItByWhatItHolds) {
  const auto book = dir_ / "saldi.xlsx";
  // B2 has type "e", which marks an error value in a worksheet; its text #N/A must survive the
  // reading to be shown and reported.
  test::WriteXlsxParts(book, {{"xl/worksheets/sheet1.xml",
                               test::SheetXml(R"(<row r="1"><c r="A1"><v>1000</v></c><c r="B1"><v>12.5</v></c></row>)"
                                              R"(<row r="2"><c r="A2"><v>1100</v></c><c r="B2" t="e"><v>#N/A</v></c></row>)")}});
  database::TaskControl control;
  manualimport::LinePassResult read = manualimport::ReadLineFiles({book}, false, control);
  // Checked before the table and sources are moved out of the result, so that a failed read stops
  // the test with the reader's own error.
  ASSERT_EQ(read.end, database::TaskEnd::Completed) << read.error;
  // Table and sources come from the same read and belong together: the sources lead from a row of
  // the table back to its file, sheet and cell.
  M::DSdata = std::make_shared<Dataset>(std::move(read.table));
  M::DSsources = std::make_shared<const manualimport::RowSources>(std::move(read.sources));
  M::fManualFiles = {book};
  M::sIMPtype = "KOB";
  M::sSHAREkoba = {"BV1", "2024", "G1"};
  WindowMANUALimpMutations w;
  // Column B is window column 2 because of the tick column, and sheet row 2 is window row 1.
  EXPECT_EQ(w.LBdataIN->item(1, 2)->text(), "#N/A");
  w.SetCurrentColumn(1);
  w.LBdataIN_ContextualMenuItemSelected("Rekening ID (accID)");
  w.SetCurrentColumn(2);
  w.LBdataIN_ContextualMenuItemSelected("Saldo boekjaar");
  w.show();
  QTest::mouseClick(w.PBconverteer, Qt::LeftButton);
  EXPECT_EQ(said_.messages().back(), "Niet alle saldi zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het "
                                     "bestand aan:\ncel B2 van blad Blad1 in saldi.xlsx bevat de foutwaarde #N/A");
  EXPECT_NE(w.result(), QDialog::Accepted);
  // TearDown leaves DSsources alone. If it stayed filled, a later test with rows built in memory
  // would still have this workbook's sources.
  M::DSsources = std::make_shared<const manualimport::RowSources>();
}

// Chooses a role the way a user does: a right-click on the column's head
// opens the role menu; the group and then the role are picked by keys.
void ChooseRole(WindowMANUALimpMutations& w, int column, const QString& group, const QString& caption) {
  // The timer has to be set before the right-click is sent. The open menu runs its own event loop
  // and holds up sendEvent until it closes, so the picking must happen from within that loop.
  // Group and caption are captured by value.
  QTimer::singleShot(0, [group, caption] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (a->text() == group) menu->setActiveAction(a);
    // The right arrow key opens the submenu of the active action, which then becomes the active
    // popup.
    QTest::keyClick(menu, Qt::Key_Right);
    auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(sub, nullptr);
    // If the submenu did not open, the active popup is still the first menu; this check stops the
    // role from being searched among the groups.
    ASSERT_NE(sub, menu);
    for (QAction* a : sub->actions())
      if (a->text() == caption) sub->setActiveAction(a);
    // Return triggers the role and closes the menus, which ends the menu's event loop and lets the
    // right-click below return.
    QTest::keyClick(sub, Qt::Key_Return);
  });
  QHeaderView* head = w.LBdataIN->horizontalHeader();
  // A point four pixels inside the section at half its height. The event needs it relative to the
  // viewport, and as a global position too.
  const QPoint at(head->sectionViewportPosition(column) + 4, head->height() / 2);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, head->viewport()->mapToGlobal(at));
  QApplication::sendEvent(head->viewport(), &event);
}

// A client's journal with a title, two header rows and a totals row, read
// from its workbook, mapped, ticked off and written in the real window: the
// totals row left unticked is refused by its empty date; ticked off too,
// every line is stored and the trial balance is the sheet's own sum.
TEST_F(MappingWindow, AJournalWithTitleHeadsAndTotalsIsMappedTickedAndWritten) {
  const auto book = dir_ / "journaal.xlsx";
  // Inline strings keep the text in the cell itself, so the workbook needs no shared strings part.
  const auto text = [](const char* ref, const char* t) {
    return std::string(R"(<c r=")") + ref + R"(" t="inlineStr"><is><t>)" + t + "</t></is></c>";
  };
  // The style is an index into cellXfs of styles.xml: 0 is the general format and 1 is number
  // format 14, a date. Without style 1 the value 45322 would be a plain number; with it, it is
  // 2024-01-31.
  const auto number = [](const char* ref, const char* v, int style = 0) {
    return std::string(R"(<c r=")") + ref + R"(" s=")" + std::to_string(style) + R"("><v>)" + v + "</v></c>";
  };
  // Sheet row 1 is the title, rows 2 and 3 are the header, rows 4 and 5 the two bookings and row 6
  // the total. Row 6 has no cell in column A.
  test::WriteXlsxParts(
      book, {{"xl/styles.xml", R"(<styleSheet><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)"},
             {"xl/worksheets/sheet1.xml",
              test::SheetXml("<row r=\"1\">" + text("A1", "Mutaties Bakker BV 2024") + "</row><row r=\"2\">" +
                             text("A2", "Datum") + text("B2", "Rekening") + text("C2", "Omschrijving") +
                             text("D2", "Bedrag") + "</row><row r=\"3\">" + text("D3", "(EUR)") +
                             "</row><row r=\"4\">" + number("A4", "45322", 1) + text("B4", "4000") +
                             text("C4", "Huur") + "<c r=\"D4\"><f>100/3</f><v>33.333333333333336</v></c>" +
                             "</row><row r=\"5\">" + number("A5", "45322", 1) + text("B5", "1000") +
                             text("C5", "Huur") + number("D5", "-33.333333333333336") + "</row><row r=\"6\">" +
                             text("B6", "Totaal") + "<c r=\"D6\"><f>SUM(D4:D5)</f><v>0</v></c></row>")}});
  database::TaskControl control;
  manualimport::LinePassResult read = manualimport::ReadLineFiles({book}, false, control);
  ASSERT_EQ(read.end, database::TaskEnd::Completed) << read.error;
  M::DSdata = std::make_shared<Dataset>(std::move(read.table));
  M::DSsources = std::make_shared<const manualimport::RowSources>(std::move(read.sources));
  M::fManualFiles = {book};
  M::sIMPtype = "MUT";
  std::vector<std::string> taskMessages;
  // The window gets a runner that carries the task to its end before it returns, so the outcome is
  // known as soon as the click is over. It takes the task's code from iTaskprogressBar, opens the
  // task and runs it with the same state, and keeps a message only when there is one.
  WindowMANUALimpMutations w(nullptr, [&taskMessages] {
    filters::TaskState state;
    const std::int64_t code = DECLenFUNCTIES::iTaskprogressBar.load();
    filters::OpenTask(code, state);
    filters::TaskResult r = filters::RunTaskCode(code, state);
    if (!r.message.empty()) taskMessages.push_back(r.message);
    return r;
  });
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // A formula's 100/3 as the sheet shows it: 15 significant digits.
  EXPECT_EQ(w.LBdataIN->item(3, 4)->text(), "33,3333333333333");
  ChooseRole(w, 1, "Datum", "Boekdatum (trDt)");
  ChooseRole(w, 2, "Grootboek", "Rekening ID (accID)");
  ChooseRole(w, 3, "Transactiedetails", "Regelomschrijving (desc)");
  ChooseRole(w, 4, "Bedragen", "Bedrag (amnt)");
  // Entry 0 stays empty because it belongs to the tick column, which can have no role in the
  // written data.
  ASSERT_EQ(std::vector<std::string>(M::sHEAD.begin(), M::sHEAD.begin() + 5),
            (std::vector<std::string>{"", "trDt", "accID", "desc", "amnt"}));
  // Uses the keyboard as a user would: the space bar toggles the box of the current cell. A second
  // call for the same row would untick it again.
  const auto tick = [&w](int row) {
    w.LBdataIN->setCurrentCell(row, 0);
    QTest::keyClick(w.LBdataIN, Qt::Key_Space);
  };
  // Window rows 0 to 2 are the title and both header rows; the totals row, window row 5, is left
  // in on purpose.
  for (int row : {0, 1, 2}) tick(row);
  QTest::mouseClick(w.PBconverteer, Qt::LeftButton);
  // A6 does not exist in the sheet, yet the message can still name it as an empty cell. One
  // refused row stops the whole import, so the two good bookings are not stored either.
  EXPECT_EQ(taskMessages, (std::vector<std::string>{
                              "De taak \"Importeren en converteren naar database\" is mislukt: Niet alle "
                              "rekeningen, datums en bedragen zijn te lezen. Er is niets ingelezen. Zet de rij "
                              "uit of pas het bestand aan:\ncel A6 van blad Blad1 in journaal.xlsx: datum ontbreekt "
                              "(lege cel)"}));
  EXPECT_NE(w.result(), QDialog::Accepted);
  // The same window is used again; the three earlier ticks still count, so only the totals row has
  // to be added.
  tick(5);
  EXPECT_EQ(M::DSdata.get()->Cell(6, 1), "1");
  QTest::mouseClick(w.PBconverteer, Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  db::Connection c(M::fTargetDatabase);
  // Amounts are stored without a sign and amntTp holds the side: 33.33 becomes D and -33.33
  // becomes C. The comparison gives "1" when the stored amount has the 15 digits the window shows,
  // not the 33.333333333333336 of the file.
  EXPECT_EQ(test::QueryRows(c, "SELECT trDt, accID, desc, amnt = 33.3333333333333, amntTp FROM Transactieregels ORDER BY rowid"),
            (test::Rows{{"2024-01-31", "4000", "Huur", "1", "D"}, {"2024-01-31", "1000", "Huur", "1", "C"}}));
  ADFanalyse a;
  a.fDatabase = M::fTargetDatabase;
  const Dataset tb = a.DSanalyse(1);
  ASSERT_EQ(tb.rowcount, 2);
  std::map<std::string, double> saldo;
  // Column 1 of the result is used as the account and column 8 as its balance; rows count from 1.
  for (std::int64_t r = 1; r <= tb.rowcount; ++r) saldo[tb.GetCell(r, 1)] = std::stod(tb.GetCell(r, 8));
  // Needed before the lookups below, because operator[] on a map would quietly add a missing
  // account with balance 0.
  ASSERT_EQ(saldo.size(), 2u);
  // The stored amount differs from 100/3 by about 3e-14 through the rounding to 15 digits, far
  // below the tolerance of 1e-9.
  EXPECT_NEAR(saldo["1000"], -100.0 / 3, 1e-9);
  EXPECT_NEAR(saldo["4000"], 100.0 / 3, 1e-9);
  M::DSsources = std::make_shared<const manualimport::RowSources>();
}

// A ledger card whose description is merged down over two lines, driven
// through the window: the line under the merge is refused by its cell; the
// user ticks it off, and the other lines are stored with the time of day
// their date cell shows.
TEST_F(MappingWindow, ADescriptionMergedDownOverLinesIsRefusedByItsCell) {
  const auto book = dir_ / "kaart.xlsx";
  const auto text = [](const char* ref, const char* t) {
    return std::string(R"(<c r=")") + ref + R"(" t="inlineStr"><is><t>)" + t + "</t></is></c>";
  };
  const auto number = [](const char* ref, const char* v, int style = 0) {
    return std::string(R"(<c r=")") + ref + R"(" s=")" + std::to_string(style) + R"("><v>)" + v + "</v></c>";
  };
  // The worksheet is written out in full because mergeCells has to come after sheetData. Number
  // format 22 is a date with time: in 45322.75 the fraction is three quarters of a day, so A2 is
  // 2024-01-31 18:00. 45351 is 2024-02-29.
  test::WriteXlsxParts(
      book,
      {{"xl/styles.xml", R"(<styleSheet><cellXfs><xf numFmtId="0"/><xf numFmtId="22"/></cellXfs></styleSheet>)"},
       {"xl/worksheets/sheet1.xml",
        R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        "<row r=\"1\">" + text("A1", "Datum") + text("B1", "Rekening") + text("C1", "Omschrijving") + text("D1", "Bedrag") +
            "</row><row r=\"2\">" + number("A2", "45322.75", 1) + text("B2", "4000") + text("C2", "Huur") +
            number("D2", "600") + "</row><row r=\"3\">" + number("A3", "45351", 1) + text("B3", "4000") +
            "<c r=\"C3\"/>" + number("D3", "600") + "</row><row r=\"4\">" + number("A4", "45351", 1) +
            text("B4", "1000") + text("C4", "Kas") + number("D4", "-600") +
            "</row></sheetData><mergeCells><mergeCell ref=\"C2:C3\"/></mergeCells></worksheet>"}});
  database::TaskControl control;
  manualimport::LinePassResult read = manualimport::ReadLineFiles({book}, false, control);
  ASSERT_EQ(read.end, database::TaskEnd::Completed) << read.error;
  M::DSdata = std::make_shared<Dataset>(std::move(read.table));
  M::DSsources = std::make_shared<const manualimport::RowSources>(std::move(read.sources));
  M::fManualFiles = {book};
  M::sIMPtype = "MUT";
  std::vector<std::string> taskMessages;
  WindowMANUALimpMutations w(nullptr, [&taskMessages] {
    filters::TaskState state;
    const std::int64_t code = DECLenFUNCTIES::iTaskprogressBar.load();
    filters::OpenTask(code, state);
    filters::TaskResult r = filters::RunTaskCode(code, state);
    if (!r.message.empty()) taskMessages.push_back(r.message);
    return r;
  });
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.LBdataIN->item(1, 1)->text(), "2024-01-31 18:00");
  ChooseRole(w, 1, "Datum", "Boekdatum (trDt)");
  ChooseRole(w, 2, "Grootboek", "Rekening ID (accID)");
  ChooseRole(w, 3, "Transactiedetails", "Regelomschrijving (desc)");
  ChooseRole(w, 4, "Bedragen", "Bedrag (amnt)");
  const auto tick = [&w](int row) {
    w.LBdataIN->setCurrentCell(row, 0);
    QTest::keyClick(w.LBdataIN, Qt::Key_Space);
  };
  // Ticks off the header row; the three lines below it stay in.
  tick(0);
  QTest::mouseClick(w.PBconverteer, Qt::LeftButton);
  // In a merged range only the first cell holds the value, so C3 is empty in the file although a
  // spreadsheet shows "Huur" across both lines. The message names the range, so the user can find
  // the cause.
  EXPECT_EQ(taskMessages, (std::vector<std::string>{
                              "De taak \"Importeren en converteren naar database\" is mislukt: Niet alle "
                              "rekeningen, datums en bedragen zijn te lezen. Er is niets ingelezen. Zet de rij "
                              "uit of pas het bestand aan:\ncel C3 van blad Blad1 in kaart.xlsx: waarde ontbreekt "
                              "(lege cel); de cel hoort bij de samengevoegde cellen C2:C3, waarvan alleen de eerste "
                              "cel de waarde heeft (maak de samenvoeging ongedaan en vul elke rij)"}));
  EXPECT_NE(w.result(), QDialog::Accepted);
  // Window row 2 is sheet row 3, the line with the empty C3. The lines left are 600 debit and 600
  // credit, so they still balance.
  tick(2);
  QTest::mouseClick(w.PBconverteer, Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  db::Connection c(M::fTargetDatabase);
  // trDt has the day alone, although the window shows 18:00 for the first line.
  EXPECT_EQ(test::QueryRows(c, "SELECT trDt, accID, desc, amnt, amntTp FROM Transactieregels ORDER BY rowid"),
            (test::Rows{{"2024-01-31", "4000", "Huur", "600.0", "D"}, {"2024-02-29", "1000", "Kas", "600.0", "C"}}));
  M::DSsources = std::make_shared<const manualimport::RowSources>();
}

}  // namespace
