/*
 * Builds the export form, its scrolling host and the window around them as real Qt widgets and
 * checks what clicks, edits and key presses leave behind. The form makes its controls from the
 * static list FormModule::FormData and writes edits back into it, so both sides are compared. The
 * window tests pass in writers that only note file names, which lets a run go through its phases
 * without producing workbooks. The list, the form width and the application data path are static,
 * so every test sets up what it needs and a scope object or TearDown puts it back.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "analysis/ui/choice_dialogs.h"
#include "core/module_state.h"
#include "export/ui/form_builder.h"
#include "export/ui/form_host.h"
#include "export/ui/window_automatiseren.h"
#include "support/ledger_fixture.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"

namespace {

using namespace sorvex;
using autoexport::FormInfo;

FormInfo Entry(const char* type, const char* label = "", const char* value = "") {
  FormInfo e;
  e.sFormType = type;
  e.sFormLabel = label;
  e.sFormWaarde = value;
  // 99 is no position in these short lists. An entry that still holds it after Buildform was never
  // linked to a control.
  e.iFormIndex = 99;
  return e;
}

// Holds the static list for one test. The destructor also resets iFormwidth, which the constructor
// leaves alone, so a test may set a width and still clean up when an ASSERT returns early.
struct FormDataScope {
  explicit FormDataScope(std::vector<FormInfo> entries) { FormModule::FormData = std::move(entries); }
  ~FormDataScope() {
    FormModule::FormData.clear();
    FormModule::iFormwidth = 0;
  }
};

TEST(FormBuilder, StacksOneControlPerEntryAndLinksBothWays) {
  // Kinds come in both cases ("label", "cb"), "XX" is a kind without a control, and of the two
  // check box values only "TRUE" ticks the box; "ja" does not.
  FormDataScope data({Entry("HEAD", "Kop"), Entry("label", "Bijschrift"), Entry("TA", "niet getoond", "een\ntwee"),
                      Entry("TF", "niet getoond", "veld"), Entry("XX"), Entry("cb", "Vinkje", "TRUE"),
                      Entry("CB", "Uit", "ja")});
  ui::HulpForm form;
  form.resize(300, 808);
  form.Buildform();
  form.Buildform();  // twice: the same controls, no more
  ASSERT_EQ(form.formHead.size(), 1u);
  ASSERT_EQ(form.formLabel.size(), 1u);
  ASSERT_EQ(form.formTextArea.size(), 1u);
  ASSERT_EQ(form.formTextField.size(), 1u);
  ASSERT_EQ(form.formCheckBox.size(), 2u);
  // Seven entries give six children: XX makes none, and the labels of the text area and the text
  // field get no widget of their own.
  EXPECT_EQ(form.children().size(), 6);
  const QWidget* placed[] = {form.formHead[0], form.formLabel[0], form.formTextArea[0], form.formTextField[0],
                             form.formCheckBox[0], form.formCheckBox[1]};
  // Each top is the one before plus that control's height and a gap: 20 + 20 + 25 = 65 after the
  // heading, 65 + 20 + 5 = 90 after the label, 90 + 150 + 15 = 255 after the text area, then steps
  // of 35. XX sits between 255 and 290 and takes no room.
  const int tops[] = {20, 65, 90, 255, 290, 325};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(placed[i]->geometry().topLeft(), QPoint(20, tops[i])) << i;
    EXPECT_EQ(placed[i]->width(), 600) << i;
    EXPECT_EQ(placed[i]->height(), i == 2 ? 150 : 20) << i;
  }
  EXPECT_TRUE(form.formHead[0]->font().bold());
  EXPECT_EQ(form.formHead[0]->font().pointSize(), 16);
  EXPECT_TRUE(form.formLabel[0]->font().italic());
  EXPECT_EQ(form.formTextArea[0]->toPlainText(), "een\ntwee");
  EXPECT_EQ(form.formTextField[0]->text(), "veld");
  EXPECT_TRUE(form.formCheckBox[0]->isChecked());
  EXPECT_FALSE(form.formCheckBox[1]->isChecked());
  EXPECT_EQ(form.formCheckBox[0]->text(), "Vinkje");
  // Entry to control by kind, control to entry by position.
  const std::int64_t index[] = {0, 0, 0, 0, 99, 0, 1};
  // The index counts within a kind, so the last entry, the second check box, has 1, and XX keeps
  // its 99.
  for (size_t i = 0; i < FormModule::FormData.size(); ++i) EXPECT_EQ(FormModule::FormData[i].iFormIndex, index[i]);
  // The other way round the index is the position in FormData, counting entries of every kind.
  EXPECT_EQ(form.formTextArea[0]->iFormIndex, 2);
  EXPECT_EQ(form.formCheckBox[1]->iFormIndex, 6);
  EXPECT_EQ(form.size(), QSize(300, 808));
  // Filling a control with its starting value must not count as an edit.
  for (const auto& e : FormModule::FormData) EXPECT_FALSE(e.bChanged);

  // Every edit lands in its entry at once.
  form.formTextField[0]->clear();
  EXPECT_TRUE(FormModule::FormData[3].bChanged);
  // An emptied field is a real new value. bChanged tells it from an untouched one, and sFormWaarde
  // keeps the starting text.
  EXPECT_EQ(FormModule::FormData[3].Current(), "");
  EXPECT_EQ(FormModule::FormData[3].sFormWaarde, "veld");
  form.formTextArea[0]->setPlainText("a\nb");
  EXPECT_EQ(FormModule::FormData[2].Current(), "a\nb");
  form.formCheckBox[1]->click();
  EXPECT_EQ(FormModule::FormData[6].Current(), "true");
  // The second click brings the box back to its starting state, yet the entry stays marked as
  // changed.
  form.formCheckBox[1]->click();
  EXPECT_EQ(FormModule::FormData[6].Current(), "false");
  EXPECT_TRUE(FormModule::FormData[6].bChanged);
}

TEST(FormHost, ScrollsTheFormWithinItsRange) {
  FormDataScope data({Entry("CB", "a", "true")});
  FormModule::iFormwidth = 390;
  QWidget window;
  window.resize(600, 600);
  ui::ccForm host(&window);
  // The host's height of 509 sets the scroll range below: 808 - 509 = 299.
  host.setGeometry(20, 57, 412, 509);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(host.HulpForm1->geometry(), QRect(0, 0, 390, 808));
  EXPECT_EQ(host.sbPos->x(), 394);
  EXPECT_EQ(host.sbPos->minimum(), 0);
  EXPECT_EQ(host.sbPos->maximum(), 299);
  host.sbPos->setValue(299);
  EXPECT_EQ(host.HulpForm1->y(), -299);
  // A value beyond the range is clamped by the scroll bar, so 400 ends at 299.
  host.sbPos->setValue(400);
  EXPECT_EQ(host.sbPos->value(), 299);
  host.sbPos->setValue(100);
  // One notch towards the user moves the form down six pixels' worth.
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&host, &down);
  EXPECT_EQ(host.sbPos->value(), 106);
  EXPECT_EQ(host.HulpForm1->y(), -106);
  // Updating must keep the scroll position instead of jumping back to the top.
  host.UpdateForms();
  EXPECT_EQ(host.HulpForm1->y(), -106);
  EXPECT_EQ(host.sbPos->maximum(), 299);
}

class AutoExportWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = fx_.data().parent_path();
    test::LedgerFixture::SetFilter({}, {});
    DeclaratiesADF::sADFcompID = "001";
    DeclaratiesADF::sADFyear = "2023";
    FormModule::iFormwidth = 390;
  }
  void TearDown() override {
    DECLenFUNCTIES::fappDATA = old_;
    FormModule::FormData.clear();
    FormModule::iFormwidth = 0;
  }
  // An empty string returned by a writer means success, and the run then counts the file. The
  // lambdas hold this fixture's pointer, so a window using them must be gone before the fixture
  // is. written_ has no lock; read it only when the run is over.
  autoexport::Writers Writers() {
    autoexport::Writers w;
    w.table = [this](const Dataset&, const std::filesystem::path& f, bool) -> std::string {
      written_.push_back(f.filename().string());
      return {};
    };
    w.transactions = [this](const std::filesystem::path&, const std::filesystem::path& f) -> std::string {
      written_.push_back(f.filename().string());
      return {};
    };
    w.remember = [](const std::string&, const std::string&) {};
    return w;
  }
  test::LedgerFixture fx_;
  std::filesystem::path old_;
  std::vector<std::string> written_;
};

TEST_F(AutoExportWindow, FreshWindowAsksForAFolderFirst) {
  test::NotifierRecorder said;
  ui::WindowAutomatiseren w(nullptr, Writers());
  EXPECT_EQ(w.windowTitle(), "Automatiseren");
  EXPECT_EQ(w.size(), QSize(972, 586));
  EXPECT_EQ(w.TFniveau->text(), "2");
  EXPECT_EQ(w.TFfolder->text(), "");
  EXPECT_EQ(w.LBvantot->text(), "0 / 0");
  EXPECT_EQ(w.ProgressBarFiles->value(), 0);
  EXPECT_EQ(w.PMperiode->currentText(), "0");  // the fixture's first period in text order
  // Constructing the window fills the static list, which is why TearDown clears it.
  EXPECT_EQ(FormModule::FormData.size(), 11u);
  w.Butexporteren->click();
  EXPECT_EQ(said.messages(), std::vector<std::string>{"Selecteer eerst een outputfolder!"});
  EXPECT_EQ(w.iAMfase, 0);
  // A folder that does not exist is refused with a message and leaves fOutputFolder unset.
  w.ChooseOutputFolder("/bestaat/niet/zo");
  EXPECT_EQ(said.messages().back(), "Gekozen map bestaat niet.");
  EXPECT_FALSE(w.fOutputFolder.has_value());
}

TEST_F(AutoExportWindow, LevelDialogClosedWithoutOkKeepsTheLevel) {
  ui::WindowAutomatiseren w(nullptr, Writers());
  // The timer has to be queued before the click: the click opens a modal dialog and returns only
  // when that closes, so the lambda runs inside the dialog's own event loop. Two steps up from 2
  // give 4.
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<ui::WindowSoortNiveau*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->BBup->click();
    d->BBup->click();
    d->PBok->click();
  });
  w.ButkiesnIveau->click();
  EXPECT_EQ(w.TFniveau->text(), "4");
  EXPECT_EQ(w.iMappingNiveau, 4);
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  w.ButkiesnIveau->click();
  EXPECT_EQ(w.TFniveau->text(), "4");
  EXPECT_EQ(w.iMappingNiveau, 4);
}

TEST_F(AutoExportWindow, ARunWritesTheTickedReportsAndClosesTheWindow) {
  test::TempDir out;
  ui::WindowAutomatiseren w(nullptr, Writers());
  // Only the trial balance and the journals.
  auto* form = w.ccForm1->HulpForm1;
  ASSERT_EQ(form->formCheckBox.size(), 9u);
  // Sets every box, ticked or not, so the outcome does not depend on the defaults.
  for (size_t i = 0; i < form->formCheckBox.size(); ++i) form->formCheckBox[i]->setChecked(i == 0 || i == 2);
  w.ChooseOutputFolder(QString::fromStdString(out.path().string()));
  w.show();
  w.Butexporteren->click();
  EXPECT_EQ(w.iAMfase, 1);
  EXPECT_FALSE(w.Butexporteren->isEnabled());
  // Steps the run by hand; qWait lets events through between the steps. The 200 rounds of 20 ms
  // bound the wait, so a run that hangs fails on the phase check below.
  for (int i = 0; i < 200 && w.iAMfase != 3; ++i) {
    w.TimerExport_Action();
    QTest::qWait(20);
  }
  EXPECT_EQ(w.iAMfase, 3);
  EXPECT_EQ(w.ProgressBarFiles->value(), 100);
  // Names are built from the company and year set in SetUp plus the report's name, in form order.
  EXPECT_EQ(written_, (std::vector<std::string>{"001_2023_Proefsaldibalans.xlsx", "001_2023_Dagboeken.xlsx"}));
  // The end says how many files went where.
  EXPECT_EQ(w.Report(), "Er zijn 2 bestanden weggeschreven in " + out.path().string() + ".");
  // In phase 3 one more timer step closes the window.
  w.TimerExport_Action();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(AutoExportWindow, CancelDuringARunStopsItAndSaysSo) {
  test::TempDir out;
  autoexport::Writers slow = Writers();
  // Copied before slow.table is replaced, so the delayed writer can still call the one that
  // records.
  auto inner = slow.table;
  slow.table = [inner](const Dataset& t, const std::filesystem::path& f, bool ods) {
    QThread::msleep(100);
    return inner(t, f, ods);
  };
  ui::WindowAutomatiseren w(nullptr, slow);
  w.ChooseOutputFolder(QString::fromStdString(out.path().string()));
  w.show();
  w.Butexporteren->click();
  w.TimerExport_Action();  // starts the worker
  // At 100 ms a table, the cancel after 150 ms falls in the middle of the run.
  QTest::qWait(150);
  w.Butannuleren->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_LT(written_.size(), 5u);
  // How many files got through depends on timing, so the expected text is built from the real
  // count and covers the wordings for none, one and several.
  const std::size_t n = written_.size();
  EXPECT_EQ(w.Report(), "De export is afgebroken.\n" +
                            (n == 0   ? std::string("Er is geen bestand weggeschreven.")
                             : n == 1 ? "Er is 1 bestand weggeschreven in " + out.path().string() + "."
                                      : "Er zijn " + std::to_string(n) + " bestanden weggeschreven in " +
                                            out.path().string() + "."));
}

// Escape presses no button: the run goes on until "Annuleren".
TEST_F(AutoExportWindow, EscapeDoesNotStopARun) {
  test::TempDir out;
  autoexport::Writers slow = Writers();
  auto inner = slow.table;
  slow.table = [inner](const Dataset& t, const std::filesystem::path& f, bool ods) {
    QThread::msleep(50);
    return inner(t, f, ods);
  };
  ui::WindowAutomatiseren w(nullptr, slow);
  w.ChooseOutputFolder(QString::fromStdString(out.path().string()));
  w.show();
  w.Butexporteren->click();
  w.TimerExport_Action();  // starts the worker
  const auto phase = w.iAMfase;
  QTest::keyClick(&w, Qt::Key_Escape);
  // Sent to the button as well, because a key that a child widget ignores is passed on to its
  // parent window.
  QTest::keyClick(w.Butannuleren, Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.iAMfase, phase);
  EXPECT_EQ(w.Report(), "");
  w.Butannuleren->click();
  EXPECT_FALSE(w.isVisible());
  // rfind with position 0 tests for a prefix only; the file count after it varies with timing.
  EXPECT_EQ(w.Report().rfind("De export is afgebroken.\n", 0), 0u) << w.Report();
}

}  // namespace
