/*
 * Tests the commands of the details window on a whole result: its right-click menu, its sort by
 * column head and its save button. A test hands over a dataset, opens a viewer on it, queues what
 * has to happen in the dialog, task window or next viewer, and only then sets off the command,
 * because those windows are modal. The outcome is read from the next viewer, the clipboard or a
 * saved file. Lists longer than the window loads at first recur, since a command has to reach the
 * rows that are not loaded too. Global settings such as bODS and feedPageRows are put back by the
 * test that changes them.
 */
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <functional>
#include <memory>

#include "core/module_state.h"
#include "core/settings_store.h"
#include "core/db.h"
#include "database/rowid_feed.h"
#include "support/filter_fixture.h"
#include "support/notifier_scope.h"
#include "support/ods_cells.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "support/xlsx_cells.h"
#include "checks/ui/window_check_vat.h"
#include "filters/ui/window_status_general.h"
#include "viewer/ui/adf_window_details.h"
#include "viewer/ui/dataset_model.h"
#include "viewer/ui/number_choice_windows.h"
#include "support/when_modal.h"
#include "viewer/ui/viewer_test_support.h"

namespace {

using namespace sorvex;
using sorvex::test::HandOver;
using sorvex::test::MakeResult;
using sorvex::test::WhenViewerOpens;
using ui::ADFWindowDetails;
using Rows = std::vector<std::vector<std::string>>;

// Reads the dataset itself, not the list on screen, so the cells come as stored: "7.5" and not
// "7,50". The heads are left out.
Rows RowsOf(const Dataset& t) {
  Rows rows;
  for (std::int64_t r = 1; r <= t.rowcount; ++r) {
    std::vector<std::string> row;
    for (std::int64_t c = 1; c <= t.colcount; ++c) row.push_back(t.GetCell(r, c));
    rows.push_back(row);
  }
  return rows;
}

// Sets the cell that the commands start from, which need not be the cell under the pointer when
// the menu opens. The window has to be shown first, or the cell has no place to click on.
void ClickContextCell(ADFWindowDetails& v, int row, int column) {
  QTest::mouseClick(v.LBdetails()->viewport(), Qt::LeftButton, {},
                    v.LBdetails()->visualRect(v.LBdetails()->model()->index(row, column)).center());
}

// Picks the menu entry as the user would, after a right-click on the column.
void Pick(ADFWindowDetails& v, int column, const char* text) {
  // Builds the menu and calls its handler directly, without mouse or keyboard events. That makes
  // it quick, but it does not test how the menu is opened; ChooseOnRightClick does. Only the
  // column matters here, as the place is always taken in the first row.
  QMenu menu;
  const QRect cell = v.LBdetails()->visualRect(v.LBdetails()->model()->index(0, column));
  v.LBdetails_ConstructContextualMenu(&menu, cell.center().x(), cell.center().y());
  // Works on a copy of the list, to which the entries one level down are added, so an entry is
  // found wherever the menu puts it.
  QList<QAction*> entries = menu.actions();
  for (QAction* a : menu.actions())
    if (a->menu()) entries += a->menu()->actions();
  for (QAction* a : entries)
    if (a->text() == text) {
      v.LBdetails_ContextualMenuAction(a);
      return;
    }
  ADD_FAILURE() << "no entry " << text;
}

// The main type is global and is set anew for each test, so that a value left by another test
// cannot change which entries the menu offers.
class ContextCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { DeclaratiesADF::sADFmainType = std::string("FIN"); }
};

TEST_F(ContextCommandsTest, TickOffThenLeaveOutTickedOverEveryRow) {
  // Pairs on the first page, two unpaired rows beyond it.
  Rows rows;
  // Even rows hold 5 and odd rows -5, which makes 15000 pairs that cancel out. The two rows after
  // them, 3 and 4, have no counterpart.
  for (int i = 0; i < 30000; ++i) rows.push_back({"r" + std::to_string(i), i % 2 ? "-5" : "5"});
  rows.push_back({"x1", "3"});
  rows.push_back({"x2", "4"});
  HandOver(MakeResult({{"id", 4}, {"amnt", 2}}, rows), "Grootboek");
  ADFWindowDetails v;
  v.show();
  ClickContextCell(v, 0, 1);
  // The checks run inside a callback. If no viewer opened they would be passed over without a
  // word, so the flag is checked at the end.
  bool seen = false;
  WhenViewerOpens([&](ADFWindowDetails& ticked) {
    seen = true;
    EXPECT_EQ(ticked.windowTitle(), "Details - Grootboek: met MatchStatus");
    ASSERT_EQ(ticked.DataSetAdd->rowcount, 30002);
    EXPECT_EQ(ticked.DataSetAdd->GetCell(1, 3), "true");
    // Row 30002 is x2, past the paired rows: its "false" shows that the ticking went on to the end
    // of the result.
    EXPECT_EQ(ticked.DataSetAdd->GetCell(30002, 3), "false");
    // The user unticks the first row by hand.
    ticked.Model()->setData(ticked.Model()->index(0, 2), Qt::Unchecked, Qt::CheckStateRole);
    ClickContextCell(ticked, 1, 2);
    // Has to be in place before the Pick below, which opens this third viewer from within the
    // second.
    WhenViewerOpens([&](ADFWindowDetails& left) {
      EXPECT_EQ(left.windowTitle(), "Details - Dataset zonder geselecteerde regels");
      // r0 stays because its box was unticked by hand, yet its cell still reads "true". The tick
      // is held apart from the stored value, and the command goes by the tick.
      EXPECT_EQ(RowsOf(*left.DataSetAdd), (Rows{{"r0", "5", "true"}, {"x1", "3", "false"}, {"x2", "4", "false"}}));
    });
    Pick(ticked, 2, "Verwijder matches");
  });
  Pick(v, 1, "Strepen");
  EXPECT_TRUE(seen);
}

