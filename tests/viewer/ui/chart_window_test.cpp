/*
 * Drives the chart window and its options dialog the way a user would, and checks what they
 * answer, draw, save and copy. When the program opens them they are modal, so a test first queues
 * what has to happen inside them and then makes the call that opens them; the checks after that
 * call read what the queued code stored. The options come back through ADF::sVALUE, and the chart
 * takes its rows from ADF::Dshare and its instruction from ADF::sInstruct. These are global, so
 * they are set before a window is built.
 */
#include "viewer/ui/chart_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QClipboard>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/module_state.h"
#include "support/filter_fixture.h"
#include "support/notifier_scope.h"
#include "support/when_modal.h"
#include "viewer/ledger_chart.h"
#include "viewer/ui/adf_window_details.h"
#include "viewer/ui/viewer_test_support.h"

namespace {

using namespace sorvex;
using ui::ADFWindowGrafisch;
using ui::WindowGraphKeuze;
namespace ADF = DeclaratiesADF;
using sorvex::test::HandOver;
using sorvex::test::MakeResult;
using ChartRows = std::vector<std::vector<std::string>>;

// Waits for the chart window to be shown modally, then acts on it.
void WhenChartShows(std::function<void(ADFWindowGrafisch&)> act) {
  // The function holds a pointer to itself, so each timer shot can queue the next one after
  // WhenChartShows has returned.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    auto* w = dynamic_cast<ADFWindowGrafisch*>(QApplication::activeModalWidget());
    if (!w || !w->isVisible()) {
      QTimer::singleShot(5, *poll);
      return;
    }
    act(*w);
    // An ASSERT that fails in act leaves act alone, so the window is still closed here and the
    // modal loop behind it can end.
    w->close();
  };
  QTimer::singleShot(0, *poll);
}

// Counts exact matches only: a pixel blended with its background is left out. An image without a
// size gives 0.
int BluePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == QColor(0, 0, 255)) ++n;
  return n;
}

TEST(ChartWindow, OptionsAnswer) {
  ADF::sVALUE = std::string("eerder");
  {
    WindowGraphKeuze d;
    EXPECT_EQ(d.windowTitle(), "Grafiek instellingen");
    d.close();  // the close box answers nothing
  }
  EXPECT_EQ(ADF::sVALUE.get(), "eerder");
  WindowGraphKeuze d;
  QTest::mouseClick(d.PBok, Qt::LeftButton);
  EXPECT_EQ(ADF::sVALUE.get(), "effDate|false|false|true");
  WindowGraphKeuze e;
  e.RBtrdt->setChecked(true);
  e.CBsignAmnt->setChecked(true);
  e.CBtrendlijn->setChecked(true);
  // Against the default answer above, the date choice and the two ticked boxes change the first
  // three fields; the fourth was already true.
  QTest::mouseClick(e.PBok, Qt::LeftButton);
  EXPECT_EQ(ADF::sVALUE.get(), "trDt|true|true|true");
}

TEST(ChartWindow, LedgerChartOpensSavesAndCopies) {
  test::FilterFixture fx;
  test::TempDir out;
  const auto savedFolder = DECLenFUNCTIES::fappDATA;
  DECLenFUNCTIES::fappDATA = fx.folder();
  ADF::sFILTERentity = std::string();
  ADF::sFILTERyear = std::string();
  const QString png = QString::fromStdString((out / "grafiek.png").string());
  // A fixed path takes the place of the file dialog. The asker is set on the class, not on one
  // window, so the test takes it away again at its end.
  ADFWindowGrafisch::SetFileAsker([png](QWidget*, const QString&) { return png; });
  test::NotifierRecorder said;

  sorvex::test::WhenModal<WindowGraphKeuze>([](WindowGraphKeuze* d) {
    d->RBtrdt->setChecked(true);
    d->CBtrendlijn->setChecked(true);
    QTest::mouseClick(d->PBok, Qt::LeftButton);
  });
  QSize saved;
  int blue = 0;
  bool red = false;
  QString title;
  WhenChartShows([&](ADFWindowGrafisch& w) {
    title = w.windowTitle();
    // The canvas is 40 pixels narrower and 88 lower than the window: 1200 x 700 gives the 1160 x
    // 612 expected of the saved picture.
    w.resize(1200, 700);
    QApplication::processEvents();
    w.repaint();
    QTest::mouseClick(w.PBsavePIC, Qt::LeftButton);
    const QImage image(png);
    saved = image.size();
    blue = BluePixels(image);
    // Both loops stop at the first pure red pixel, since one is enough to show that the line was
    // drawn.
    for (int x = 0; x < image.width() && !red; ++x)
      for (int y = 0; y < image.height() && !red; ++y) red = image.pixelColor(x, y) == QColor(255, 0, 0);
    QTest::mouseClick(w.PBpictoCLIPBORD, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), w.pGrafiek.size());
  });
  ADF::ShowGraph("1000", false);

  EXPECT_EQ(title, "Details - Verloop grootboekrekening #1000 over de tijd");
  EXPECT_EQ(saved, QSize(1160, 612));
  EXPECT_GT(blue, 50);  // the step line and its circles
  EXPECT_TRUE(red);     // the trend line
  EXPECT_EQ(said.messages(), std::vector<std::string>{"Afbeelding is naar klembord gekopieerd!"});
  ADFWindowGrafisch::SetFileAsker(nullptr);
  DECLenFUNCTIES::fappDATA = savedFolder;
}

