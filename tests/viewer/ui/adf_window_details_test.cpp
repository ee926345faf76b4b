/*
 * Opens the viewer window on made-up results and checks what it shows and does: title, banner,
 * layout, paging, formats, tooltips, sorting, menus and nested viewers. A test puts a result and
 * its name in shared slots, and the constructor of the next viewer takes them from there, so the
 * hand-over has to come first. Commands such as summing or searching open a further viewer on top,
 * which is examined by a callback registered beforehand. The last tests use results whose rows are
 * read page by page, and hold them to the same outcome as results held in memory.
 */
#include "viewer/ui/adf_window_details.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QWindow>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/module_state.h"
#include "core/platform.h"
#include "core/settings_store.h"
#include "core/user_notifier.h"
#include "core/ui/text_input_window.h"
#include "support/settings_fixture.h"
#include "viewer/code_tooltips.h"
#include "viewer/drill_test_support.h"
#include "viewer/ui/dataset_model.h"
#include "viewer/ui/list_sort_proxy.h"
#include "viewer/ui/drill_down_wiring.h"
#include "viewer/ui/rounded_box.h"
#include "viewer_test_support.h"

using sorvex::test::HandOver;
using sorvex::test::MakeResult;
using sorvex::test::WhenViewerOpens;
using sorvex::ui::ADFWindowDetails;
using sorvex::ui::DatasetModel;

namespace {

// The main kind and the dark switch are shared by the whole process, so each test starts from
// financial data in light mode. The code lookups are taken away again afterwards, or the next test
// would still get its tooltips from them.
class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclaratiesADF::sADFmainType = std::string("FIN");
    sorvex::platform::darkMode = false;
  }
  void TearDown() override {
    sorvex::platform::darkMode = false;
    sorvex::viewer::SetCodeLookups(nullptr);
  }

  static QString Title(const ADFWindowDetails& v) { return v.windowTitle(); }
  // Reads through the model of the list, so the row is a position in the list as it stands, after
  // any sorting, and not a row of the result.
  static QString Cell(const ADFWindowDetails& v, int row, int col, int role = Qt::DisplayRole) {
    return v.LBdetails()->model()->index(row, col).data(role).toString();
  }
  // The middle of a cell in the list's viewport.
  static QPoint CellPoint(const ADFWindowDetails& v, int row, int col) {
    return v.LBdetails()->visualRect(v.LBdetails()->model()->index(row, col)).center();
  }
  // Geometry and mouse positions are meaningful only after the show and layout events have been
  // handled, hence the round of events before a test clicks or measures.
  static void ShowAndSettle(ADFWindowDetails& v) {
    v.show();
    QCoreApplication::processEvents();
  }
};

// Column 0 holds the row number and the others "1", so a lost or doubled row changes a sum, and
// the sum of a column equals n. Cells are written straight into the store, row after row; the row
// count is therefore not kept up along the way and is derived at the end.
std::shared_ptr<Dataset> NumberedRows(int n, int cols = 2) {
  auto d = std::make_shared<Dataset>();
  d->AddHead("accID", 1);
  for (int c = 1; c < cols; ++c) d->AddHead("Saldo" + std::to_string(c), 2);
  d->sData.reserve(static_cast<size_t>(n) * static_cast<size_t>(cols));
  for (int r = 0; r < n; ++r) {
    d->sData.push_back(std::to_string(r));
    for (int c = 1; c < cols; ++c) d->sData.push_back("1");
  }
  d->UpdateRowcount();
  return d;
}

}  // namespace

// Covers both parts of the filter suffix, the year part alone, and no suffix. From "fiscalYear IN
// (2023)" the word IN and the blanks around it drop out, and the bar appears just between two
// parts.
TEST_F(ViewerTest, TitleWithAndWithoutTheMainFilter) {
  HandOver(MakeResult({{"accID", 1}}), "Balans");
  {
    ADFWindowDetails v;
    EXPECT_EQ(Title(v), "Details - Balans");
    EXPECT_EQ(v.sTitle, "Balans");
  }
  HandOver(MakeResult({{"accID", 1}}), "Balans");
  DeclaratiesADF::sFILTERentity = "companyIdent IN ('A1' , 'B2')";
  DeclaratiesADF::sFILTERyear = "fiscalYear IN (2023)";
  {
    ADFWindowDetails v;
    EXPECT_EQ(Title(v), "Details - Balans <Filter actief: companyIdent('A1' , 'B2') | fiscalYear(2023)>");
    EXPECT_EQ(v.sTitle, "Balans") << "the report name is kept without the suffix";
  }
  DeclaratiesADF::sFILTERentity = std::string();
  {
    HandOver(MakeResult({{"accID", 1}}), "Balans");
    DeclaratiesADF::sFILTERyear = "fiscalYear IN (2023)";
    ADFWindowDetails v;
    EXPECT_EQ(Title(v), "Details - Balans <Filter actief: fiscalYear(2023)>");
  }
  // These instructions are not ones the viewer takes a result for: it opens with the bare title
  // and no result, even though the slots hold one.
  for (const char* instruct : {"", "3", "x"}) {
    HandOver(MakeResult({{"accID", 1}}, {{"1000"}}), "Balans", instruct);
    ADFWindowDetails v;
    EXPECT_EQ(Title(v), "Details") << instruct;
    EXPECT_EQ(v.DataSetAdd, nullptr);
    EXPECT_EQ(v.LBdetails()->model()->rowCount(), 0);
    EXPECT_EQ(v.LBnrShows()->text(), " 0 / 0");
  }
}

// The result is compared as a pointer, so a copy with equal cells would fail. Instruction "2" also
// takes the source result from its own slot.
TEST_F(ViewerTest, HandOverIsReadOnceAndTheResultIsNotCopied) {
  auto result = MakeResult({{"accID", 1}}, {{"1000"}});
  auto source = MakeResult({{"Data", 2}});
  HandOver(result, "Benford", "2");
  DeclaratiesADF::DsInput = source;
  DeclaratiesADF::sVALUE = "CU|bb";
  ADFWindowDetails v;
  EXPECT_EQ(v.DataSetAdd, result);
  EXPECT_EQ(v.DSbron, source);
  EXPECT_TRUE(v.bDSbron);
  EXPECT_EQ(v.sShareStore, "CU|bb");
  EXPECT_FALSE(v.bRowtag);

  // Slots changed afterwards do not reach the open viewer.
  HandOver(MakeResult({{"x", 1}}), "Other");
  EXPECT_EQ(v.DataSetAdd, result);
  EXPECT_EQ(v.sTitle, "Benford");
  // The slots now hold the second hand-over with its default instruction. The open viewer neither
  // reads nor clears them.
  EXPECT_EQ(DeclaratiesADF::sInstruct, "1");

  v.show();
  v.close();
  // The viewer lets go of its reference on closing, so code that still needs the result has to
  // take it before that.
  EXPECT_EQ(v.DataSetAdd, nullptr) << "closing releases the result";
  EXPECT_EQ(DeclaratiesADF::sWindowName, "Other") << "closing resets no slot";
}

// The list is 225 high with the banner and 306 without, so it takes over the freed space but still
// ends above the counter box.
TEST_F(ViewerTest, BannerIsShownOnceAndOtherwiseHidden) {
  HandOver(MakeResult({{"accID", 1}}), "Kasstroom");
  DeclaratiesADF::sExtraInfo = std::string("Let op: rekeningen zonder RGS-code");
  ADFWindowDetails withBanner;
  ShowAndSettle(withBanner);
  EXPECT_TRUE(withBanner.RoundRecEXTRA()->isVisible());
  EXPECT_EQ(withBanner.LBextra()->text(), "Let op: rekeningen zonder RGS-code");
  // The text is taken out of its slot, which is what keeps it from turning up in the next viewer.
  EXPECT_EQ(DeclaratiesADF::sExtraInfo.get(), "");
  EXPECT_EQ(withBanner.LBdetails()->height(), 225);

  // The next viewer has no banner unless its opener sets a new text.
  ADFWindowDetails without;
  ShowAndSettle(without);
  EXPECT_FALSE(without.RoundRecEXTRA()->isVisible());
  EXPECT_FALSE(without.LBextra()->isVisible());
  EXPECT_EQ(without.LBdetails()->height(), 306);
  EXPECT_LT(without.LBdetails()->geometry().bottom(), without.RoundRectangleShow()->geometry().top());
}