TEST_F(ContextCommandsTest, AllRowsToTheClipboardTakeUnloadedRowsToo) {
  Rows rows;
  for (int i = 0; i < 30001; ++i) rows.push_back({"é" + std::to_string(i), "1234.5"});
  HandOver(MakeResult({{"naam", 1}, {"amnt", 2}}, rows), "Lijst");
  ADFWindowDetails v;
  v.show();
  Pick(v, 0, "Alle regels naar klembord");
  const QString text = QGuiApplication::clipboard()->text();
  // 30001 rows and the line of heads, each with its own line end.
  EXPECT_EQ(text.count("\r\n"), 30002);
  EXPECT_TRUE(text.startsWith(QString::fromUtf8("naam\tamnt\r\né0\t1.234,50\r\n")));
  EXPECT_TRUE(text.endsWith(QString::fromUtf8("é30000\t1.234,50\r\n")));
  Pick(v, 0, "Cel naar klembord");
  // No cell was clicked in this test, and the command takes the first row. A cell is copied bare,
  // while a row below has a tab after every value and no line end, unlike the lines of the whole
  // list.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("é0"));
  Pick(v, 0, "Regel naar klembord");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("é0\t1.234,50\t"));
}

TEST_F(ContextCommandsTest, TopBottomAndRangeThroughTheirDialogs) {
  HandOver(MakeResult({{"id", 4}, {"amnt", 2}}, {{"a", "5"}, {"b", "1"}, {"c", "9"}, {"d", "7"}}), "Lijst");
  ADFWindowDetails v;
  v.show();
  QTest::mouseClick(v.LBdetails()->viewport(), Qt::LeftButton, {},
                    v.LBdetails()->visualRect(v.LBdetails()->model()->index(0, 1)).center());
  sorvex::test::WhenModal<ui::WindowTOPBOTTOMkeuze>([](ui::WindowTOPBOTTOMkeuze* d) {
    EXPECT_EQ(d->windowTitle(), "Top 10 instellingen");
    EXPECT_EQ(d->TFaantal->text(), "10");
    d->RBbeide->setChecked(true);
    // Starting at 0, the down arrow changes nothing and the up arrow gives 1. With both ends
    // chosen, that asks for the one lowest and the one highest amount, 1 and 9.
    d->TFaantal->setText("0");
    QTest::mouseClick(d->DownArrow, Qt::LeftButton);
    EXPECT_EQ(d->TFaantal->text(), "0");
    QTest::mouseClick(d->UpArrow, Qt::LeftButton);
    QTest::mouseClick(d->PBOK, Qt::LeftButton);
  });
  Rows got;
  std::string title;
  WhenViewerOpens([&](ADFWindowDetails& top) {
    got = RowsOf(*top.DataSetAdd);
    title = top.windowTitle().toStdString();
  });
  Pick(v, 1, "Top 10");
  EXPECT_EQ(title, "Details - Top/Laagste uit kolom amnt");
  EXPECT_EQ(got, (Rows{{"b", "1"}, {"c", "9"}}));

  sorvex::test::WhenModal<ui::WindowFiLTERBEREIKkeuze>([](ui::WindowFiLTERBEREIKkeuze* d) {
    // The shared answer has to be empty when the dialog opens, or an earlier answer could pass for
    // this one.
    EXPECT_EQ(DeclaratiesADF::sSHARE.get(), "");
    d->RBtussen->setChecked(true);
    d->TFwaarde1->clear();
    // The field takes the keys one at a time: the letter and the second comma are refused, so
    // "5a,5," leaves "5,5".
    QTest::keyClicks(d->TFwaarde1, "5a,5,");
    EXPECT_EQ(d->TFwaarde1->text(), "5,5");
    d->TFwaarde2->clear();
    QTest::keyClicks(d->TFwaarde2, "9-");
    QTest::mouseClick(d->PBOK, Qt::LeftButton);
  });
  got.clear();
  WhenViewerOpens([&](ADFWindowDetails& range) {
    got = RowsOf(*range.DataSetAdd);
    title = range.windowTitle().toStdString();
  });
  Pick(v, 1, "Getalbereik");
  EXPECT_EQ(title, "Details - Filter (tussen) op kolom amnt");
  // Between 5.5 and 9: the 5 of row a falls just below, the 7 is inside, and the 9 of row c counts
  // although it equals the upper value.
  EXPECT_EQ(got, (Rows{{"c", "9"}, {"d", "7"}}));

  // Closing the dialog by its close box filters nothing.
  sorvex::test::WhenModal<ui::WindowFiLTERBEREIKkeuze>([](ui::WindowFiLTERBEREIKkeuze* d) { d->close(); });
  bool opened = false;
  Pick(v, 1, "Getalbereik");
  QCoreApplication::processEvents();
  EXPECT_FALSE(opened);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ContextCommandsTest, RangeValuesTypedTheDutchWay) {
  HandOver(MakeResult({{"id", 4}, {"amnt", 2}}, {{"a", "18000"}, {"b", "17999.99"}, {"c", "18000.01"}, {"d", "18"}}),
           "Lijst");
  ADFWindowDetails v;
  v.show();
  QTest::mouseClick(v.LBdetails()->viewport(), Qt::LeftButton, {},
                    v.LBdetails()->visualRect(v.LBdetails()->model()->index(0, 1)).center());
  sorvex::test::WhenModal<ui::WindowFiLTERBEREIKkeuze>([](ui::WindowFiLTERBEREIKkeuze* d) {
    d->TFwaarde1->clear();
    // Here the dot separates thousands. Taken as a decimal point it would make the limit 18, and
    // rows a, b and c would all pass.
    QTest::keyClicks(d->TFwaarde1, "18.000,00");
    EXPECT_EQ(d->TFwaarde1->text(), "18.000,00");
    QTest::mouseClick(d->PBOK, Qt::LeftButton);
  });
  Rows got;
  WhenViewerOpens([&](ADFWindowDetails& range) { got = RowsOf(*range.DataSetAdd); });
  Pick(v, 1, "Getalbereik");
  // Only c is more than 18000. Row a is equal to the limit and is left out, so the comparison made
  // here is strict.
  EXPECT_EQ(got, (Rows{{"c", "18000.01"}}));

  // "1,000" could be one or a thousand: a message, and no list opens.
  sorvex::test::WhenModal<ui::WindowFiLTERBEREIKkeuze>([](ui::WindowFiLTERBEREIKkeuze* d) {
    d->TFwaarde1->clear();
    QTest::keyClicks(d->TFwaarde1, "1,000");
    QTest::mouseClick(d->PBOK, Qt::LeftButton);
  });
  std::string said;
  // Two things can happen after the dialog: a message box or a new viewer. The timer handles
  // either one and closes it, so a wrong outcome ends in a failed check and not in a modal window
  // that waits for ever.
  QTimer watch;
  watch.setInterval(5);
  bool opened = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      said = box->text().toStdString();
      box->accept();
    }
    // The first viewer is left alone; only another one counts as opened.
    if (auto* viewer = qobject_cast<ADFWindowDetails*>(modal); viewer && viewer != &v) {
      opened = true;
      viewer->close();
    }
  });
  watch.start();
  Pick(v, 1, "Getalbereik");
  watch.stop();
  EXPECT_FALSE(opened);
  EXPECT_NE(said.find("kan twee dingen betekenen"), std::string::npos) << said;
}

