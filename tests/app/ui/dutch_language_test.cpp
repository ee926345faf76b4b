/*
 * Checks the Dutch texts of Qt's standard buttons and of the error window, and the system line in
 * the header of an error report. The language is installed on the one application object, so the
 * fixture must undo it after each test.
 */
#include "app/ui/dutch_language.h"

#include <sys/utsname.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "core/error_report.h"
#include "core/module_state.h"
#include "core/ui/window_show_error.h"

namespace {

// Installs the language for one test and takes it off again, so other tests
// of this process see Qt's own texts.
class DutchLanguage : public ::testing::Test {
 protected:
  // Installing the language may change this global, so its value is kept for TearDown.
  void SetUp() override { language_ = ErrorModule::sERRORLanguage.get(); }
  // The translator is taken off the application before it is deleted, so that the application does
  // not hold a dangling pointer. It stays null when a test was skipped before installing.
  void TearDown() override {
    if (translator_) {
      QCoreApplication::removeTranslator(translator_);
      delete translator_;
    }
    ErrorModule::sERRORLanguage = language_;
  }
  QTranslator* translator_ = nullptr;
  std::string language_;
};

}  // namespace

TEST_F(DutchLanguage, QtsOwnButtonsSpeakDutchWhenTheCatalogueIsInstalled) {
  if (!QDir(sorvex::ui::QtTranslationsFolder()).exists("qtbase_nl.qm"))
    GTEST_SKIP() << "qt6-translations-l10n is not installed";
  translator_ = sorvex::ui::InstallDutchLanguage(*QCoreApplication::instance());
  ASSERT_NE(translator_, nullptr);
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save |
                       QDialogButtonBox::Yes | QDialogButtonBox::No);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Annuleren");
  EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), "Opslaan");
  EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), "&Ja");
  EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), "&Nee");
}

TEST_F(DutchLanguage, TheErrorWindowLabelsItselfInDutch) {
  translator_ = sorvex::ui::InstallDutchLanguage(*QCoreApplication::instance());
  // Puts an error row in place before the window is made.
  ErrorModule::sErrorData.set({"x"});
  WindowSHOWerror w;
  EXPECT_EQ(w.windowTitle(), "Foutmelding details");
  EXPECT_EQ(w.LBerror->text(), "Er is een fout opgetreden. Hieronder treft u de details van foutmelding(en) aan:");
  EXPECT_EQ(w.PBemail->text(), "e-mail naar Varnoko");
  EXPECT_EQ(w.PBklembord->text(), "naar klembord");
  EXPECT_EQ(w.PBok->text(), "OK");
}

// The header names the system the program runs on, as the kernel tells it.
TEST(ErrorReportHeader, NamesTheRealSystem) {
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  std::string release = u.release;  // "6.18.44-..." -> "6.18 (44)"
  // For "6.18.44-generic" dot1 is 1, dot2 is 4 and end is 7, which gives "6.18" and "44". When
  // nothing but digits follows the second dot, end is npos and the rest of the string is taken.
  const auto dot1 = release.find('.');
  const auto dot2 = release.find('.', dot1 + 1);
  const auto end = release.find_first_not_of("0123456789", dot2 + 1);
  const std::string expected = std::string(u.sysname) + " " + release.substr(0, dot2) + " (" +
                               release.substr(dot2 + 1, end == std::string::npos ? end : end - dot2 - 1) + ")";
  ErrorModule::ResetERROR();
  const auto rows = ErrorModule::Rows();
  ASSERT_GE(rows.size(), 3u);
  // The system stands in the third row, indented by 32 spaces.
  EXPECT_EQ(rows[2], std::string(32, ' ') + expected);
  EXPECT_EQ(rows[2].find("Windows"), std::string::npos);
}