// At the minimum size the positions are those of the design. The later resize adds 200 in width
// and 100 in height, which shows how each control is tied to the edges.
TEST_F(ViewerTest, LayoutFollowsTheLocks) {
  HandOver(MakeResult({{"accID", 1}}), "x");
  DeclaratiesADF::sExtraInfo = std::string("banner");
  ADFWindowDetails v;
  ShowAndSettle(v);
  EXPECT_EQ(v.minimumSize(), QSize(754, 400));
  EXPECT_EQ(v.size(), QSize(754, 400));
  EXPECT_EQ(v.PBok()->geometry(), QRect(37, 337, 164, 32));
  EXPECT_EQ(v.PBopslaanODS()->geometry(), QRect(546, 337, 168, 32));
  EXPECT_EQ(v.RoundRectangleShow()->geometry(), QRect(231, 325, 283, 63));
  EXPECT_EQ(v.LBnrShows()->mapTo(&v, QPoint(0, 0)), QPoint(251, 357));

  v.resize(954, 500);
  QCoreApplication::processEvents();
  // The list grows both ways, from 225 to 325 in height. PBok just moves down, PBopslaanODS moves
  // down and right (546 to 746), and the counter box moves down and gets wider (283 to 483).
  EXPECT_EQ(v.LBdetails()->geometry(), QRect(0, 0, 954, 325));
  EXPECT_EQ(v.PBok()->geometry(), QRect(37, 437, 164, 32));
  EXPECT_EQ(v.PBopslaanODS()->geometry(), QRect(746, 437, 168, 32));
  EXPECT_EQ(v.RoundRectangleShow()->geometry(), QRect(231, 425, 483, 63));
  EXPECT_EQ(v.RoundRecEXTRA()->geometry(), QRect(8, 337, 939, 76));
  EXPECT_EQ(v.LBextra()->width(), 915);
  EXPECT_EQ(v.LBnrShows()->mapTo(&v, QPoint(0, 0)), QPoint(251, 457));

  v.resize(500, 300);
  EXPECT_EQ(v.size(), QSize(754, 400)) << "never smaller than the design size";
}

// In a dialog an auto-default button is pressed by Enter, so that property must be off for both
// buttons. Escape must leave the window open as well; a click on PBok does close it.
TEST_F(ViewerTest, NeitherButtonAnswersEnterOrEscape) {
  HandOver(MakeResult({{"accID", 1}}, {{"1"}}), "x");
  ADFWindowDetails v;
  ShowAndSettle(v);
  EXPECT_FALSE(v.PBok()->isDefault());
  EXPECT_FALSE(v.PBok()->autoDefault());
  EXPECT_FALSE(v.PBopslaanODS()->autoDefault());
  for (auto key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(&v, key);
    EXPECT_TRUE(v.isVisible()) << key;
  }
  QTest::mouseClick(v.PBok(), Qt::LeftButton);
  EXPECT_FALSE(v.isVisible());
}

// 255 columns are shown and 256 are not. With too many columns the list stays empty, but the title
// and the source are set as usual and a timer starts for the warning.
TEST_F(ViewerTest, ColumnLimit) {
  auto wide = [](int cols) {
    auto d = std::make_shared<Dataset>();
    for (int c = 0; c < cols; ++c) d->AddHead("c" + std::to_string(c), 1);
    std::vector<std::string> row(static_cast<size_t>(cols), "v");
    d->AddRow(row);
    return d;
  };
  HandOver(wide(255), "Breed");
  {
    ADFWindowDetails v;
    EXPECT_EQ(v.LBdetails()->model()->columnCount(), 255);
    EXPECT_EQ(v.LBdetails()->model()->rowCount(), 1);
    EXPECT_FALSE(v.TimerMelding()->isActive());
  }

  auto source = MakeResult({{"x", 1}});
  HandOver(wide(256), "Te breed", "2");
  DeclaratiesADF::DsInput = source;
  ADFWindowDetails v;
  EXPECT_EQ(v.LBdetails()->model()->rowCount(), 0);
  EXPECT_EQ(v.LBdetails()->model()->columnCount(), 0);
  EXPECT_TRUE(v.TimerMelding()->isActive());
  EXPECT_EQ(v.TimerMelding()->interval(), 1500);
  EXPECT_EQ(v.DSbron, source) << "the source is still taken";
  EXPECT_EQ(Title(v), "Details - Te breed");

  QString warning;
  // Answers the warning once it is up, however late the timer fires.
  auto answer = std::make_shared<std::function<void()>>();
  *answer = [&warning, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The active modal window may still be the viewer, or there may be none yet, so the check
    // repeats every 20 ms until the message box is up.
    if (!box || !box->isVisible()) {
      QTimer::singleShot(20, *answer);
      return;
    }
    warning = box->text();
    // Clicking by button text chooses the cancel answer; the box has to go away before the viewer
    // can close.
    for (auto* b : box->buttons())
      if (b->text() == "Annuleren") b->click();
  };
  // Has to be scheduled before ShowModal, which runs its own event loop and returns once the
  // viewer is closed.
  QTimer::singleShot(0, *answer);
  const int result = v.ShowModal();
  (void)result;
  EXPECT_EQ(warning,
            "De export bevat teveel kolommen (>255). Tonen op het scherm is niet mogelijk. Wel kunt u exporteren "
            "naar Excel!");
  EXPECT_FALSE(v.isVisible()) << "the viewer closes itself after the warning";
  EXPECT_FALSE(v.TimerMelding()->isActive());
}

// Sizes go through the stored settings WDETwidth and WDETheight. The first viewer finds none and
// uses the layout size, the second opens at what the first stored on closing.
TEST_F(ViewerTest, SizeIsRememberedForTheNextViewer) {
  sorvex::test::SettingsFixture settings;
  HandOver(MakeResult({{"accID", 1}}), "x");
  {
    ADFWindowDetails first;
    ShowAndSettle(first);
    EXPECT_EQ(first.size(), QSize(754, 400)) << "no stored size: the layout size";
    first.resize(820, 500);
    // Stored once the resize has settled.
    for (int i = 0; i < 100 && DECLenFUNCTIES::sGetALGEMEEN("WDETwidth") != "820"; ++i) QTest::qWait(20);
    EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("WDETwidth"), "820");
    EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("WDETheight"), "500");
    // The last size of a drag is stored at the latest when the viewer closes.
    first.resize(880, 620);
    // Two sizes follow at once and the viewer closes without waiting, so the stored 900 by 650 can
    // come from the close alone.
    first.resize(900, 650);
    first.close();
    EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("WDETwidth"), "900");
    EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("WDETheight"), "650");
  }
  ADFWindowDetails second;
  EXPECT_EQ(second.size(), QSize(900, 650));
  // Centred, but never with a corner off the screen.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // On a screen of 1920 by 1080 this gives 510, 215. On one just 600 high, (600 - 650) / 2 is
  // negative, and the maximum with 0 keeps the title bar within reach.
  EXPECT_EQ(second.pos(), QPoint(screen.x() + std::max(0, (screen.width() - 900) / 2),
                                 screen.y() + std::max(0, (screen.height() - 650) / 2)));

  // One bad value is enough to drop both: with 900 and "x" the width is not used either.
  for (auto [w, h] : std::vector<std::pair<std::string, std::string>>{{"0", "650"}, {"", "650"}, {"900", "x"}}) {
    DECLenFUNCTIES::SetALGEMEEN("WDETwidth", w);
    DECLenFUNCTIES::SetALGEMEEN("WDETheight", h);
    ADFWindowDetails v;
    EXPECT_EQ(v.size(), QSize(754, 400)) << w << "x" << h;
  }
}