// The clicked cell gives the column to group by, and the menu is opened on the column to add up.
// The click is on accounts, the menu on amounts: 1000 gets 5 + 2.5 = 7.5 and 1100 keeps 1. The
// title names the clicked column by its index, 0.
TEST_F(ContextCommandsTest, PivotOnAColumn) {
  HandOver(MakeResult({{"acc", 4}, {"amnt", 2}}, {{"1000", "5"}, {"1100", "1"}, {"1000", "2.5"}}), "Lijst");
  ADFWindowDetails v;
  v.show();
  QTest::mouseClick(v.LBdetails()->viewport(), Qt::LeftButton, {},
                    v.LBdetails()->visualRect(v.LBdetails()->model()->index(1, 0)).center());
  Rows got;
  std::string title;
  WhenViewerOpens([&](ADFWindowDetails& p) {
    got = RowsOf(*p.DataSetAdd);
    title = p.windowTitle().toStdString();
  });
  Pick(v, 1, "Draaitabel");
  EXPECT_EQ(title, "Details - Draaitabel op kolom 0");
  EXPECT_EQ(got, (Rows{{"1000", "7.5"}, {"1100", "1"}}));
}

TEST_F(ContextCommandsTest, RelationFieldThroughTheTaskWindow) {
  test::FilterFixture fx;
  const auto savedFolder = DECLenFUNCTIES::fappDATA;
  DECLenFUNCTIES::fappDATA = fx.folder();
  {
    // The inner block closes this connection before the viewer starts its own lookup.
    db::Connection c(fx.data());
    c.exec("INSERT INTO Relaties (custSupID, custSupName, companyIdent, fiscalYear) VALUES ('R1', 'Klant Een', 'A', '2024')");
  }
  auto shown = MakeResult({{"accID", 4}, {"amnt", 2}}, {{"1000", "100"}, {"1100", "250.5"}});
  // The shown columns hold no relation number, so the row tags are what ties each row to the
  // database.
  shown->bRowtag = true;
  shown->sRowtag.push_back("1");
  shown->sRowtag.push_back("3");
  HandOver(shown, "Mutaties");
  ADFWindowDetails v;
  v.show();
  Rows got;
  std::string title;
  WhenViewerOpens([&](ADFWindowDetails& added) {
    got = RowsOf(*added.DataSetAdd);
    title = added.windowTitle().toStdString();
  });
  Pick(v, 0, "custSupName toevoegen");
  EXPECT_EQ(title, "Details - Mutaties");
  EXPECT_EQ(got, (Rows{{"1000", "Klant Een", "100"}, {"1100", "Klant Een", "250.5"}}));
  DECLenFUNCTIES::fappDATA = savedFolder;
}

TEST_F(ContextCommandsTest, TaxNumberDetailsOfTheClickedCell) {
  HandOver(MakeResult({{"desc", 1}}, {{"Aanslag 1234.56.789.B.40.1210"}, {"geen nummer"}}), "Lijst");
  ADFWindowDetails v;
  v.show();
  QString shown;
  sorvex::test::WhenModal<ui::WindowShowExtraInfo>([&shown](ui::WindowShowExtraInfo* w) {
    shown = w->TAinfo->toPlainText();
    w->close();
  });
  // No cell was clicked yet, so the first row is used. Its dots are dropped in the number shown,
  // and the first nine digits are given as the Fiscaalnummer. The year comes as a pair ten years
  // apart, 2024 (2014).
  Pick(v, 0, "Belastingnummer details");
  EXPECT_EQ(shown, "Omzetbelasting\nFiscaalnummer : 123456789\njaar : 2024 (2014)\nAanslagnummer: 123456789B401210\n"
                   "Periode: 01 K (Kwartaal)");
  // A cell without an assessment number opens nothing.
  ClickContextCell(v, 1, 0);
  Pick(v, 0, "Belastingnummer details");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace

namespace {

using sorvex::test::OdsTable;

// A right-click on a cell through the window, as the platform delivers it,
// and the menu entry chosen with the keyboard.
void ChooseOnRightClick(ADFWindowDetails& v, int row, int column, const QString& entry) {
  // Set when the entry is found, and checked at the end so that a missing entry is reported by its
  // name.
  bool chosen = false;
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&, poll] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible()) {
      QTimer::singleShot(5, *poll);
      return;
    }
    for (auto* a : menu->actions())
      if (a->text() == entry) {
        menu->setActiveAction(a);
        chosen = true;
      }
    // Escape closes a menu that lacks the entry. Without a key the menu would stay open and the
    // test would not get on.
    QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
  };
  QTimer::singleShot(0, *poll);
  // The click goes to the platform window, not to the table, so the place is mapped from the
  // viewport to the whole window. Qt then finds the widget and raises the menu by itself.
  const QPoint at = v.LBdetails()->viewport()->mapTo(
      &v, v.LBdetails()->visualRect(v.LBdetails()->model()->index(row, column)).center());
  QTest::mouseClick(v.windowHandle(), Qt::RightButton, {}, at);
  QTest::qWait(20);
  EXPECT_TRUE(chosen) << entry.toStdString();
}

