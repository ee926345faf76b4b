// Captions of the windows against the font in use on this machine: every
// label, check box and radio button is at least as wide as its text needs and
// stays inside its parent; result columns fit their heads and short cells.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ui/window_risk_score.h"
#include "core/ui/fit_captions.h"
#include "editors/trial_balance_fixture.h"
#include "editors/ui/window_koba_editor.h"
#include "support/settings_fixture.h"
#include "viewer/ui/adf_window_details.h"
#include "viewer/ui/viewer_test_support.h"
#include "viewer/ui/window_country_update.h"

namespace {

using namespace sorvex;

// Returns the first label or button whose text equals `text` exactly, blanks included, so " <<
// kiest op basis welke adres eerst" needs its leading space. Check boxes and radio buttons are
// found through QAbstractButton. With no match the result is null, which ExpectFits reports as a
// failure.
QWidget* CaptionWithText(QWidget* window, const QString& text) {
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<QLabel*>(w); l && l->text() == text) return l;
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text() == text) return b;
  }
  return nullptr;
}

// The caption shows its whole text and lies within its parent.
void ExpectFits(QWidget* caption, const std::string& what) {
  // A failed ASSERT in this void helper leaves only the helper, so the calling test goes on with
  // its next caption.
  ASSERT_NE(caption, nullptr) << what;
  EXPECT_GE(caption->width(), caption->sizeHint().width()) << what;
  const QWidget* parent = caption->parentWidget();
  ASSERT_NE(parent, nullptr) << what;
  // right() is x + width - 1, the last pixel column the caption covers. In a parent 200 wide, a
  // caption at x 150 may be 50 wide (right 199) but not 51 (right 200).
  EXPECT_LE(caption->geometry().right(), parent->width() - 1) << what;
}

TEST(WindowCaptions, CaptionsFitTheirWidgetsWithTheFontInUse) {
  test::SettingsFixture settings;
  const struct {
    const char* window;
    // A function instead of a widget, so that each window is made only when its turn in the loop
    // comes.
    std::function<QWidget*()> open;
    std::vector<const char*> captions;
  } cases[] = {
      {"risk",
       [] { return static_cast<QWidget*>(analysis::ui::WindowRiskScore::Instance(nullptr)); },
       {"JrnTp M(emoriaal)", "JrnTp Z (general)", "Forceer database update", "Indien absoluut bedrag hoger dan:",
        "Weinig gebruik rekening", "Risico tests:", "Score (z2>16)", "Trdate", "Effdate", "Beide"}},
      {"country update",
       [] { return static_cast<QWidget*>(viewer::ui::WindowCountryUpdate::Instance()); },
       {" << kiest op basis welke adres eerst", "Overschrijven bestaande inhoud?"}},
      {"trial-balance row",
       [] {
         auto* d = new ui::WindowKOBAeditNWregel("A1", "2023", nullptr);
         // This dialog is created with new and without a parent, and the loop below only closes
         // its windows, so the attribute is what frees it.
         d->setAttribute(Qt::WA_DeleteOnClose);
         return static_cast<QWidget*>(d);
       },
       {"Rekeningnr (AccID)", "Rekeningomschrijving", "Mappingnr", "Saldo huidig jaar", "Saldo vorig jaar"}},
  };
  for (const auto& c : cases) {
    QPointer<QWidget> w(c.open());  // each deletes itself on closing
    w->show();
    QApplication::processEvents();
    // The listed texts are looked up by name because a caption that is absent or worded
    // differently has to fail; the sweep after this loop sees only what is there.
    for (const char* caption : c.captions)
      ExpectFits(CaptionWithText(w, QString::fromUtf8(caption)), std::string(c.window) + ": " + caption);
    // Every other caption of the window as well.
    for (QWidget* x : w->findChildren<QWidget*>()) {
      const auto* l = qobject_cast<QLabel*>(x);
      // Word-wrapped labels are left out because they may be narrower than their text and continue
      // on a next line; empty labels have nothing to show.
      if ((l && !l->wordWrap() && !l->text().isEmpty()) || qobject_cast<QCheckBox*>(x) || qobject_cast<QRadioButton*>(x))
        ExpectFits(x, std::string(c.window) + ": " + x->objectName().toStdString());
    }
    w->close();
    QApplication::processEvents();
  }
}

TEST(WindowCaptions, TrialBalanceSumsShowTheirWholeAmount) {
  test::TrialBalanceFixture fx;
  ui::WindowKOBAeditor w;
  w.show();
  QApplication::processEvents();
  ExpectFits(w.LBCY, "current year");
  ExpectFits(w.LBPY, "previous year");
  // A label that gets a longer text later grows with it.
  QLabel saldo("Som huidig jaar: 0.00", &w);
  // The fixed width of 138 stays when setText puts in a longer amount, so only FitCaption can
  // widen the label. The label is declared after its parent `w` and is therefore destroyed first;
  // in the other order the parent would delete an object on the stack.
  saldo.setGeometry(751, 23, 138, 20);
  saldo.setText("Som huidig jaar: -10644.82");
  ui::FitCaption(&saldo);
  ExpectFits(&saldo, "long amount");
}