// Rows are loaded 30000 at a time. The next page comes once the scroll position is more than 20000
// rows past the position of the last load, so 20000 does nothing and 20001 loads up to 60000.
TEST_F(ViewerTest, PagingCountersOnSixtyFiveThousandRows) {
  HandOver(NumberedRows(65000), "Grootboekkaart");
  ADFWindowDetails v;
  ShowAndSettle(v);
  auto* list = v.LBdetails();
  EXPECT_EQ(v.LBshowed()->text(), "Getoonde records:");
  EXPECT_EQ(v.LBnrShows()->text(), "30000 / 65000");
  EXPECT_EQ(list->model()->rowCount(), 30000);
  EXPECT_EQ(v.iLastScrollpos(), 0);

  list->verticalScrollBar()->setValue(20000);
  EXPECT_EQ(v.LBnrShows()->text(), "30000 / 65000") << "20,000 rows down is not yet past the distance";
  list->verticalScrollBar()->setValue(20001);
  EXPECT_EQ(v.LBnrShows()->text(), "60000 / 65000");
  EXPECT_EQ(v.iLastScrollpos(), 20001);
  EXPECT_EQ(v.iRowShowCount(), 60000);

  list->verticalScrollBar()->setValue(100);
  EXPECT_EQ(v.LBnrShows()->text(), "60000 / 65000") << "scrolling up adds nothing";
  // 50000 is 29999 rows past the last load at 20001, again more than 20000, so the remaining 5000
  // rows arrive.
  list->scrollTo(list->model()->index(50000, 0), QAbstractItemView::PositionAtTop);
  EXPECT_EQ(v.LBnrShows()->text(), "65000 / 65000");
  EXPECT_EQ(list->model()->rowCount(), 65000);
  // Counts cells rather than rows: 65000 rows of two columns make 130000.
  EXPECT_EQ(v.iLastdata(), 130000);

  // Rows of the second page carry their own result row.
  EXPECT_EQ(v.RowTag(45000), "45000");
  EXPECT_EQ(Cell(v, 45000, 0), "45000");
}

// Asking for a full page with 1000 rows left adds those 1000. Row 30500 lies in the second page,
// so its tag shows that the position keeps counting across pages.
TEST_F(ViewerTest, RowTagsAcrossPages) {
  auto d = NumberedRows(31000);
  for (int r = 0; r < 31000; ++r) d->sRowtag.push_back("id" + std::to_string(r));
  d->bRowtag = true;
  HandOver(d, "x");
  ADFWindowDetails v;
  EXPECT_TRUE(v.bRowtag);
  v.addrows(30000);
  EXPECT_EQ(v.LBnrShows()->text(), "31000 / 31000");
  EXPECT_EQ(v.RowTag(30500), "id30500");
}

TEST_F(ViewerTest, HeadsWithoutRowsKeepTheLayoutCount) {
  HandOver(MakeResult({{"accID", 1}, {"Saldo", 2}}), "Leeg");
  ADFWindowDetails v;
  EXPECT_EQ(v.LBdetails()->model()->columnCount(), 2);
  // The viewer is not shown in this test, so isVisible would be false for its parts; isVisibleTo
  // asks whether the header would appear along with the window.
  EXPECT_TRUE(v.LBdetails()->horizontalHeader()->isVisibleTo(&v));
  EXPECT_EQ(v.LBdetails()->model()->headerData(1, Qt::Horizontal).toString(), "Saldo");
  EXPECT_EQ(v.LBnrShows()->text(), " 0 / 0");
}

TEST_F(ViewerTest, DisplayFormatsPerColumnType) {
  HandOver(MakeResult({{"Tekst", 1}, {"Bedrag", 2}, {"Datum", 3}, {"Code", 4}, {"Aantal", 5}, {"Getypt", 6},
                       {"Vink", 7}},
                      {{"abc", "-1234.5", "2023-05-17", "B", "1234.6", "R12.5", "True"},
                       {"", "", "", "", "", "X12", "false"},
                       {"x", "woord", "", "", "7", "Stekst", "TRUE"},
                       {"x", "0.005", "", "", "", "I7", "1"}}),
           "Types");
  ADFWindowDetails v;
  const std::vector<std::vector<QString>> shown = {
      {"abc", "-1.234,50", "2023-05-17", "B", "1.235", "12,50", ""},
      {"", "", "", "", "", "", ""},  // an empty number cell stays empty
      {"x", "0,00", "", "", "7", "tekst", ""},
      {"x", "0,01", "", "", "", "7", ""},
  };
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 7; ++c) EXPECT_EQ(Cell(v, r, c), shown[r][c]) << r << "," << c;

  std::vector<int> ticks;
  for (int r = 0; r < 4; ++r) ticks.push_back(v.LBdetails()->model()->index(r, 6).data(Qt::CheckStateRole).toInt());
  // "true" ticks the box in any case of letters. "1" does not.
  EXPECT_EQ(ticks, (std::vector<int>{Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));

  // The alignment also carries a vertical part, which the mask removes so that one expected value
  // will do.
  const auto align = [&](int c) {
    return v.LBdetails()->model()->index(0, c).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask;
  };
  const std::vector<int> aligns = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft,
                                   Qt::AlignRight, Qt::AlignRight, Qt::AlignLeft};
  const std::vector<int> widths = {250, 100, 70, 70, 100, 70, 70};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(align(c), aligns[c]) << c;
    // The designed width, or wider where the head needs it.
    if (c != 2) EXPECT_GE(v.LBdetails()->horizontalHeader()->sectionSize(c), widths[c]) << c;
    EXPECT_GT(v.LBdetails()->horizontalHeader()->sectionSize(c),
              QFontMetrics(v.LBdetails()->horizontalHeader()->font())
                  .horizontalAdvance(v.LBdetails()->model()->headerData(c, Qt::Horizontal).toString()))
        << c;
  }
  // A date column is at least its designed width and never cuts a date.
  const int dateWidth = v.LBdetails()->horizontalHeader()->sectionSize(2);
  EXPECT_GE(dateWidth, 70);
  EXPECT_GT(dateWidth, v.LBdetails()->fontMetrics().horizontalAdvance("2023-05-17"));
  EXPECT_EQ(v.iHead, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
  // Display texts are made on reading; the stored cell stays as it came in, so later sums and
  // searches do not depend on the formatting.
  EXPECT_EQ(v.StoredText(0, 1), "-1234.5") << "the result keeps its stored form";
}

