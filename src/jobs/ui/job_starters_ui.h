#pragma once
// The job starters as the main window calls them: the main window's choices
// are read from its controls (by their names), the dialogs are Qt's.
#include <QPointer>
#include <QWidget>

#include "jobs/job_starters.h"

namespace sorvex::jobs::ui {

class WindowStarterUi : public StarterUi {
 public:
  // hoofdscherm: the main window (may be null: no choices ticked, no placement).
  explicit WindowStarterUi(QWidget* hoofdscherm);

  WindowRect MainWindowRect() override;
  bool MultipleChecked() override;
  bool RelationTypeChecked() override;
  std::string SelectedExportButton() override;
  void AskMultipleKind() override;
  std::vector<std::filesystem::path> OpenFiles(const FileDialogSpec& request) override;
  void SortFiles() override;
  std::optional<std::filesystem::path> SaveFile(const FileDialogSpec& request) override;
  void ExportDatabase() override;
  JobOutcome RunJobWindow() override;
  void ShowErrorReport() override;

 private:
  bool Ticked(const char* name) const;
  QPointer<QWidget> main_;
};

// The file-type filter of a dialog: "name (*.a *.b)".
QString NameFilter(const FileDialogSpec& request);

}  // namespace sorvex::jobs::ui

namespace DECLenFUNCTIES {

// Import: open dialog (or the handed-over file), progress window, error report.
void OpenADF(QWidget* hoofdscherm);
// Export in the format chosen in the main window's export panel.
void SaveADF(QWidget* hoofdscherm);

}  // namespace DECLenFUNCTIES
