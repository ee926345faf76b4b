#include "core/ui/export_db.h"

#include <QDir>
#include <QFileDialog>

#include <system_error>

#include "core/module_state.h"
#include "core/settings_store.h"
#include "core/ui/copy_wait_window.h"
#include "core/ui/save_file_dialog.h"
#include "core/user_folders.h"
#include "core/working_db_copy.h"

namespace DECLenFUNCTIES {

void ConfigureExportDialog(QFileDialog& dialog) {
  dialog.setWindowTitle("Opslaan als");
  dialog.setNameFilters({"SVX database (*.ADB)", "Alle bestanden (*.*)"});
  sorvex::ui::ConfigureSaveDialog(dialog);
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
  // "Import database" lists *.ADB: a copy typed without it gets it.
  const std::filesystem::path destination =
      QDir::toNativeSeparators(sorvex::ui::ChosenSaveFile(dialog)).toStdString();
  const auto source = fappDATA / "data.sqlite";
  DeclaratiesADF::fADFdb = source;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(source, ec)) return;
  // A large database takes a while: copied on a thread of its own behind a
  // wait window, so the program's windows stay alive.
  sorvex::DbCopyResult result;
  sorvex::ui::RunCopyWindow(parent, "Database exporteren",
                            [&](sorvex::CopyControl& control) { result = ExportDBCopy(destination, &control); });
  ExportDBFinish(result, destination);
}

}  // namespace DECLenFUNCTIES