// One click has two effects: it turns the tick over and records the clicked cell. The stored
// "false" stays as it was.
TEST_F(ViewerTest, CheckBoxClickTogglesTheTickAndRecordsTheCell) {
  HandOver(MakeResult({{"accID", 1}, {"Vink", 7}}, {{"1000", "true"}, {"1100", "false"}}), "x");
  ADFWindowDetails v;
  ShowAndSettle(v);
  auto* m = v.LBdetails()->model();
  const QRect cell = v.LBdetails()->visualRect(m->index(1, 1));
  // The tick box sits at the start of the cell.
  const QPoint box(cell.left() + 10, cell.center().y());
  QTest::mouseClick(v.LBdetails()->viewport(), Qt::LeftButton, {}, box);
  EXPECT_EQ(m->index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(v.iRowClick, 1);
  EXPECT_EQ(v.iColClick, 1);
  EXPECT_EQ(v.StoredText(1, 1), "false") << "the tick lives only in the list";
}

// The head is ACCID in capitals, so names are matched without regard to case. The account and
// amount cells are tinted, the description is not.
TEST_F(ViewerTest, DrillDownCellsAreTinted) {
  HandOver(MakeResult({{"ACCID", 1}, {"accDesc", 1}, {"amnt", 2}}, {{"1000", "Kas", "12"}}), "Grootboekkaart");
  ADFWindowDetails v;
  auto* m = v.LBdetails()->model();
  const auto bg = [&](int c) { return m->index(0, c).data(Qt::BackgroundRole); };
  const auto fg = [&](int c) { return m->index(0, c).data(Qt::ForegroundRole); };
  EXPECT_EQ(bg(0).value<QColor>(), QColor(240, 251, 254));
  EXPECT_FALSE(bg(1).isValid());
  EXPECT_EQ(bg(2).value<QColor>(), QColor(0xF0, 0xFB, 0xFE));
  EXPECT_FALSE(fg(0).isValid()) << "light mode keeps the default text colour";

  // The model is already open here, so the switch is read each time a cell is drawn: the
  // background goes and yellow text takes its place.
  sorvex::platform::darkMode = true;
  EXPECT_FALSE(bg(0).isValid());
  EXPECT_EQ(fg(0).value<QColor>(), QColor(255, 255, 0));
  EXPECT_FALSE(fg(1).isValid());

  sorvex::platform::darkMode = false;
  DeclaratiesADF::sADFmainType = std::string("POS");
  EXPECT_FALSE(bg(0).isValid()) << "the rule follows the main kind";
  // Row 5 does not exist, which gives an invalid index, and the model has to answer nothing rather
  // than read past the result.
  EXPECT_FALSE(m->index(5, 0).data(Qt::BackgroundRole).isValid()) << "no row, no tint";
}

// The switch is set before each constructor, so the two viewers show the two sets of fills side by
// side.
TEST_F(ViewerTest, DarkAppearanceFillsTheBoxesBlack) {
  sorvex::platform::darkMode = true;
  HandOver(MakeResult({{"accID", 1}}), "x");
  ADFWindowDetails dark;
  EXPECT_EQ(dark.RoundRectangleShow()->fill(), QColor(Qt::black));
  EXPECT_EQ(dark.RoundRecEXTRA()->fill(), QColor(Qt::black));
  sorvex::platform::darkMode = false;
  ADFWindowDetails light;
  EXPECT_EQ(light.RoundRectangleShow()->fill(), QColor(247, 253, 213));
  EXPECT_EQ(light.RoundRecEXTRA()->fill(), QColor(Qt::white));
}

namespace {

// Knows one code for each kind of lookup and gives an empty text for the others, except that the
// RGS lookup answers with a bracketed message for every code. Tests can so tell a found name from
// no tooltip and from a message.
class FixedLookups : public sorvex::viewer::CodeLookups {
 public:
  std::string CountryName(std::string_view c) override { return c == "NL" ? "Nederland" : ""; }
  std::string WeekdayName(std::string_view t) override { return t == "2024-02-29" ? "Donderdag" : ""; }
  std::string RgsDescription(std::string_view c) override { return "[Geen omschrijving gevonden voor: " + std::string(c) + "]"; }
  std::string PayrollInfo(std::string_view tag, std::string_view c) override {
    return tag == "Gesl" && c == "M" ? "Man" : "";
  }
};

}  // namespace

TEST_F(ViewerTest, CodeTooltips) {
  // Installed before the viewer opens, so that names for countries, weekdays and RGS codes come
  // from the fixed answers above. Journal and account types have their own table: lower-case b
  // still gives Bankboek, and Q gives nothing.
  sorvex::viewer::SetCodeLookups(std::make_shared<FixedLookups>());
  HandOver(MakeResult({{"jrnTp", 4}, {"accTp", 4}, {"taxRegistrationCountry", 4}, {"trDt", 3}, {"RGScode", 1}},
                      {{"b", "Q", "NL", "2024-02-29", "BXyz"}, {"M", "P", "ZZ", "2024-2-9", ""}}),
           "Dagboeken");
  ADFWindowDetails v;
  ShowAndSettle(v);
  const auto tip = [&](int r, int c) {
    const QPoint p = CellPoint(v, r, c);
    // The handler is called directly with a point in the viewport, and returns the tooltip text it
    // settled on. No tooltip window or waiting time is involved.
    return v.LBdetails_MouseMove(p.x(), p.y());
  };
  EXPECT_EQ(tip(0, 0), "Bankboek");
  EXPECT_EQ(tip(1, 0), "Memoriaal");
  EXPECT_EQ(tip(0, 1), "") << "a code outside the table sets nothing";
  EXPECT_EQ(tip(1, 1), "Resultaatrekening");
  EXPECT_EQ(tip(0, 2), "Nederland");
  EXPECT_EQ(tip(1, 2), "");
  EXPECT_EQ(tip(0, 3), "Donderdag");
  EXPECT_EQ(tip(1, 3), "");
  EXPECT_EQ(tip(0, 4), "[Geen omschrijving gevonden voor: BXyz]");

  // Two pixels above the bottom edge, well below the two rows, so the point hits no row.
  const QPoint below(CellPoint(v, 1, 0).x(), v.LBdetails()->viewport()->height() - 2);
  EXPECT_EQ(v.LBdetails_MouseMove(below.x(), below.y()), "") << "below the last row nothing is set";

  DeclaratiesADF::sADFmainType = std::string("POS");
  EXPECT_EQ(tip(0, 0), "") << "point-of-sale data get no code tooltips";

  // Payroll data look a code up by the column head together with the code, here Gesl and M. A
  // second viewer is needed for the other columns.
  DeclaratiesADF::sADFmainType = std::string("SAL");
  HandOver(MakeResult({{"Persnr", 1}, {"Gesl", 4}}, {{"7", "M"}}), "Werknemers");
  ADFWindowDetails payroll;
  ShowAndSettle(payroll);
  const QPoint p = CellPoint(payroll, 0, 1);
  EXPECT_EQ(payroll.LBdetails_MouseMove(p.x(), p.y()), "Man");
}

// A long explanation cut off by its column reads whole in the tooltip; a
// text that fits gets none.
TEST_F(ViewerTest, TextCutOffByItsColumnReadsWholeInTheTooltip) {
  const std::string whole =
      "Indicatie eigenrisicodrager voor de WGA: Aanduiding of de Inhoudingsplichtige eigenrisicodrager (ERD) is "
      "voor de WGA & <meer>.";
  HandOver(MakeResult({{"Element", 1}, {"Uitleg", 1}}, {{"IndERDWGA", whole}, {"Nm", "Naam"}}), "Lijst");
  ADFWindowDetails v;
  ShowAndSettle(v);
  // The whole sentence cannot fit in 120 pixels, while "Naam" can, so the two rows give both
  // outcomes in the same column.
  v.LBdetails()->setColumnWidth(1, 120);
  const auto tip = [&](int r, int c) {
    const QPoint p = CellPoint(v, r, c);
    return v.LBdetails_MouseMove(p.x(), p.y()).toStdString();
  };
  // The text is sent as rich text, so & and < have to be escaped; unescaped, "<meer>" would be
  // taken for a tag and vanish from the tooltip.
  EXPECT_EQ(tip(0, 1),
            "<p>Indicatie eigenrisicodrager voor de WGA: Aanduiding of de Inhoudingsplichtige eigenrisicodrager (ERD) "
            "is voor de WGA &amp; &lt;meer&gt;.</p>");
  EXPECT_EQ(tip(1, 1), "");
  EXPECT_EQ(tip(0, 0), "");
}

// Real mouse clicks drive this test: a plain click starts a new selection and a Ctrl-click extends
// it. The amounts 100, -40 and 25.5 give 85,50.
TEST_F(ViewerTest, SelectionSumFollowsTheClickedColumn) {
  HandOver(MakeResult({{"accID", 1}, {"Saldo", 2}, {"LinesCount", 5}},
                      {{"1000", "100", "1200"}, {"1100", "-40", "34"}, {"1200", "25.5", "1"}, {"1300", "12.5", "2"}}),
           "Saldi");
  ADFWindowDetails v;
  ShowAndSettle(v);
  auto* vp = v.LBdetails()->viewport();
  const auto tip = [&](int r, int c) {
    const QPoint p = CellPoint(v, r, c);
    return v.LBdetails_MouseMove(p.x(), p.y());
  };

  QTest::mouseClick(vp, Qt::LeftButton, {}, CellPoint(v, 0, 1));
  EXPECT_EQ(tip(0, 1), "Som : 100,00");
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, CellPoint(v, 1, 1));
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, CellPoint(v, 2, 1));
  EXPECT_EQ(tip(0, 1), "Som : 85,50");
  EXPECT_EQ(tip(2, 1), "Som : 85,50");
  EXPECT_EQ(tip(3, 1), "") << "unselected rows get no sum";
  EXPECT_EQ(tip(0, 0), "") << "other columns are not touched";

  // A whole-number column: the click counts that column.
  QTest::mouseClick(vp, Qt::LeftButton, {}, CellPoint(v, 0, 2));
  // Going to another column recounts that column alone: 1200 + 34 = 1234.
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, CellPoint(v, 1, 2));
  EXPECT_EQ(tip(0, 2), "Som : 1.234,00");
  EXPECT_EQ(tip(0, 1), "Som : 85,50") << "the amount column keeps its last sum";
  EXPECT_EQ(tip(3, 1), "");

  // A click in a text column changes no sum.
  QTest::mouseClick(vp, Qt::LeftButton, {}, CellPoint(v, 3, 0));
  EXPECT_EQ(v.iColClick, 0);
  EXPECT_EQ(tip(0, 2), "Som : 1.234,00");

  // The last click was in the text column. Clicking an amount first makes column 1 the clicked one
  // again, so that the second clear empties its sums.
  v.LBdetails()->clearSelection();
  QTest::mouseClick(vp, Qt::LeftButton, {}, CellPoint(v, 3, 1));
  v.LBdetails()->clearSelection();
  for (int r = 0; r < 4; ++r) EXPECT_EQ(tip(r, 1), "") << r;
}