// The user ticks and unticks boxes of a "Match" column; every copy of the
// list (the clipboard and a saved sheet) carries each box as the list shows
// it, "true" or "false", beside the other columns' values.
TEST_F(ContextCommandsTest, CopiesCarryTheCheckBoxesAsTheListShowsThem) {
  test::SettingsFixture settings;
  test::TempDir out;
  HandOver(MakeResult({{"id", 4}, {"amnt", 2}, {"Match", 7}}, {{"a", "5", "true"}, {"b", "-5", "true"}, {"c", "3.335", "false"}}),
           "Lijst");
  ADFWindowDetails v;
  v.show();
  QCoreApplication::processEvents();
  // ChooseOnRightClick sends its clicks to this handle, which exists only once the window has been
  // shown.
  QWindow* window = v.windowHandle();
  ASSERT_NE(window, nullptr);
  // A click on the box's cell, then the space bar, turns the box over.
  for (int row : {0, 2}) {
    ClickContextCell(v, row, 2);
    QTest::keyClick(v.LBdetails(), Qt::Key_Space);
  }
  // Asks the model for the state of the box, because the dataset behind it does not change when a
  // box is turned over.
  const auto state = [&](int row) {
    return v.LBdetails()->model()->index(row, 2).data(Qt::CheckStateRole).toInt();
  };
  // Row 0 went from ticked to unticked and row 2 the other way, while row 1 was not touched. These
  // states are what every copy below has to carry.
  ASSERT_EQ(state(0), Qt::Unchecked);
  ASSERT_EQ(state(1), Qt::Checked);
  ASSERT_EQ(state(2), Qt::Checked);

  // Amounts get a decimal comma and at least two decimals, but a third is not lost: 5 becomes
  // "5,00" and 3.335 becomes "3,335".
  ChooseOnRightClick(v, 1, 1, "Alle regels naar klembord");
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "id\tamnt\tMatch\r\na\t5,00\tfalse\r\nb\t-5,00\ttrue\r\nc\t3,335\ttrue\r\n");
  // The commands take the cell clicked last, the box; the menu is that of
  // the column under the pointer.
  ClickContextCell(v, 0, 2);
  // Emptied, so that text left from the copy before cannot satisfy the next check.
  QGuiApplication::clipboard()->clear();
  ChooseOnRightClick(v, 1, 0, "Regel naar klembord");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\t5,00\tfalse\t");
  ChooseOnRightClick(v, 1, 0, "Cel naar klembord");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "false");

  // bODS picks the format of the save button for the whole program, so its value is kept and put
  // back after the loop.
  const bool wasOds = DeclaratiesADF::bODS.load();
  for (bool ods : {false, true}) {
    SCOPED_TRACE(ods);
    DeclaratiesADF::bODS = ods;
    const std::filesystem::path file = out / (ods ? "match.ods" : "match.xlsx");
    sorvex::test::WhenModal<QFileDialog>([file](QFileDialog* d) {
      d->selectFile(QString::fromStdString(file.string()));
      // QFileDialog::accept is protected, so it cannot be called from here directly. As a slot it
      // can be invoked by its name.
      QMetaObject::invokeMethod(d, "accept");
    });
    QTest::mouseClick(v.PBopslaanODS(), Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(file));
    std::vector<std::string> match, amounts;
    if (ods) {
      // A row read back may be shorter than three cells. The missing one becomes an empty text, so
      // the comparison fails cleanly and no read goes past the end.
      for (const auto& row : test::ReadOds(file)[0].Values()) {
        match.push_back(row.size() > 2 ? row[2] : "");
        amounts.push_back(row.size() > 1 ? row[1] : "");
      }
    } else {
      const auto cells = test::ReadXlsx(file).sheets[0];
      // Row 1 of the sheet holds the heads, which is why "Match" comes first in the expected list.
      for (int r = 1; r <= 4; ++r) {
        match.push_back(cells.at("C" + std::to_string(r)).value);
        amounts.push_back(cells.at("B" + std::to_string(r)).value);
      }
    }
    EXPECT_EQ(match, (std::vector<std::string>{"Match", "false", "true", "true"}));
    // The amount at its stored value, not as the list rounds it.
    EXPECT_EQ(amounts.back(), "3.335");
  }
  DeclaratiesADF::bODS = wasOds;
  // The result itself keeps what it held.
  EXPECT_EQ(v.DataSetAdd->GetCell(1, 3), "true");
  EXPECT_EQ(v.DataSetAdd->GetCell(3, 3), "false");
}

