/*
 * Checks that a double-click on a cell of the details viewer opens the window or web page
 * belonging to that cell's column. Each test hands over a small result, builds a viewer on it,
 * double-clicks through the fixture's helper and inspects what opened. What opens is read from a
 * callback on the new viewer, a recording page opener or a notifier recorder, all in place before
 * the click. The tests share global state, the data folder and the main type, which the fixture
 * sets before each one.
 */
#include "viewer/ui/drill_down_wiring.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/dataset_lines.h"
#include "support/ledger_fixture.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"
#include "viewer/ui/adf_window_details.h"
#include "viewer/web_openers.h"
#include "viewer_test_support.h"

using sorvex::test::HandOver;
using sorvex::test::LedgerFixture;
using sorvex::test::MakeResult;
using sorvex::test::WhenViewerOpens;
using sorvex::ui::ADFWindowDetails;

namespace {

class RecordingPages : public sorvex::viewer::WebPageOpener {
 public:
  std::vector<std::string> opened;
  void Open(const std::string& url) override { opened.push_back(url); }
};

class DrillDownWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept so that TearDown can put the global folder back; otherwise later tests would look in
    // this fixture's folder.
    oldData_ = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = fx_.data().parent_path();
    // Set anew for each test, so the "SAL" of the payroll test does not reach another test of this
    // fixture.
    DeclaratiesADF::sADFmainType = std::string("FIN");
    LedgerFixture::SetFilter({}, {});
  }
  void TearDown() override {
    DECLenFUNCTIES::fappDATA = oldData_;
    sorvex::ui::InstallDrillDownWindows();
  }
  // Row and column are positions in the list as currently sorted, not in the result handed over.
  // The viewer is shown and its events processed first, so that the cell has a laid-out rectangle
  // whose centre can be clicked.
  static void DoubleClick(ADFWindowDetails& v, int row, int col) {
    v.show();
    QCoreApplication::processEvents();
    QWidget* port = v.LBdetails()->viewport();
    const QPoint at = v.LBdetails()->visualRect(v.LBdetails()->model()->index(row, col)).center();
    // A double-click is a click followed by a second press the system reports
    // as a double-click.
    QTest::mouseClick(port, Qt::LeftButton, {}, at);
    QTest::mouseDClick(port, Qt::LeftButton, {}, at);
  }

  LedgerFixture fx_;
  std::filesystem::path oldData_;
};

}  // namespace

TEST_F(DrillDownWiring, AnAccountOpensItsLedgerCardOnTop) {
  HandOver(MakeResult({{"accID", 4}, {"accDesc", 1}}, {{"1100", "Bank"}, {"1000", "Kas"}}), "Proefsaldibalans");
  ADFWindowDetails v;
  // Sorted by account, the first list row is account 1000.
  v.LBdetails()->sortByColumn(0, Qt::AscendingOrder);
  // The expectations inside the callback run only if a viewer opens; without this flag the test
  // would pass when nothing happens.
  bool seen = false;
  WhenViewerOpens([&](ADFWindowDetails& card) {
    seen = true;
    EXPECT_EQ(card.windowTitle(), "Details - Grootboekkaart(en) #1000");
    ASSERT_TRUE(card.DataSetAdd);
    EXPECT_GT(card.DataSetAdd->rowcount, 0);
    EXPECT_TRUE(card.bRowtag);
  });
  DoubleClick(v, 0, 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(v.windowTitle(), "Details - Proefsaldibalans") << "the viewer beneath is unchanged";
}

TEST_F(DrillDownWiring, AnAmountDrillsOnItsStoredValue) {
  HandOver(MakeResult({{"amnt", 2}}, {{"1010.25"}}), "Bedragen");
  ADFWindowDetails v;
  // The cell shows Dutch notation, while the title expected below carries the stored 1010.25, so
  // the drill must not take the displayed text.
  ASSERT_EQ(v.LBdetails()->model()->index(0, 0).data().toString(), "1.010,25");
  bool seen = false;
  WhenViewerOpens([&](ADFWindowDetails& lines) {
    seen = true;
    EXPECT_EQ(lines.windowTitle(), "Details - Boekingen met bedrag: 1010.25");
    ASSERT_TRUE(lines.DataSetAdd);
    EXPECT_EQ(lines.DataSetAdd->rowcount, 2);
  });
  DoubleClick(v, 0, 0);
  EXPECT_TRUE(seen);
}

TEST_F(DrillDownWiring, AWebSiteOpensInTheBrowser) {
  // Shared ownership lets the test read the recorded addresses after handing the opener over.
  auto pages = std::make_shared<RecordingPages>();
  sorvex::viewer::SetWebPageOpener(pages);
  HandOver(MakeResult({{"Element", 1}, {"website", 1}}, {{"x", "www.example.nl"}, {"y", "file:///etc/passwd"}}),
           "Relatiekaart #D001");
  ADFWindowDetails v;
  sorvex::test::NotifierRecorder said;
  DoubleClick(v, 0, 1);
  DoubleClick(v, 1, 1);
  EXPECT_EQ(pages->opened, (std::vector<std::string>{"http://www.example.nl"}));
  ASSERT_EQ(said.messages().size(), 1u) << "a file address is refused with a message";
  EXPECT_EQ(v.windowTitle(), "Details - Relatiekaart #D001");
}

TEST_F(DrillDownWiring, EmptyCellsAndOtherKindsOpenNothing) {
  // The account is empty; Persnr holds "7" but is declared with 1, not the 4 it has in the payroll
  // test.
  HandOver(MakeResult({{"accID", 4}, {"Persnr", 1}}, {{"", "7"}}), "Lijst");
  ADFWindowDetails v;
  DoubleClick(v, 0, 0);
  DoubleClick(v, 0, 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(v.isVisible());
}

TEST_F(DrillDownWiring, APersonnelNumberOpensTheEmployeeCard) {
  sorvex::test::TempDir folder;
  ASSERT_EQ(sorvex::database::CreateTableSet(folder / "data.sqlite", sorvex::database::TableSetKind::Payroll),
            sorvex::database::CreateOutcome::Complete);
  {
    // The inner block closes this connection before the viewer reads the same database.
    sorvex::db::Connection c(folder / "data.sqlite", sorvex::db::OpenMode::ReadWrite);
    c.exec("INSERT INTO werknemer (Persnr, SofiNr, SignNm) VALUES ('P7', '123456782', 'Jansen');"
           "INSERT INTO auto (Persnr, Kenteken) VALUES ('P7', 'AB-12-CD')");
  }
  DECLenFUNCTIES::fappDATA = folder.path();
  DeclaratiesADF::sADFmainType = std::string("SAL");
  HandOver(MakeResult({{"Naam", 1}, {"Persnr", 4}}, {{"Jansen", "P7"}}), "Werknemers");
  ADFWindowDetails v;
  bool seen = false;
  WhenViewerOpens([&](ADFWindowDetails& card) {
    seen = true;
    EXPECT_EQ(card.windowTitle(), "Details - Werknemerkaart #P7");
    ASSERT_TRUE(card.DataSetAdd);
    // One card combines both tables through Persnr P7: SignNm appears as Achternaam, and the car's
    // Kenteken as Kenteken01.
    EXPECT_EQ(sorvex::test::Lines(*card.DataSetAdd),
              (std::vector<std::string>{"Persnr|P7|", "SofiNr|123456782|", "Achternaam|Jansen|", "Kenteken01|AB-12-CD|"}));
  });
  DoubleClick(v, 0, 1);
  EXPECT_TRUE(seen);
}
