#pragma once
// The job starters: an import asks for the input files, an export for the
// output file; each fills the job descriptor, runs the job in the progress
// window and shows the error report when the job reported errors. What the
// user sees (the main window's choices, dialogs, windows) comes through
// StarterUi, so the starters run without a display in tests.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jobs/job_worker.h"

namespace sorvex::jobs {

struct WindowRect {
  std::int64_t left = 0, top = 0, width = 0, height = 0;
};

struct FileDialogSpec {
  std::string title;
  std::string typeName;             // the one file type offered
  std::string extensions;           // ";"-separated, without dots
  std::filesystem::path folder;     // start folder
  std::string suggestedName;        // save dialogs only
  bool multiple = false;            // open dialogs only
};

class StarterUi {
 public:
  virtual ~StarterUi() = default;

  // The main window.
  virtual WindowRect MainWindowRect() = 0;
  virtual bool MultipleChecked() = 0;              // RBmultiple
  virtual bool RelationTypeChecked() = 0;          // RBrelatie
  virtual std::string SelectedExportButton() = 0;  // name of the selected export radio button

  // Asks whether several files are parts of one administration; sets
  // DeclaratiesADF::bMultipleOpgedeeld (unchanged when closed).
  virtual void AskMultipleKind() = 0;
  // The chosen files, none when cancelled.
  virtual std::vector<std::filesystem::path> OpenFiles(const FileDialogSpec& request) = 0;
  // Lets the user reorder or remove entries of DeclaratiesADF::fADFfile.
  virtual void SortFiles() = 0;
  virtual std::optional<std::filesystem::path> SaveFile(const FileDialogSpec& request) = 0;
  // The copy of the working database (export code "99").
  virtual void ExportDatabase() = 0;
  // Shows the progress window modally; returns when the job has ended.
  virtual JobOutcome RunJobWindow() = 0;
  virtual void ShowErrorReport() = 0;
};

// The folder a file dialog starts in: the one stored under the setting when
// it still names an existing item (a folder, with folderOnly), else the
// default folder.
std::filesystem::path StartFolder(const char* setting, bool folderOnly);

inline constexpr const char* kOpenTitle = "Selecteer een auditfile";
inline constexpr const char* kSaveTitle = "Opslaan als";

// Import of one or several audit files into a new working database.
void StartImport(StarterUi& ui);
// Export of the working database in the format of the selected export
// button; "99" copies the database instead.
void StartExport(StarterUi& ui);
// Export job for an export code (also the menu's FEC and GDPdU exports):
// save dialog, job, error report, "SaveFolder".
void StartExportJob(StarterUi& ui, const std::string& exportCode);

}  // namespace sorvex::jobs