// Of the 65000 rows 30000 are loaded, and the sum still has to be 65000: sums are taken from the
// result, not from the list.
TEST_F(ViewerTest, ColumnSumsCoverRowsNotYetLoaded) {
  HandOver(NumberedRows(65000, 3), "Lijst");
  ADFWindowDetails v;
  ASSERT_EQ(v.iRowShowCount(), 30000);
  bool seen = false;
  // Registered before the command, because the opened viewer runs on top and sumCols returns after
  // it has closed. An ASSERT in here leaves just the callback, not the test.
  WhenViewerOpens([&](ADFWindowDetails& sums) {
    seen = true;
    EXPECT_EQ(sums.windowTitle(), "Details - Som velden");
    ASSERT_TRUE(sums.DataSetAdd);
    EXPECT_EQ(sums.DataSetAdd->GetHead(1), "Veld");
    EXPECT_EQ(sums.DataSetAdd->GetHead(2), "Som");
    // One row for each number column: the text column accID is left out, Saldo1 and Saldo2 remain.
    EXPECT_EQ(sums.DataSetAdd->rowcount, 2);
    EXPECT_EQ(sums.DataSetAdd->GetCell(1, 1), "Saldo1");
    EXPECT_EQ(sums.DataSetAdd->GetCell(1, 2), "65000");
    EXPECT_EQ(Cell(sums, 1, 1), "65.000,00");
  });
  v.sumCols();
  // Without this flag the test would pass when no viewer opened, since the checks in the callback
  // would not have run.
  EXPECT_TRUE(seen);
  EXPECT_EQ(v.iRowShowCount(), 30000) << "the source viewer is unchanged";
  EXPECT_EQ(Title(v), "Details - Lijst");
}

// The keys 1000 to 1006 repeat through 40000 rows, and one odd row follows at index 40000, beyond
// the first page, with blanks around its key and mixed case in its text.
TEST_F(ViewerTest, SearchAndQuickFilterOpenNestedViewers) {
  auto d = MakeResult({{"accID", 1}, {"desc", 1}, {"amnt", 2}});
  for (int r = 0; r < 40000; ++r) d->AddRow({std::to_string(1000 + r % 7), "regel", "1"});
  d->AddRow({" 1006 ", "xABCx kas", "1234.5"});
  for (int r = 0; r <= 40000; ++r) d->sRowtag.push_back(" " + std::to_string(r) + " ");
  d->bRowtag = true;
  HandOver(d, "Mutaties");
  ADFWindowDetails v;

  bool seen = false;
  WhenViewerOpens([&](ADFWindowDetails& found) {
    seen = true;
    // The search finds a part of a cell without regard to case: abc matches "xABCx kas". The tag
    // of the found row goes along, trimmed.
    EXPECT_EQ(found.windowTitle(), "Details - Zoek op abc");
    ASSERT_EQ(found.DataSetAdd->rowcount, 1) << "the match lies beyond the loaded page";
    EXPECT_EQ(found.DataSetAdd->GetCell(1, 3), "1234.5");
    EXPECT_EQ(found.RowTag(0), "40000");
    EXPECT_TRUE(found.bRowtag);
  });
  v.SearchINdataSet("abc");
  EXPECT_TRUE(seen);

  seen = false;
  WhenViewerOpens([&](ADFWindowDetails& filtered) {
    seen = true;
    EXPECT_EQ(filtered.windowTitle(), "Details - Quickfilter op kolom accID met waarde 1006");
    // Key 1006 ends each round of seven. 40000 rows hold 5714 full rounds, and the two rows left
    // over are 1000 and 1001. The last row counts as well, since its blanks are trimmed: 5715.
    EXPECT_EQ(filtered.DataSetAdd->rowcount, 40000 / 7 + 1);
    EXPECT_EQ(filtered.LBnrShows()->text(), QString("%1 / %1").arg(40000 / 7 + 1));
    // A nested viewer can open another one on top of itself.
    WhenViewerOpens([&](ADFWindowDetails& inner) { EXPECT_EQ(inner.windowTitle(), "Details - Som velden"); });
    filtered.sumCols();
  });
  v.QuickFilterdataSet("1006", 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(v.DataSetAdd, d);
  EXPECT_EQ(Title(v), "Details - Mutaties");
}

// The left click is on accID in row 1, while the menu is built for a point on amnt in row 0. The
// entry naming accID and the later prompt show that the clicked cell counts, not the point.
TEST_F(ViewerTest, ContextMenuEntriesAskAndRun) {
  HandOver(MakeResult({{"accID", 1}, {"amnt", 2}}, {{"1000", "5"}, {"1100", "7"}}), "Lijst");
  ADFWindowDetails v;
  ShowAndSettle(v);
  QTest::mouseClick(v.LBdetails()->viewport(), Qt::LeftButton, {}, CellPoint(v, 1, 0));

  QMenu menu;
  const QPoint p = CellPoint(v, 0, 1);
  v.LBdetails_ConstructContextualMenu(&menu, p.x(), p.y());
  QStringList entries;
  for (auto* a : menu.actions()) entries << (a->isSeparator() ? QString("-") : a->text());
  EXPECT_EQ(entries, (QStringList{"Alle regels naar klembord", "Regel naar klembord", "Cel naar klembord", "-",
                                  "QuickFilter", "Zoek", "Som kolommen", "Draaitabel",
                                  "Toon grafisch verloop grootboek (accID)", "-", "Top 10", "Getalbereik", "Strepen",
                                  "-", "Kolom verwijderen", "Toon grootboekdetails"}));
  // Looks an entry up by its text and gives a null pointer when there is none.
  auto entry = [&menu](const char* text) {
    for (auto* a : menu.actions())
      if (a->text() == text) return a;
    return static_cast<QAction*>(nullptr);
  };

  std::vector<std::string> prompts;
  // Replaces the question window, so no dialog waits for input. The first question is answered
  // with 1100, later ones with an empty text, which counts as a cancel.
  ADFWindowDetails::SetTextAsker([&](QWidget*, const std::string& prompt) {
    prompts.push_back(prompt);
    return prompts.size() == 1 ? std::string("1100") : std::string();
  });
  std::string opened;
  WhenViewerOpens([&](ADFWindowDetails& f) { opened = f.windowTitle().toStdString(); });
  v.LBdetails_ContextualMenuAction(entry("QuickFilter"));
  EXPECT_EQ(opened, "Details - Quickfilter op kolom accID met waarde 1100");
  v.LBdetails_ContextualMenuAction(entry("Zoek"));  // cancelled: nothing opens
  EXPECT_EQ(prompts, (std::vector<std::string>{"Geef filter voor veld accID:", "Geef zoekterm op :"}));
  // The asker is shared by all viewers and holds references to locals of this test, so it has to
  // be removed before they go out of scope.
  ADFWindowDetails::SetTextAsker(nullptr);
}

// A right-click through the window, as the platform delivers it (press,
// context menu, release), after a left-click on another cell: the menu is
// that of the left-clicked cell and the selection does not move.
TEST_F(ViewerTest, RightClickActsOnTheLastLeftClickedCell) {
  HandOver(MakeResult({{"accID", 1}, {"Debet", 2}}, {{"1010", "5,00"}, {"1100", "7,00"}}), "Lijst");
  ADFWindowDetails v;
  ShowAndSettle(v);
  // The clicks go to the native window, which exists once the viewer has been shown. Going through
  // it makes a right-click deliver its context menu request too, which a click sent straight to
  // the viewport would skip.
  QWindow* window = v.windowHandle();
  ASSERT_NE(window, nullptr);
  // Positions must be relative to the window here, not to the viewport as in the other tests.
  auto inWindow = [&](int row, int col) { return v.LBdetails()->viewport()->mapTo(&v, CellPoint(v, row, col)); };
  QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(0, 0));
  ASSERT_EQ(v.LBdetails()->currentIndex().row(), 0);

  QStringList entries;
  bool shown = false;
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&, poll] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // The menu waits for a choice inside the click, so the answer is scheduled beforehand and
    // tries again every 5 ms until the menu is visible.
    if (!menu || !menu->isVisible()) {
      QTimer::singleShot(5, *poll);
      return;
    }
    shown = true;
    for (auto* a : menu->actions()) entries << (a->isSeparator() ? QString("-") : a->text());
    for (auto* a : menu->actions())
      if (a->text() == "Cel naar klembord") menu->setActiveAction(a);
    QTest::keyClick(menu, Qt::Key_Return);
  };
  QTimer::singleShot(0, *poll);
  // Emptied first, so that "1010" found afterwards must come from this menu choice.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(window, Qt::RightButton, {}, inWindow(1, 1));
  QTest::qWait(20);

  ASSERT_TRUE(shown);
  EXPECT_TRUE(entries.contains("Toon grootboekdetails")) << entries.join("|").toStdString();
  // 1010 is the cell clicked with the left button. The cell under the right click would have given
  // 7,00.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "1010");
  EXPECT_EQ(v.LBdetails()->currentIndex().row(), 0);
  EXPECT_EQ(v.LBdetails()->currentIndex().column(), 0);
  const auto selected = v.LBdetails()->selectionModel()->selectedIndexes();
  // A right-click that moved the selection would leave an index of row 1 here.
  for (const QModelIndex& i : selected) EXPECT_EQ(i.row(), 0);
}