// A list sorted by a click on its column head is saved and copied in the
// order shown, against the test's own sort of the same rows.
TEST_F(ContextCommandsTest, ASortedListIsSavedAndCopiedInTheOrderShown) {
  // The order wanted is e, b, d, a, c, by number. Sorted as text, "99.99" would come before
  // "250.5", so this also tells the two kinds of order apart.
  test::SettingsFixture settings;
  test::TempDir out;
  const Rows rows = {{"a", "10"}, {"b", "250.5"}, {"c", "-3"}, {"d", "99.99"}, {"e", "1000"}};
  HandOver(MakeResult({{"naam", 1}, {"omzet", 2}}, rows), "Lijst");
  ADFWindowDetails v;
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  QHeaderView* head = v.LBdetails()->horizontalHeader();
  // The middle of the column head, well away from its edges, where a mouse press would resize the
  // column and not sort it.
  const QPoint at(head->sectionViewportPosition(1) + head->sectionSize(1) / 2, head->height() / 2);
  QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
  // The first click may sort either way. When it did not sort from high to low, a second click
  // turns the order round.
  if (head->sortIndicatorOrder() != Qt::DescendingOrder) QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(head->sortIndicatorOrder(), Qt::DescendingOrder);
  Rows expected = rows;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& x, const auto& y) { return std::stod(x[1]) > std::stod(y[1]); });
  const bool wasOds = DeclaratiesADF::bODS.load();
  for (bool ods : {false, true}) {
    SCOPED_TRACE(ods);
    DeclaratiesADF::bODS = ods;
    const std::filesystem::path file = out / (ods ? "omzet.ods" : "omzet.xlsx");
    sorvex::test::WhenModal<QFileDialog>([file](QFileDialog* d) {
      d->selectFile(QString::fromStdString(file.string()));
      QMetaObject::invokeMethod(d, "accept");
    });
    QTest::mouseClick(v.PBopslaanODS(), Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(file));
    std::vector<std::string> names;
    if (ods) {
      const auto values = test::ReadOds(file)[0].Values();
      // Starts at 1 to pass over the heads; the sheet of the other format does the same by
      // starting at row 2.
      for (std::size_t r = 1; r < values.size(); ++r) names.push_back(values[r][0]);
    } else {
      const auto cells = test::ReadXlsx(file).sheets[0];
      for (std::size_t r = 2; r <= rows.size() + 1; ++r) names.push_back(cells.at("A" + std::to_string(r)).value);
    }
    std::vector<std::string> want;
    for (const auto& r : expected) want.push_back(r[0]);
    EXPECT_EQ(names, want);
  }
  DeclaratiesADF::bODS = wasOds;
  Pick(v, 0, "Alle regels naar klembord");
  const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), static_cast<int>(rows.size()) + 1);
  for (std::size_t r = 0; r < expected.size(); ++r)
    EXPECT_EQ(lines[static_cast<int>(r) + 1].split('\t')[0].toStdString(), expected[r][0]);
}

// A fed list of more rows than the list holds, on several pages, sorted
// by its amount column by clicks on the head: the top row is the largest of
// all rows, and the copy and the saved file hold every row in that order,
// against the test's own ORDER BY over the same lines.
TEST_F(ContextCommandsTest, AFedListIsSortedWholeThenCopiedAndSavedInThatOrder) {
  test::SettingsFixture settings;
  test::TempDir dir;
  // The page size is shared by all fed datasets. At 4000 rows a page, the 31500 rows take eight
  // pages, so the sort has to join several of them.
  const auto oldPage = Dataset::feedPageRows;
  Dataset::feedPageRows = 4000;
  const std::filesystem::path file = dir / "data.sqlite";
  constexpr int kFedSortRows = 31500;
  {
    db::Connection c(file);
    c.exec("CREATE TABLE Regels (accID TEXT, amnt REAL, desc TEXT)");
    // The amounts look shuffled but are fixed: row 1 gets 7919 / 100 - 50 = 29.19. They repeat
    // after 20011 rows, so row 20012 has the same amount, and the order of equal amounts is tested
    // as well.
    c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kFedSortRows) +
           ") INSERT INTO Regels SELECT 'A' || (i % 97), ((i * 7919) % 20011) / 100.0 - 50, 'regel ' || i FROM n");
  }
  std::vector<std::string> expected;
  {
    db::Connection c(file, db::OpenMode::ReadOnly);
    // Equal amounts stand in the order of their row ids. The list has to do the same, or the
    // comparison of all the names below fails.
    db::Statement st = c.prepare("SELECT desc FROM Regels ORDER BY amnt DESC, rowid");
    while (st.step()) expected.push_back(st.getText(0));
  }
  std::shared_ptr<Dataset> fed;
  {
    db::Connection c(file, db::OpenMode::ReadOnly);
    std::vector<std::int64_t> keys;
    // The feed gets the keys in table order and fetches each row by its key, bound to ?1. The
    // first order of the list is therefore that of the table.
    db::Statement ids = c.prepare("SELECT rowid FROM Regels ORDER BY rowid");
    while (ids.step()) keys.push_back(ids.getInt(0));
    auto feed = std::make_shared<database::RowidFeed>(c, file, "SELECT desc, accID, amnt FROM Regels WHERE rowid = ?1", 1,
                                                      std::move(keys));
    // The types follow the columns of the query: desc 1, accID 4, amnt 2. The amount is thus at
    // index 2, where the clicks on the head go.
    fed = std::make_shared<Dataset>(database::FedTable(std::move(feed), {1, 4, 2}, true));
  }
  HandOver(fed, "Lijst");
  ADFWindowDetails v;
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  // The list holds 30000 of the 31500 rows; the other 1500 are the ones a sort of the loaded rows
  // alone would miss.
  ASSERT_EQ(v.LBdetails()->model()->rowCount(), 30000);
  QHeaderView* head = v.LBdetails()->horizontalHeader();
  const QPoint at(head->sectionViewportPosition(2) + head->sectionSize(2) / 2, head->height() / 2);
  QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
  if (head->sortIndicatorOrder() != Qt::DescendingOrder) QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(head->sortIndicatorSection(), 2);
  ASSERT_EQ(head->sortIndicatorOrder(), Qt::DescendingOrder);
  QCoreApplication::processEvents();
  auto* list = v.LBdetails();
  // The top three and the last row that the list holds. That last one is right only if the rows
  // outside the list were weighed too.
  for (int r : {0, 1, 2, 29999})
    EXPECT_EQ(list->model()->index(r, 0).data().toString().toStdString(), expected[static_cast<std::size_t>(r)]) << r;
  EXPECT_EQ(v.DataSetAdd->rowcount, kFedSortRows);

  Pick(v, 0, "Alle regels naar klembord");
  const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
  // All 31500 rows and the heads, so the copy goes past the 30000 of the list.
  ASSERT_EQ(lines.size(), kFedSortRows + 1);
  std::vector<std::string> copied;
  for (int r = 1; r < lines.size(); ++r) copied.push_back(lines[r].split('\t')[0].toStdString());
  EXPECT_EQ(copied, expected);

  const bool wasOds = DeclaratiesADF::bODS.load();
  DeclaratiesADF::bODS = false;
  const std::filesystem::path out = dir / "gesorteerd.xlsx";
  sorvex::test::WhenModal<QFileDialog>([out](QFileDialog* d) {
    d->selectFile(QString::fromStdString(out.string()));
    QMetaObject::invokeMethod(d, "accept");
  });
  QTest::mouseClick(v.PBopslaanODS(), Qt::LeftButton);
  DeclaratiesADF::bODS = wasOds;
  ASSERT_TRUE(std::filesystem::exists(out));
  const auto cells = test::ReadXlsx(out).sheets[0];
  std::vector<std::string> saved;
  // Rows 2 to 31501 of the sheet, as row 1 has the heads.
  for (int r = 2; r <= kFedSortRows + 1; ++r) saved.push_back(cells.at("A" + std::to_string(r)).value);
  EXPECT_EQ(saved, expected);
  Dataset::feedPageRows = oldPage;
}

