#include "core/ui/export_db.h"

#include <QDir>
#include <QFileDialog>

#include "core/settings_store.h"
#include "core/user_folders.h"
#include "core/working_db_copy.h"

namespace DECLenFUNCTIES {

void ConfigureExportDialog(QFileDialog& dialog) {
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setWindowTitle("Opslaan als");
  dialog.setLabelText(QFileDialog::Accept, "Opslaan als");
  dialog.setNameFilters({"SVX database (*.ADB)", "Alle bestanden (*.*)"});
  // The stored folder is used as it is, also when it no longer exists.
  QString start = QString::fromStdString(sGetALGEMEEN("SaveFolder"));
  if (start.isEmpty()) {
    auto docs = sorvex::platform::DocumentsFolder();
    start = QString::fromStdString((docs ? *docs : fSpecialFolder()).string());
  }
  dialog.setDirectory(start);
  dialog.selectFile("Export database");
}

void ExportDB(QWidget* parent) {
  QFileDialog dialog(parent);
  ConfigureExportDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  ExportDBTo(QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString());
}

}  // namespace DECLenFUNCTIES