namespace {

// Answers the next text question through the program's own input window:
// types the text and presses Enter in the field, or clicks "Annuleren".
void AnswerInputDialog(const QString& text, bool ok) {
  // Runs later, from inside the event loop of the dialog, when this function has long returned.
  // That is why the text and the choice are captured by value.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [text, ok, poll] {
    auto* dialog = dynamic_cast<sorvex::ui::ADFtextInputWindow*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
      QTimer::singleShot(5, *poll);
      return;
    }
    EXPECT_EQ(dialog->windowTitle(), "Input dialoog");
    EXPECT_EQ(dialog->PBannuleren->text(), "Annuleren");
    // Typed key by key into the field, so blanks at either end arrive as a user would enter them.
    QTest::keyClicks(dialog->TFinput, text);
    if (ok)
      QTest::keyClick(dialog->TFinput, Qt::Key_Return);
    else
      QTest::mouseClick(dialog->PBannuleren, Qt::LeftButton);
  };
  QTimer::singleShot(0, *poll);
}

// While it lives, closes any viewer that opens on top and notes its title
// and row count.
class ViewerWatch {
 public:
  // The timer callback keeps its own shares of the flag and the list, because one more shot may
  // come after the watch is gone. It then finds the flag off and stops without touching the watch.
  ViewerWatch() {
    auto on = on_;
    auto seen = seen_;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [on, seen, poll] {
      if (!*on) return;
      auto* top = qobject_cast<ADFWindowDetails*>(QApplication::activeModalWidget());
      if (top && top->isVisible()) {
        // Title and row count are noted before the close, which releases the result.
        seen->push_back(top->windowTitle().toStdString() + " / " + std::to_string(top->DataSetAdd->rowcount));
        top->close();
      }
      QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
  }
  ~ViewerWatch() { *on_ = false; }
  const std::vector<std::string>& seen() const { return *seen_; }

 private:
  std::shared_ptr<bool> on_ = std::make_shared<bool>(true);
  std::shared_ptr<std::vector<std::string>> seen_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace

// Each typed text has its own count of matches: " kantoor" occurs in one row, "kantoor " in two
// and "kantoor" in four. Trimming the term would give four each time.
TEST_F(ViewerTest, TheSearchTermIsUsedExactlyAsTyped) {
  HandOver(MakeResult({{"desc", 1}}, {{"Huur kantoor"}, {"Huurkantoor"}, {"kantoor "}, {"Kantoor  Huur"}}), "Lijst");
  ADFWindowDetails v;
  ShowAndSettle(v);
  QTest::mouseClick(v.LBdetails()->viewport(), Qt::LeftButton, {}, CellPoint(v, 0, 0));
  QMenu menu;
  const QPoint p = CellPoint(v, 0, 0);
  v.LBdetails_ConstructContextualMenu(&menu, p.x(), p.y());
  QAction* search = nullptr;
  for (QAction* a : menu.actions())
    if (a->text() == "Zoek") search = a;
  ASSERT_NE(search, nullptr);

  struct Case {
    QString typed;
    bool ok;
    std::vector<std::string> opened;
  };
  const std::vector<Case> cases = {
      {" kantoor", true, {"Details - Zoek op  kantoor / 1"}},
      {"kantoor ", true, {"Details - Zoek op kantoor  / 2"}},
      {"kantoor", true, {"Details - Zoek op kantoor / 4"}},
      // Blanks only are taken as a cancel, not searched for.
      {"  ", true, {}},
      {"", true, {}},
      {"kantoor", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("typed '" + c.typed.toStdString() + "'" + (c.ok ? "" : ", cancelled"));
    // Created before the dialog is answered, because the command opens the result viewer at once
    // and would wait until someone closes it.
    ViewerWatch watch;
    AnswerInputDialog(c.typed, c.ok);
    v.LBdetails_ContextualMenuAction(search);
    // Gives a viewer that opens late the time to be seen, so an empty list means that nothing
    // opened.
    QTest::qWait(30);
    EXPECT_EQ(watch.seen(), c.opened);
  }
}

// The mapping level travels in a shared slot. The constructor takes it and sets the slot back to
// 0, so a viewer opened later for another result starts at level 0, while a viewer filtered from
// this one gets its 2.
TEST_F(ViewerTest, AMappingOverviewDrillsAtItsOwnLevelAlsoFromItsFilteredRows) {
  HandOver(MakeResult({{"Mapping", 4}, {"MappingNaam", 1}, {"LinesCount", 5}}, {{"4000", "Huur", "10"}}),
           "Mappingsoverzicht");
  DeclaratiesADF::iShareMappingLevel = 2;  // as the overview leaves it
  std::vector<sorvex::test::AnalysisCall> calls;
  {
    // Notes the drill-downs that are asked for, with their inputs, so the test can compare them
    // afterwards. It lives in this block, which is why the calls are copied out before the block
    // ends.
    sorvex::test::DrillRecorders recorders;
    ADFWindowDetails overview;
    EXPECT_EQ(overview.iMappingLevelStore, 2);
    EXPECT_EQ(DeclaratiesADF::iShareMappingLevel.load(), 0);  // taken
    ShowAndSettle(overview);
    sorvex::ui::DrillDownDoubleClick(overview, 0, 0);
    // Waits for the filtered viewer and double-clicks in that one, so the second recorded call
    // comes from the nested viewer.
    WhenViewerOpens([&](ADFWindowDetails& filtered) {
      EXPECT_EQ(filtered.iMappingLevelStore, 2);
      sorvex::ui::DrillDownDoubleClick(filtered, 0, 0);
    });
    overview.QuickFilterdataSet("4000", 0);
    // A viewer of another result does not inherit it.
    HandOver(MakeResult({{"Mapping", 4}}, {{"4000"}}), "Lijst");
    ADFWindowDetails other;
    EXPECT_EQ(other.iMappingLevelStore, 0);
    ShowAndSettle(other);
    sorvex::ui::DrillDownDoubleClick(other, 0, 0);
    calls = recorders.calls;
  }
  // Puts the regular drill-down windows in place again for the tests that follow.
  sorvex::ui::InstallDrillDownWindows();
  // The size is an ASSERT because the loop below reads three entries.
  ASSERT_EQ(calls.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].number, 9);
    EXPECT_EQ(calls[i].inputs.sMappingnr, "4000");
    EXPECT_EQ(calls[i].inputs.iMappingLevel, i < 2 ? 2 : 0) << i;
  }
}

// Both viewers are open at once and are handed over one after the other. A click in the second or
// closing it must leave the clicked row, title, rows and result of the first alone.
TEST_F(ViewerTest, ViewersAreSeparateInstances) {
  HandOver(MakeResult({{"accID", 1}}, {{"1"}}), "Eerste");
  ADFWindowDetails first;
  HandOver(MakeResult({{"jrnID", 1}}, {{"2"}, {"3"}}), "Tweede");
  ADFWindowDetails second;
  ShowAndSettle(first);
  ShowAndSettle(second);
  QTest::mouseClick(second.LBdetails()->viewport(), Qt::LeftButton, {}, CellPoint(second, 1, 0));
  EXPECT_EQ(second.iRowClick, 1);
  EXPECT_EQ(first.iRowClick, 0);
  second.close();
  EXPECT_EQ(Title(first), "Details - Eerste");
  EXPECT_EQ(first.LBdetails()->model()->rowCount(), 1);
  ASSERT_TRUE(first.DataSetAdd);
}

// Sorting changes the list and leaves the result in its own order, so a row number from the list
// has to be translated before it is used on the result.
TEST_F(ViewerTest, HeadClickSortsTheLoadedRowsOnly) {
  HandOver(MakeResult({{"desc", 1}, {"amnt", 2}}, {{"beta", "10"}, {"Alpha", "9"}, {"gamma", "100"}, {"alpha2", "-5"}}),
           "Lijst");
  ADFWindowDetails v;
  ShowAndSettle(v);
  auto* list = v.LBdetails();
  const auto column = [&](int c) {
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r) out << Cell(v, r, c);
    return out;
  };
  EXPECT_EQ(column(0), (QStringList{"beta", "Alpha", "gamma", "alpha2"})) << "no order of its own at first";

