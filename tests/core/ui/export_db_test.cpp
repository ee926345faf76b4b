/*
 * Checks the title, filters and mode that ConfigureExportDialog gives a save dialog, and that the
 * folder stored as SaveFolder becomes its start folder.
 */
#include "core/ui/export_db.h"

#include <QFileDialog>
#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "support/settings_fixture.h"

TEST(ExportDbDialog, TypesTextsAndStartFolder) {
  sorvex::test::SettingsFixture settings;
  const auto gone = (settings.folder() / "bestaat-niet").string();
  DECLenFUNCTIES::SetALGEMEEN("SaveFolder", gone);
  QFileDialog dialog;
  // Qt's own dialog is used, so the result does not depend on the platform's file chooser.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  DECLenFUNCTIES::ConfigureExportDialog(dialog);
  EXPECT_EQ(dialog.windowTitle(), "Opslaan als");
  EXPECT_EQ(dialog.nameFilters(), (QStringList{"SVX database (*.ADB)", "Alle bestanden (*.*)"}));
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
  // A folder that is gone still gives a dialog (Qt starts it elsewhere).

  DECLenFUNCTIES::SetALGEMEEN("SaveFolder", settings.folder().string());
  // A fresh dialog, configured after the setting has changed.
  QFileDialog second;
  second.setOption(QFileDialog::DontUseNativeDialog);
  DECLenFUNCTIES::ConfigureExportDialog(second);
  EXPECT_EQ(second.directory().absolutePath().toStdString(), settings.folder().string());
}
