/*
 * Tests the rule for adding an extension to a saved file's name, first as a table on
 * WithFilterExtension and then through AskSaveFileName. The second test types into a real modal
 * dialog from a timer, because the call returns only once the dialog has closed.
 */
#include "core/ui/save_file_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/temp_dir.h"

using sorvex::ui::WithFilterExtension;

TEST(SaveFileDialog, TheChosenTypesExtensionIsAddedWhenMissing) {
  struct Case {
    const char* file;
    const char* filter;
    const char* expected;
  };
  // The first pattern supplies the extension, but any listed one counts as present, so a.xml stays
  // as it is. Case is ignored when comparing, and ".v2" is not the chosen type, so .xlsx follows
  // it. The name ".ods" counts as having no extension. Wildcard filters add nothing, and an empty
  // name stays empty.
  const Case cases[] = {
      {"/d/noext", "ODS/Excel (*.ods)", "/d/noext.ods"},
      {"/d/lijst.ods", "ODS/Excel (*.ods)", "/d/lijst.ods"},
      {"/d/LIJST.ODS", "ODS/Excel (*.ods)", "/d/LIJST.ODS"},
      {"/d/balans 2023.v2", "XLSX/Excel (*.xlsx)", "/d/balans 2023.v2.xlsx"},
      {"/d/kopie", "SVX database (*.ADB)", "/d/kopie.ADB"},
      {"/d/GDPdU.ZIP", "GDPdU auditfiles (*.zip)", "/d/GDPdU.ZIP"},
      {"/d/a.xaf", "XAF auditfiles (*.xaf *.xml)", "/d/a.xaf"},
      {"/d/a.xml", "XAF auditfiles (*.xaf *.xml)", "/d/a.xml"},
      {"/d/a", "XAF auditfiles (*.xaf *.xml)", "/d/a.xaf"},
      {"/d/.ods", "ODS/Excel (*.ods)", "/d/.ods.ods"},
      {"/d/vrij", "Alle bestanden (*.*)", "/d/vrij"},
      {"/d/vrij", "Alle bestanden (*)", "/d/vrij"},
      {"", "ODS/Excel (*.ods)", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithFilterExtension(c.file, c.filter), c.expected) << c.file << " " << c.filter;
}

// Typed through the dialog itself: a name without extension is saved with
// the extension of the chosen type, and the button says "Opslaan als".
TEST(SaveFileDialog, ANameTypedWithoutExtensionGetsTheChosenTypes) {
  sorvex::test::TempDir dir;
  struct Case {
    const char* filters;
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {"ODS/Excel (*.ods)", "noext", "noext.ods"},
      {"SVX database (*.ADB);;Alle bestanden (*.*)", "kopie", "kopie.ADB"},
      {"PNG/Picture (*.png)", "grafiek.png", "grafiek.png"},
  };
  for (const auto& c : cases) {
    QString accept, reject;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) {
        // The dialog is not on screen yet, so look again in 5 ms.
        QTimer::singleShot(5, *poll);
        return;
      }
      if (auto* box = d->findChild<QDialogButtonBox*>()) {
        for (QAbstractButton* b : box->buttons()) {
          // Buttons are found by role, as their texts are what the test checks.
          if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) accept = b->text();
          if (box->buttonRole(b) == QDialogButtonBox::RejectRole) reject = b->text();
        }
      }
      auto* name = d->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      // Selects the suggested name so that typing replaces it.
      name->selectAll();
      QTest::keyClicks(name, c.typed);
      // Return accepts the dialog, which lets AskSaveFileName come back.
      QTest::keyClick(name, Qt::Key_Return);
    };
    // Has to be queued before the call below, which blocks in the dialog's own event loop.
    QTimer::singleShot(0, *poll);
    const QString chosen = sorvex::ui::AskSaveFileName(nullptr, "Opslaan als",
                                                       QString::fromStdString((dir / "voorstel").string()), c.filters);
    EXPECT_EQ(chosen.toStdString(), (dir / c.expected).string()) << c.filters;
    EXPECT_EQ(accept, "Opslaan als");
    EXPECT_EQ(reject, "Annuleren");
  }
}