  // Clicks 20 pixels into the head of column 1, away from its edge, where a press would start a
  // resize.
  QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(list->horizontalHeader()->sectionViewportPosition(1) + 20, 5));
  // By value the order is -5, 9, 10, 100. As text, 10 and 100 would come before 9.
  EXPECT_EQ(column(1), (QStringList{"-5,00", "9,00", "10,00", "100,00"})) << "amounts sort by their value";
  // StoredText and RowTag take list rows: row 0 now shows the fourth row of the result, whose tag
  // is 3.
  EXPECT_EQ(v.StoredText(0, 1), "-5");
  EXPECT_EQ(v.RowTag(0), "3");

  list->sortByColumn(0, Qt::AscendingOrder);
  EXPECT_EQ(column(0), (QStringList{"Alpha", "alpha2", "beta", "gamma"}));

  // The selection sum reads the rows behind the sorted list.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellPoint(v, 0, 1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, CellPoint(v, 2, 1));
  const QPoint p = CellPoint(v, 2, 1);
  // The list now runs Alpha, alpha2, beta, gamma. Rows 0 and 2 are Alpha with 9 and beta with 10,
  // so 19. The same numbers in the unsorted result would give 10 + 100 = 110.
  EXPECT_EQ(v.LBdetails_MouseMove(p.x(), p.y()), "Som : 19,00");

  // Derived results keep the order of the result, not of the list.
  QStringList found;
  WhenViewerOpens([&](ADFWindowDetails& f) {
    for (int r = 0; r < f.LBdetails()->model()->rowCount(); ++r) found << Cell(f, r, 0);
  });
  // The letter a occurs in all four names, so the opened viewer holds each row and its order can
  // be compared in full.
  v.SearchINdataSet("a");
  EXPECT_EQ(found, (QStringList{"beta", "Alpha", "gamma", "alpha2"}));
}

// The instruction is valid but the result is null. Nothing here answers a nested viewer, so both
// commands have to return by themselves, and PBok must still close the window.
TEST_F(ViewerTest, InstructionWithoutAResultStaysUsable) {
  HandOver(nullptr, "Leeg");
  ADFWindowDetails v;
  ShowAndSettle(v);
  EXPECT_EQ(Title(v), "Details - Leeg");
  EXPECT_EQ(v.LBdetails()->model()->rowCount(), 0);
  v.sumCols();
  v.SearchINdataSet("x");
  QTest::mouseClick(v.PBok(), Qt::LeftButton);
  EXPECT_FALSE(v.isVisible());
}

namespace {

// Rows made up as they are asked for, as a list fed from the database
// gives them; `gone` rows have left the database.
class MadeUpFeed : public sorvex::RowFeed {
 public:
  // By default the missing row is -1, a number that no read reaches, so nothing is missing.
  explicit MadeUpFeed(std::int64_t gone = -1) : gone_(gone) {}
  // A missing row still gets its three cells, left empty. Skipping them would shift the rows after
  // it, as cells are found by position. The return value is the number of missing rows in this
  // read.
  std::int64_t Read(std::int64_t first, std::int64_t count, sorvex::CellStore& cells) const override {
    ++reads;
    std::int64_t missing = 0;
    for (std::int64_t r = first; r < first + count; ++r) {
      const bool gone = r == gone_;
      missing += gone;
      cells.push_back(gone ? "" : std::to_string(r));
      cells.push_back(gone ? "" : "1");
      cells.push_back(gone ? "" : "1");
    }
    return missing;
  }
  // Mutable because Read is const; the tests use it to see how often rows were fetched.
  mutable int reads = 0;

 private:
  std::int64_t gone_;
};

// Gives the heads, the feed and the row count, but reads no cell yet. The tags are held in full
// from the start and carry the row number, so a tag can be compared with the row it belongs to.
std::shared_ptr<Dataset> FedRows(int n, std::shared_ptr<const sorvex::RowFeed> feed) {
  auto d = std::make_shared<Dataset>();
  d->AddHead("accID", 1);
  d->AddHead("Saldo1", 2);
  d->AddHead("Saldo2", 2);
  d->SetFeed(std::move(feed), n);
  for (int r = 0; r < n; ++r) d->sRowtag.push_back(std::to_string(r));
  d->bRowtag = true;
  return d;
}

}  // namespace