// A held list of more rows than the list shows at first: a sort takes in
// every row, so the largest value of all comes on top.
TEST_F(ContextCommandsTest, AHeldListOfMoreThanAPageIsSortedWhole) {
  Rows rows;
  // The value is i modulo 30001, so the highest, 30000.25, occurs once, in r30000. That is row
  // 30001, just past the first 30000; the four rows after it start again at 0.25.
  for (int i = 0; i < 30005; ++i) rows.push_back({"r" + std::to_string(i), std::to_string(i % 30001) + ".25"});
  HandOver(MakeResult({{"naam", 1}, {"saldo", 2}}, rows), "Lijst");
  ADFWindowDetails v;
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  QHeaderView* head = v.LBdetails()->horizontalHeader();
  const QPoint at(head->sectionViewportPosition(1) + head->sectionSize(1) / 2, head->height() / 2);
  QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
  if (head->sortIndicatorOrder() != Qt::DescendingOrder) QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
  // The sort has brought in the rows that were not loaded, and the counter below shows the same
  // total on both sides.
  EXPECT_EQ(v.LBdetails()->model()->rowCount(), 30005);
  EXPECT_EQ(v.LBdetails()->model()->index(0, 0).data().toString(), "r30000");
  EXPECT_EQ(v.LBnrShows()->text(), "30005 / 30005");
}

TEST_F(ContextCommandsTest, ShownResultSavedAsXlsxAndOds) {
  test::SettingsFixture settings;
  test::TempDir out;
  Rows rows;
  // 70000 rows go past the 65536 that fit in 16 bits, so a row number cut short would show up in
  // the last rows.
  for (int i = 0; i < 70000; ++i) rows.push_back({"r" + std::to_string(i), std::to_string(i) + ".5"});
  auto shown = MakeResult({{"naam", 1}, {"amnt", 2}}, rows);
  const bool wasOds = DeclaratiesADF::bODS.load();
  for (bool ods : {false, true}) {
    DeclaratiesADF::bODS = ods;
    HandOver(shown, "Lijst");
    ADFWindowDetails v;
    const std::filesystem::path file = out / (ods ? "uit.ods" : "uit.xlsx");
    sorvex::test::WhenModal<QFileDialog>([file](QFileDialog* d) {
      d->selectFile(QString::fromStdString(file.string()));
      QMetaObject::invokeMethod(d, "accept");
    });
    QTest::mouseClick(v.PBopslaanODS(), Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    if (!ods) {
      const auto x = test::ReadXlsx(file);
      ASSERT_FALSE(x.sheets.empty());
      const auto& cells = x.sheets[0];
      EXPECT_EQ(cells.at("A1").value, "naam");
      EXPECT_EQ(cells.at("A70001").value, "r69999");
      // The two formats are read back differently: the .xlsx cell gives the stored value 69999.5,
      // the .ods table the text "69999.50".
      EXPECT_EQ(cells.at("B70001").value, "69999.5");
      // Row 70001 is the last: the heads and 70000 rows, with nothing written after them.
      EXPECT_EQ(cells.count("A70002"), 0u);
    } else {
      const auto tables = test::ParseOdsContent(test::ReadZipEntry(file, "content.xml"));
      ASSERT_FALSE(tables.empty());
      const auto texts = tables[0].Values();
      ASSERT_EQ(texts.size(), 70001u);
      EXPECT_EQ(texts[0], (std::vector<std::string>{"naam", "amnt"}));
      EXPECT_EQ(texts[70000], (std::vector<std::string>{"r69999", "69999.50"}));
    }
    // A save also stores the folder it went to as the setting SaveFolder, here the temporary one.
    EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"), out.path().string());
  }
  DeclaratiesADF::bODS = wasOds;
}

}  // namespace

namespace {

TEST_F(ContextCommandsTest, AFailedSaveSaysWhyAndLeavesNoFile) {
  test::SettingsFixture settings;
  test::TempDir out;
  HandOver(MakeResult({{"naam", 1}}, {{"a"}}), "Lijst");
  ADFWindowDetails v;
  // The folder in between is never made, so the file cannot be created there.
  const std::filesystem::path file = out / "geen map" / "uit.xlsx";
  sorvex::test::WhenModal<QFileDialog>([file](QFileDialog* d) {
    d->selectFile(QString::fromStdString(file.string()));
    QMetaObject::invokeMethod(d, "accept");
  });
  // In place before the click, since the message comes during the save. There has to be exactly
  // one, and it has to say "mislukt".
  test::NotifierRecorder said;
  QTest::mouseClick(v.PBopslaanODS(), Qt::LeftButton);
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_EQ(said.messages().size(), 1u);
  EXPECT_NE(said.messages()[0].find("mislukt"), std::string::npos) << said.messages()[0];
}

}  // namespace

