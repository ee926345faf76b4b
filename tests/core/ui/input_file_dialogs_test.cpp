/*
 * Clicks through two windows that write to shared state in DeclaratiesADF: the choice window does
 * so only on OK, the sort window at every effective click. That state outlives the windows, so
 * each test sets it first and then compares it after every step.
 */
#include "core/ui/input_file_dialogs.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/module_state.h"

namespace {

namespace ADF = DeclaratiesADF;
using namespace sorvex;
using Files = std::vector<std::filesystem::path>;

// Reads what the list shows, so that the view can be compared apart from the shared list behind
// it.
QStringList Rows(const QListWidget& l) {
  QStringList out;
  for (int i = 0; i < l.count(); ++i) out << l.item(i)->text();
  return out;
}

TEST(MultipleKindWindow, OkWritesTheChoiceAndTheCloseBoxNothing) {
  ADF::bMultipleOpgedeeld = true;
  {
    ui::WindowSoortMultipleKeuze w;
    EXPECT_EQ(w.windowTitle(), "Soort multiple import");
    EXPECT_TRUE(w.RBopgedeeld->isChecked());
    w.RBsamenvoegen->setChecked(true);
    w.close();
  }
  EXPECT_TRUE(ADF::bMultipleOpgedeeld.load());
  {
    ui::WindowSoortMultipleKeuze w;
    w.RBsamenvoegen->setChecked(true);
    QTest::keyClick(&w, Qt::Key_Return);  // not the default button
    EXPECT_TRUE(ADF::bMultipleOpgedeeld.load());
    w.PBok->click();
  }
  EXPECT_FALSE(ADF::bMultipleOpgedeeld.load());
  {
    // The shared value is false at this point, so the first option being checked shows that the
    // window does not start from it.
    ui::WindowSoortMultipleKeuze w;  // a fresh window starts on the first option
    EXPECT_TRUE(w.RBopgedeeld->isChecked());
    w.PBok->click();
  }
  EXPECT_TRUE(ADF::bMultipleOpgedeeld.load());
}

TEST(SortFilesWindow, EveryChangeReachesTheSharedListAtOnce) {
  // The window shows bare file names while the shared list keeps full paths. Sorting by path would
  // leave b.xaf in front, so A.xaf coming first below proves that the name decides.
  ADF::fADFfile = Files{"/x/b.xaf", "/y/A.xaf", "/z/c.xaf"};
  ui::WindowSortFiles w;
  EXPECT_EQ(w.windowTitle(), "Sorteer bestanden");
  EXPECT_EQ(Rows(*w.LBfiles), (QStringList{"b.xaf", "A.xaf", "c.xaf"}));
  EXPECT_TRUE(w.LBfiles->selectedItems().isEmpty());
  // Nothing selected: the arrows and remove do nothing.
  w.BBup->click();
  w.BBdown->click();
  w.BBdelete->click();
  EXPECT_EQ(ADF::fADFfile.get(), (Files{"/x/b.xaf", "/y/A.xaf", "/z/c.xaf"}));

  w.PBoplopend->click();
  EXPECT_EQ(ADF::fADFfile.get(), (Files{"/y/A.xaf", "/x/b.xaf", "/z/c.xaf"}));
  EXPECT_EQ(Rows(*w.LBfiles), (QStringList{"A.xaf", "b.xaf", "c.xaf"}));
  w.PBaflopend->click();
  EXPECT_EQ(ADF::fADFfile.get(), (Files{"/z/c.xaf", "/x/b.xaf", "/y/A.xaf"}));

  // Row 2 is A.xaf after the descending sort.
  w.LBfiles->setCurrentRow(2);
  w.BBup->click();
  EXPECT_EQ(ADF::fADFfile.get(), (Files{"/z/c.xaf", "/y/A.xaf", "/x/b.xaf"}));
  EXPECT_EQ(w.LBfiles->currentRow(), 1);  // the selection follows the file
  w.BBdown->click();
  w.BBdown->click();  // the last row stays
  EXPECT_EQ(ADF::fADFfile.get(), (Files{"/z/c.xaf", "/x/b.xaf", "/y/A.xaf"}));
  EXPECT_EQ(w.LBfiles->currentRow(), 2);

  w.BBdelete->click();
  EXPECT_EQ(ADF::fADFfile.get(), (Files{"/z/c.xaf", "/x/b.xaf"}));
  EXPECT_TRUE(w.LBfiles->selectedItems().isEmpty());
  // Removing a file clears the selection, so a row has to be selected again each time.
  for (int i = 0; i < 2; ++i) {
    w.LBfiles->setCurrentRow(0);
    w.BBdelete->click();
  }
  EXPECT_TRUE(ADF::fADFfile.get().empty());
  EXPECT_EQ(w.LBfiles->count(), 0);
  // Empties the shared list for tests that run later in the same process.
  ADF::fADFfile = Files{};
}

}  // namespace