TEST_F(ViewerTest, AFedListPagesScrollsSumsAndSearchesAsAListFullyLoaded) {
  // The page size is shared by every fed result, so the old value is kept and put back at the end.
  const auto old = Dataset::feedPageRows;
  Dataset::feedPageRows = 7000;
  auto feed = std::make_shared<MadeUpFeed>();
  HandOver(FedRows(65000, feed), "Transactieregels");
  ADFWindowDetails v;
  ShowAndSettle(v);
  EXPECT_EQ(v.LBnrShows()->text(), "30000 / 65000");
  // 30000 rows would take five reads of 7000. At most two are allowed, so announcing a page in the
  // list must not fetch its cells.
  EXPECT_LE(feed->reads, 2) << "only the pages the list shows are read";
  auto* list = v.LBdetails();
  // The steps bring the list past each loading distance in turn, until its last row has been
  // announced.
  list->scrollTo(list->model()->index(29999, 0), QAbstractItemView::PositionAtTop);
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  list->scrollTo(list->model()->index(50000, 0), QAbstractItemView::PositionAtTop);
  QCoreApplication::processEvents();
  EXPECT_EQ(v.LBnrShows()->text(), "65000 / 65000");
  EXPECT_EQ(Cell(v, 64999, 0), "64999");
  EXPECT_EQ(Cell(v, 45000, 1), "1,00");
  EXPECT_EQ(v.RowTag(45000), "45000");

  // The sums and the search read every row, the same as a list fully loaded.
  HandOver(FedRows(65000, std::make_shared<MadeUpFeed>()), "Lijst");
  ADFWindowDetails fresh;
  // A new viewer, with 30000 of its rows loaded, so the sums and the search have to go beyond what
  // the list has asked for.
  ASSERT_EQ(fresh.iRowShowCount(), 30000);
  bool seen = false;
  WhenViewerOpens([&](ADFWindowDetails& sums) {
    seen = true;
    ASSERT_TRUE(sums.DataSetAdd);
    EXPECT_EQ(sums.DataSetAdd->GetCell(1, 2), "65000");
    EXPECT_EQ(sums.DataSetAdd->GetCell(2, 2), "65000");
  });
  fresh.sumCols();
  EXPECT_TRUE(seen);
  seen = false;
  WhenViewerOpens([&](ADFWindowDetails& found) {
    seen = true;
    ASSERT_EQ(found.DataSetAdd->rowcount, 1);
    EXPECT_EQ(found.DataSetAdd->GetCell(1, 1), "64321");
    EXPECT_EQ(found.RowTag(0), "64321");
  });
  // The highest key is 64999, so 64321 fits a single cell, and that one lies past the first page.
  fresh.SearchINdataSet("64321");
  EXPECT_TRUE(seen);
  Dataset::feedPageRows = old;
}

// Row 3 is the missing one. Its cells stay empty, its neighbours keep their place, and the user
// gets one message that counts the lost rows.
TEST_F(ViewerTest, ARowGoneFromTheDatabaseIsShownEmptyAndNamedOnce) {
  auto notifier = std::make_shared<sorvex::RecordingNotifier>();
  sorvex::SetNotifier(notifier);
  const auto old = Dataset::feedPageRows;
  Dataset::feedPageRows = 100;
  HandOver(FedRows(500, std::make_shared<MadeUpFeed>(3)), "Transactieregels");
  ADFWindowDetails v;
  ShowAndSettle(v);
  EXPECT_EQ(Cell(v, 3, 0), "");
  EXPECT_EQ(Cell(v, 4, 0), "4") << "the rows after it keep their place";
  EXPECT_EQ(Cell(v, 2, 0), "2");
  // The events are handled before and after the cell is read again, so a second message would have
  // arrived by the time they are counted.
  QCoreApplication::processEvents();
  Cell(v, 3, 0);
  QCoreApplication::processEvents();
  ASSERT_EQ(notifier->messages.size(), 1u);
  EXPECT_NE(notifier->messages[0].find("1 regel van deze lijst kon niet meer uit de database gelezen worden"), std::string::npos)
      << notifier->messages[0];
  Dataset::feedPageRows = old;
  // The recorder is taken out again, so later tests do not send their messages to it.
  sorvex::SetNotifier(nullptr);
}

namespace {

// Rows of text, amount and yes/no, the same whether fed or held.
std::vector<std::string> MixedRow(std::int64_t r) {
  // Over twelve rows the texts are all different and out of order. The amounts repeat after nine
  // rows, row 9 giving -4.5 just like row 0, and the yes/no column has two values, so sorting
  // meets ties whose order has to agree as well.
  return {"regel " + std::to_string((r * 7) % 12), std::to_string((r * 5) % 9 - 4) + ".5", r % 3 ? "true" : "false"};
}

// Writes the same cells that the held result gets through AddRow, and reports none missing, so any
// difference between the two lists comes from the feeding.
class MixedFeed : public sorvex::RowFeed {
 public:
  std::int64_t Read(std::int64_t first, std::int64_t count, sorvex::CellStore& cells) const override {
    for (std::int64_t r = first; r < first + count; ++r)
      for (const auto& v : MixedRow(r)) cells.push_back(v);
    return 0;
  }
};

}  // namespace

TEST_F(ViewerTest, AFedListSortsAndIsSavedAsShownAsAListFullyLoaded) {
  const auto old = Dataset::feedPageRows;
  // Twelve rows in pages of five need three reads, so sorting and saving have to cross page
  // borders.
  Dataset::feedPageRows = 5;
  const auto make = [](bool fed) {
    auto d = std::make_shared<Dataset>();
    d->AddHead("desc", 1);
    d->AddHead("amnt", 2);
    d->AddHead("ok", 7);
    if (fed) {
      d->SetFeed(std::make_shared<MixedFeed>(), 12);
    } else {
      for (std::int64_t r = 0; r < 12; ++r) d->AddRow(MixedRow(r));
    }
    return d;
  };
  DatasetModel fedModel, heldModel;
  fedModel.Show(make(true), "Lijst");
  heldModel.Show(make(false), "Lijst");
  sorvex::ui::ListSortProxy fedSorted(&fedModel), heldSorted(&heldModel);
  // Joins the text and the tick of each cell. The yes/no column shows no text, so without the tick
  // its rows would all look alike.
  const auto shown = [](QAbstractItemModel& m) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
      for (int c = 0; c < m.columnCount(); ++c)
        out << m.index(r, c).data().toString() + "/" + m.index(r, c).data(Qt::CheckStateRole).toString();
    return out;
  };
  for (int column = 0; column < 3; ++column) {
    fedSorted.sort(column, Qt::AscendingOrder);
    heldSorted.sort(column, Qt::AscendingOrder);
    // Equal keys must come out in the same order for both lists, not just the sorted column
    // itself.
    EXPECT_EQ(shown(fedSorted), shown(heldSorted)) << column;
  }
  // A tick changed in the list goes into the saved copy with every row.
  for (DatasetModel* m : {&fedModel, &heldModel}) m->setData(m->index(9, 2), Qt::Checked, Qt::CheckStateRole);
  const auto fedCopy = fedModel.AsShown(), heldCopy = heldModel.AsShown();
  // The row count is checked first, since the loop below reads twelve rows from both copies.
  ASSERT_EQ(fedCopy->rowcount, 12);
  for (std::int64_t r = 1; r <= 12; ++r)
    for (std::int64_t c = 1; c <= 3; ++c) EXPECT_EQ(fedCopy->Cell(r, c), heldCopy->Cell(r, c)) << r << "," << c;
  // List row 9 is row 10 of the copy, counted from 1. It started as "false", as 9 is divisible by
  // 3, so "true" can come from the tick alone. Row 7 started as "false" too and was left
  // untouched.
  EXPECT_EQ(fedCopy->Cell(10, 3), "true");
  EXPECT_EQ(fedCopy->Cell(7, 3), "false");
  Dataset::feedPageRows = old;
}