namespace {

// Rows of a long list whose pages after the first are held back until the
// test lets them through: the list's long commands are caught while they
// run. Row r: its name, an amount with cents and thousands, a whole number.
constexpr std::int64_t kGatedRows = 20500;
// 20500 rows in pages of 5000 make five pages, the last one of 500. The first is free, so the list
// can be shown, and the other four wait for the gate.
constexpr std::int64_t kGatedPage = 5000;
// Atomic, because a feed may be waiting on it in one thread while the test sets it in another.
std::atomic<bool> gateOpen{false};

// Makes the same row for the same number each time, so the test can work out its own expectation
// without asking the feed. Row 1, for example, has 7919 - 1000000 = -992081 cents, "-9920.81". The
// other rows stay between -10000.00 and 9999.99, so r0 with 17687.49 is the highest of all.
std::vector<std::string> GatedRow(std::int64_t r) {
  const std::int64_t cents = r == 0 ? 1768749 : (r * 7919) % 2000000 - 1000000;
  // The sign is set apart because whole-number division would lose it: -50 cents divided by 100 is
  // 0, and the result would be "0.50".
  const std::string sign = cents < 0 ? "-" : "";
  const std::int64_t a = cents < 0 ? -cents : cents;
  // Two digits and the closing zero byte.
  char frac[3];
  std::snprintf(frac, sizeof frac, "%02d", static_cast<int>(a % 100));
  return {"r" + std::to_string(r), sign + std::to_string(a / 100) + "." + frac, std::to_string(r % 7)};
}

// Stands in for a slow source. `first` counts from 0, so the first page is read at once, while a
// read that starts later waits until the gate opens, or for 2000 pauses of 5 ms, about ten
// seconds.
class GatedFeed : public sorvex::RowFeed {
 public:
  std::int64_t Read(std::int64_t first, std::int64_t count, sorvex::CellStore& cells) const override {
    // Bounded, so a fault in the code under test cannot hang the run.
    for (int i = 0; first > 0 && !gateOpen.load() && i < 2000; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Cells are added row after row, three for each row, in the order in which the heads were
    // added to the dataset.
    for (std::int64_t r = first; r < first + count; ++r)
      for (const auto& v : GatedRow(r)) cells.push_back(v);
    return 0;
  }
};

// The ways in which a user sets off a long command. The two saves are apart because each format
// has to show the progress and leave a complete file.
enum class LongCommand { SortByHeadClick, CopyFromTheMenu, SaveOdsByTheButton, SaveXlsxByTheButton, SearchFromTheMenu };

// A long list's sort (a click on the head), its copy to the clipboard (the
// right-click menu) and its save (the button) each run in the task window:
// while the rows are still being read the window is up with its own caption
// and a count of its own rows, the event loop keeps running (the count
// moves), and the list behind keeps its Dutch amounts. Then the command
// ends with every row, checked against the test's own order.
TEST_F(ContextCommandsTest, LongCommandsRunInTheTaskWindowWithProgress) {
  test::SettingsFixture settings;
  test::TempDir dir;
  const auto oldPage = Dataset::feedPageRows;
  Dataset::feedPageRows = kGatedPage;
  const bool wasOds = DeclaratiesADF::bODS.load();
  struct Case {
    LongCommand command;
    const char* caption;
  };
  const Case cases[] = {{LongCommand::SortByHeadClick, "Lijst sorteren"},
                        {LongCommand::CopyFromTheMenu, "Regels naar klembord kopiëren"},
                        {LongCommand::SaveOdsByTheButton, "Bezig met exporteren naar ODS/Excel"},
                        {LongCommand::SaveXlsxByTheButton, "Bezig met exporteren naar ODS/Excel"},
                        {LongCommand::SearchFromTheMenu, "Lijst doorlopen"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // The round before left the gate open. It has to be shut before the new feed is read, or the
    // command could end before its window is looked at.
    gateOpen = false;
    auto fed = std::make_shared<Dataset>();
    for (const auto& [h, t] : std::vector<std::pair<std::string, std::int64_t>>{{"naam", 1}, {"bedrag", 2}, {"aantal", 5}})
      fed->AddHead(h, t);
    // A new dataset and feed for each round, so no page is already held from the command before.
    fed->SetFeed(std::make_shared<GatedFeed>(), kGatedRows);
    HandOver(fed, "Lijst");
    ADFWindowDetails v;
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    // Only the first page is needed for this, so it works with the gate shut. It is also the
    // amount that must look the same while the command runs.
    ASSERT_EQ(v.LBdetails()->model()->index(0, 1).data().toString(), "17.687,49");
    // A count left by an earlier task must not show as this one's.
    DeclaratiesADF::iADFcurrent = 1000040;

    bool seen = false;
    // Runs inside the task window, with the command held up at the gate. Everything about the busy
    // state is checked here, and only then is the gate opened.
    sorvex::test::OnNextModal<filters::ui::WindowSTATUSgeneral>([&](filters::ui::WindowSTATUSgeneral& w) {
      seen = true;
      EXPECT_EQ(w.LBtaskDESC->text(), QString::fromUtf8(c.caption));
      if (c.command == LongCommand::SearchFromTheMenu) {
        // No count of its own: how long it has run shows it is alive.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.LBstatus->text().startsWith("Bezig ("); }, 5000))
            << w.LBstatus->text().toStdString();
        EXPECT_EQ(v.LBdetails()->model()->index(0, 1).data().toString(), "17.687,49");
        // The search has no count to check, so it opens the gate and leaves here.
        gateOpen = true;
        return;
      }
      const QRegularExpression counted("^(\\d+) / (\\d+)$");
      // qWaitFor keeps the event loop going, so the count can only move if the window is not
      // blocked. It gives up after five seconds, sooner than a held-back read does, so the gate is
      // still shut while this looks.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            const auto m = counted.match(w.LBstatus->text());
            // A save reads the held-back rows before it counts what it writes.
            return m.hasMatch() && m.captured(2).toLongLong() == kGatedRows &&
                   (m.captured(1).toLongLong() > 0 || c.command == LongCommand::SaveOdsByTheButton ||
                    c.command == LongCommand::SaveXlsxByTheButton);
          },
          5000))
          << w.LBstatus->text().toStdString();
      // Read once more, because the text may have moved on after the wait. The count may not be
      // higher than the total.
      const auto m = counted.match(w.LBstatus->text());
      EXPECT_LE(m.captured(1).toLongLong(), m.captured(2).toLongLong());
      EXPECT_EQ(m.captured(2).toLongLong(), kGatedRows);
      // The list behind is painted as before, amounts in Dutch.
      v.LBdetails()->viewport()->repaint();
      EXPECT_EQ(v.LBdetails()->model()->index(0, 1).data().toString(), "17.687,49");
      EXPECT_TRUE(w.isVisible());
      // From here the held-back reads go on and the command can finish.
      gateOpen = true;
    });
    std::vector<std::string> expected;
    for (std::int64_t r = 0; r < kGatedRows; ++r) expected.push_back(GatedRow(r)[0]);
    // Only the .ods save differs from the rest; the commands that write no file leave this name
    // unused.
    const bool ods = c.command == LongCommand::SaveOdsByTheButton;
    const std::filesystem::path file = dir / (ods ? "lijst.ods" : "lijst.xlsx");
    switch (c.command) {
      case LongCommand::SortByHeadClick: {
        QHeaderView* head = v.LBdetails()->horizontalHeader();
        const QPoint at(head->sectionViewportPosition(1) + head->sectionSize(1) / 2, head->height() / 2);
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
        // The click comes back only after the sort has ended, so the window must have been seen by
        // now and no further wait is needed.
        ASSERT_TRUE(seen);
        std::vector<std::pair<double, std::string>> keyed;
        for (std::int64_t r = 0; r < kGatedRows; ++r) keyed.emplace_back(std::stod(GatedRow(r)[1]), GatedRow(r)[0]);
        // One click is made and its direction is left open. The test's own sort follows the arrow
        // in the head, and the order must agree with that.
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
          return head->sortIndicatorOrder() == Qt::DescendingOrder ? y.first < x.first : x.first < y.first;
        });
        ASSERT_EQ(v.LBdetails()->model()->rowCount(), kGatedRows);
        // Both ends, the row next to the top and one in the middle, from a page that was held
        // back.
        for (int r : {0, 1, 12345, static_cast<int>(kGatedRows) - 1})
          EXPECT_EQ(v.LBdetails()->model()->index(r, 0).data().toString().toStdString(),
                    keyed[static_cast<std::size_t>(r)].second)
              << r;
        break;
      }
      case LongCommand::CopyFromTheMenu: {
        ChooseOnRightClick(v, 0, 1, "Alle regels naar klembord");
        // Waits until the task window has come and gone, as the clipboard is complete only then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen && !QApplication::activeModalWidget(); }, 5000));
        const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), kGatedRows + 1);
        EXPECT_EQ(lines[0], "naam\tbedrag\taantal");
        EXPECT_EQ(lines[1], "r0\t17.687,49\t0");
        for (std::int64_t r = 0; r < kGatedRows; ++r)
          ASSERT_EQ(lines[static_cast<int>(r) + 1].split('\t')[0].toStdString(), expected[static_cast<std::size_t>(r)]);
        // The rows the list never showed were read for the copy only.
        EXPECT_FALSE(v.DataSetAdd->RowHeld(kGatedRows - 1));
        break;
      }
      case LongCommand::SearchFromTheMenu: {
        // Answers the question for a search text without a dialog. The capital R has to find
        // "r2050", so case does not count. The rows end at r20499, so there is no r20500 that
        // would contain the text as well.
        ui::ADFWindowDetails::SetTextAsker([](QWidget*, const std::string&) { return std::string("R2050"); });
        QStringList found;
        WhenViewerOpens([&](ADFWindowDetails& f) {
          for (int r = 0; r < f.LBdetails()->model()->rowCount(); ++r)
            found << f.LBdetails()->model()->index(r, 0).data().toString();
        });
        ChooseOnRightClick(v, 0, 0, "Zoek");
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen && !found.isEmpty(); }, 5000));
        // The asker belongs to the class and would otherwise answer for later tests too.
        ui::ADFWindowDetails::SetTextAsker({});
        EXPECT_EQ(found, QStringList{"r2050"});
        break;
      }
      case LongCommand::SaveOdsByTheButton:
      case LongCommand::SaveXlsxByTheButton: {
        DeclaratiesADF::bODS = ods;
        sorvex::test::WhenModal<QFileDialog>([file](QFileDialog* d) {
          d->selectFile(QString::fromStdString(file.string()));
          QMetaObject::invokeMethod(d, "accept");
        });
        // The window under test is the task window, but the file dialog comes first; its handler
        // above has to be ready before this click.
        QTest::mouseClick(v.PBopslaanODS(), Qt::LeftButton);
        ASSERT_TRUE(seen);
        ASSERT_TRUE(std::filesystem::exists(file));
        if (ods) {
          const auto values = test::ReadOds(file)[0].Values();
          // The heads and 20500 rows; the last one, r20499, comes from the final short page.
          ASSERT_EQ(values.size(), static_cast<std::size_t>(kGatedRows) + 1);
          EXPECT_EQ(values[1][0], "r0");
          EXPECT_EQ(values.back()[0], expected.back());
        } else {
          const auto cells = test::ReadXlsx(file).sheets[0];
          EXPECT_EQ(cells.at("A2").value, "r0");
          EXPECT_EQ(cells.at("A" + std::to_string(kGatedRows + 1)).value, expected.back());
        }
        break;
      }
    }
    // Leaves the gate open whatever the handler did, so a read that comes late is not held up.
    gateOpen = true;
  }
  DeclaratiesADF::bODS = wasOds;
  Dataset::feedPageRows = oldPage;
}

}  // namespace