TEST(ChartWindow, TransactionsChartOfAShownResult) {
  // The two amounts of 5 January are taken together and the chart runs a total over the dates: 100
  // + 5 = 105, then 105 - 40 = 65.
  ChartRows rows{{"2024-01-05", "100"}, {"2024-02-01", "-40"}, {"2024-01-05", "5"}};
  HandOver(MakeResult({{"trDt", 3}, {"Saldo", 2}}, rows), "Details - Mutaties");
  ui::ADFWindowDetails v;
  v.show();
  sorvex::test::WhenModal<WindowGraphKeuze>([](WindowGraphKeuze* d) {
    d->RBtrdt->setChecked(true);
    QTest::mouseClick(d->PBok, Qt::LeftButton);
  });
  QString title;
  std::vector<std::string> cells;
  WhenChartShows([&](ADFWindowGrafisch& w) {
    title = w.windowTitle();
    ASSERT_TRUE(w.DataSetAdd);
    for (std::int64_t r = 1; r <= w.DataSetAdd->rowcount; ++r)
      for (std::int64_t c = 1; c <= 2; ++c) cells.push_back(w.DataSetAdd->GetCell(r, c));
  });
  QMenu menu;
  v.LBdetails_ConstructContextualMenu(&menu, 5, 5);
  QAction* chart = nullptr;
  for (QAction* a : menu.actions())
    if (a->text() == "Toon grafisch verloop transacties") chart = a;
  ASSERT_NE(chart, nullptr);
  v.LBdetails_ContextualMenuAction(chart);
  EXPECT_EQ(title, "Details - Verloop grafische mutaties - op basis (Mutaties)");
  EXPECT_EQ(cells, (std::vector<std::string>{"2024-01-05", "105", "2024-02-01", "65"}));
}

TEST(ChartWindow, AnotherInstructionOrATinyCanvasStaysWhite) {
  auto table = std::make_shared<Dataset>();
  table->AddHead("Date", 3);
  table->AddHead("Data", 2);
  table->AddRow({"2023-01-01", "5"});
  table->AddRow({"2023-02-01", "-5"});
  ADF::Dshare = table;
  // Instruction "2" is tried at the default size, "1" on a canvas of 60 x 32; neither may draw the
  // line.
  for (const char* instruct : {"2", "1"}) {
    ADF::sInstruct = instruct;
    ADFWindowGrafisch w;
    if (std::string(instruct) == "1") {
      w.resize(100, 120);
      w.show();
      QApplication::processEvents();
      ASSERT_EQ(w.CanvasMAIN->size(), QSize(60, 32));
    }
    w.Paint();
    EXPECT_EQ(BluePixels(w.pGrafiek), 0) << instruct;
    // White here also shows that there is a picture at all: a pixel outside an image has no valid
    // colour.
    EXPECT_EQ(w.pGrafiek.pixelColor(10, 10), QColor(255, 255, 255));
    EXPECT_EQ(w.windowTitle() == "Grafisch verloop grootboek", std::string(instruct) == "2");
  }
  ADF::Dshare = nullptr;
}

}  // namespace