TEST(WindowCaptions, ResultColumnsFitHeadsAndShortCells) {
  test::SettingsFixture settings;
  // The result is handed over before the viewer is constructed, since the constructor is given no
  // data itself.
  test::HandOver(test::MakeResult({{"Weekdag", 4}, {"aantalTransacties", 5}, {"Omzet", 2}, {"Datum", 3}},
                                  {{"1 Maandag", "12", "-1234567890.12", "2024-01-01"},
                                   {"3 Woensdag", "7", "5", "2024-01-03"}}),
                 "Weekdagen");
  ui::ADFWindowDetails v;
  v.show();
  QApplication::processEvents();
  const QHeaderView* head = v.LBdetails()->horizontalHeader();
  // Heads and cells can have different fonts, so each text is measured with the font it is drawn
  // in.
  const QFontMetrics headFont(head->font()), cellFont(v.LBdetails()->font());
  auto* model = v.LBdetails()->model();
  for (int c = 0; c < model->columnCount(); ++c) {
    const QString heading = model->headerData(c, Qt::Horizontal).toString();
    SCOPED_TRACE(heading.toStdString());
    EXPECT_GT(head->sectionSize(c), headFont.horizontalAdvance(heading));
    for (int r = 0; r < model->rowCount(); ++r)
      EXPECT_GT(head->sectionSize(c), cellFont.horizontalAdvance(model->index(r, c).data().toString()));
  }
}

TEST(WindowCaptions, FirstViewerFitsItsColumnsAndTheNextOneCascades) {
  test::SettingsFixture settings;  // no remembered size
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  // Text columns of 250 each, as many as the screen holds with room to spare.
  std::vector<std::pair<std::string, std::int64_t>> heads;
  // Whole columns only: a screen 1920 wide gives (1920 - 120) / 250 = 7. One 800 wide would give 2
  // and is raised to 3.
  const int count = std::max(3, (room.width() - 120) / 250);
  for (int i = 0; i < count; ++i) heads.emplace_back("kolom" + std::to_string(i), 1);
  test::HandOver(test::MakeResult(heads, {std::vector<std::string>(static_cast<std::size_t>(count), "x")}), "breed");
  ui::ADFWindowDetails first;
  first.show();
  QApplication::processEvents();
  const QHeaderView* head = first.LBdetails()->horizontalHeader();
  const int lastRight = head->sectionViewportPosition(count - 1) + head->sectionSize(count - 1);
  // False when the minimum of 3 columns is more than the screen holds, as 3 * 250 + 120 = 870 on a
  // width of 800; the columns then need not all be in view.
  if (250 * count + 120 <= room.width()) {
    EXPECT_LE(lastRight, first.LBdetails()->viewport()->width()) << "every column in view";
  }
  EXPECT_GE(first.width(), 754);
  // On a screen narrower than 754 the lower bound wins, so that the two limits never contradict
  // each other.
  EXPECT_LE(first.width(), std::max(754, room.width()));

  test::HandOver(test::MakeResult(heads, {std::vector<std::string>(static_cast<std::size_t>(count), "y")}), "breed 2");
  ui::ADFWindowDetails second;
  second.show();
  QApplication::processEvents();
  EXPECT_EQ(second.size(), first.size());
  EXPECT_NE(second.pos(), first.pos()) << "not exactly on top of the first";
  // The exact step of 24 is asked only where the shifted window still fits on the screen.
  // QRect::right() is left + width - 1, hence the + 1: for a screen from 0 with width 1920 the
  // limit is 1920.
  if (first.x() + 24 + first.width() <= room.right() + 1 && first.y() + 24 + first.height() <= room.bottom() + 1)
    EXPECT_EQ(second.pos() - first.pos(), QPoint(24, 24));
}

TEST(WindowCaptions, RiskWindowTabOrderFollowsItsIndexes) {
  test::SettingsFixture settings;
  QPointer<analysis::ui::WindowRiskScore> w = analysis::ui::WindowRiskScore::Instance(nullptr);
  w->show();
  QApplication::setActiveWindow(w);
  // Without an active window focusWidget() can be null, and the lines below dereference it; the
  // ASSERT ends the test before that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  w->CBzscore->setFocus();
  std::vector<std::string> order{QApplication::focusWidget()->objectName().toStdString()};
  // Normally the walk ends when Tab returns to the first field. The expected list has 26 names, so
  // the limit of 27 lets one surplus stop be recorded and fail the comparison, and the 40 key
  // presses bound a walk that never returns.
  for (int i = 0; i < 40 && order.size() < 27; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const std::string name = QApplication::focusWidget()->objectName().toStdString();
    // rfind with position 0 tests for the prefix only. A skipped radio button still uses up one of
    // the 40 presses.
    if (name.rfind("RB", 0) == 0) continue;  // the date choice, one stop as a group
    if (name == order.front()) break;
    order.push_back(name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"CBzscore",   "CBround",     "CBzoektermen", "CBnegatief",  "CBweekend",
                                             "CBfeestdag", "TFround",     "PBok",         "TFzoekterm",  "TFnegatief",
                                             "TFweekend",  "TFfeestdag",  "PBuitvoeren",  "CBdagb",      "TFdagboek",
                                             "CBdagbTpM",  "CBdagbTpZ",   "CBamount",     "TFamount",    "TFamnthigher",
                                             "CBzeldzaam", "TFzeldzaam",  "TFzscore1",    "TFzscore2",   "TFzscore3",
                                             "CBforceerDB"}));
  w->close();
  QApplication::processEvents();
}

}  // namespace
