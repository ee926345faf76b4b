/*
 * Answers the job starters' questions with Qt dialogs and with the state of the main window's
 * controls. OpenADF and SaveADF each build a WindowStarterUi for one call and pass it to
 * StartImport or StartExport, which get their input through the StarterUi interface. The object
 * holds nothing but a guarded pointer to the main window, so the choices are read afresh at each
 * question.
 */
#include "jobs/ui/job_starters_ui.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "core/ui/save_file_dialog.h"
#include "core/module_state.h"
#include "core/text.h"
#include "core/ui/export_db.h"
#include "core/ui/input_file_dialogs.h"
#include "core/ui/window_show_error.h"
#include "jobs/ui/status_adf.h"

namespace sorvex::jobs::ui {

namespace {

// Object names of controls in the main window. A name that no longer matches its control raises no
// error: the button just reads as not ticked.
constexpr const char* kExportButtons[] = {"RB1adf", "RBxaf2", "RBxaf31", "RBxaf32",
                                          "RBxaf40", "RBods",  "RBcsv",   "RBdatabase"};

QString Native(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

// Extensions come as one list split by semicolons: type name "Audit" with "xaf; xml" becomes
// "Audit (*.xaf *.xml)". Empty parts are dropped and blanks trimmed.
QString NameFilter(const FileDialogSpec& request) {
  QStringList patterns;
  for (const auto& ext : QString::fromStdString(request.extensions).split(';', Qt::SkipEmptyParts))
    patterns << "*." + ext.trimmed();
  return QString::fromStdString(request.typeName) + " (" + patterns.join(' ') + ")";
}

WindowStarterUi::WindowStarterUi(QWidget* hoofdscherm) : main_(hoofdscherm) {}

// No main window, no control of that name and a control that is not a button all count as not
// ticked.
bool WindowStarterUi::Ticked(const char* name) const {
  if (!main_) return false;
  auto* b = main_->findChild<QAbstractButton*>(name);
  return b && b->isChecked();
}

WindowRect WindowStarterUi::MainWindowRect() {
  if (!main_) return {};
  const QRect g = main_->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

bool WindowStarterUi::MultipleChecked() { return Ticked("RBmultiple"); }
bool WindowStarterUi::RelationTypeChecked() { return Ticked("RBrelatie"); }

std::string WindowStarterUi::SelectedExportButton() {
  // The first ticked name in table order wins; with none ticked the result is an empty string.
  for (const char* name : kExportButtons)
    if (Ticked(name)) return name;
  return {};
}

void WindowStarterUi::AskMultipleKind() {
  sorvex::ui::WindowSoortMultipleKeuze window(main_);
  window.exec();
}

std::vector<std::filesystem::path> WindowStarterUi::OpenFiles(const FileDialogSpec& request) {
  QFileDialog dialog(main_, QString::fromStdString(request.title), Native(request.folder));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilter(NameFilter(request));
  std::vector<std::filesystem::path> out;
  // Cancelling gives an empty list, not an error.
  if (dialog.exec() != QDialog::Accepted) return out;
  for (const auto& f : dialog.selectedFiles()) out.emplace_back(f.toStdString());
  return out;
}

void WindowStarterUi::SortFiles() {
  sorvex::ui::WindowSortFiles window(main_);
  window.exec();
}

std::optional<std::filesystem::path> WindowStarterUi::SaveFile(const FileDialogSpec& request) {
  QFileDialog dialog(main_, QString::fromStdString(request.title), Native(request.folder));
  dialog.setNameFilter(NameFilter(request));
  sorvex::ui::ConfigureSaveDialog(dialog);
  dialog.selectFile(QString::fromStdString(request.suggestedName));
  // An accepted dialog without a file counts as cancelled, so ChosenSaveFile is asked only when
  // something is selected.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(sorvex::ui::ChosenSaveFile(dialog).toStdString());
}

void WindowStarterUi::ExportDatabase() { DECLenFUNCTIES::ExportDB(main_); }

JobOutcome WindowStarterUi::RunJobWindow() {
  StatusADF window(main_);
  window.exec();
  // Read after exec has returned, when the outcome is final, and returned by value because the
  // window is destroyed here.
  return window.Outcome();
}

void WindowStarterUi::ShowErrorReport() { WindowSHOWerror::ShowModal(main_); }

}  // namespace sorvex::jobs::ui

namespace DECLenFUNCTIES {

void OpenADF(QWidget* hoofdscherm) {
  sorvex::jobs::ui::WindowStarterUi ui(hoofdscherm);
  sorvex::jobs::StartImport(ui);
}

void SaveADF(QWidget* hoofdscherm) {
  sorvex::jobs::ui::WindowStarterUi ui(hoofdscherm);
  sorvex::jobs::StartExport(ui);
}

}  // namespace DECLenFUNCTIES
