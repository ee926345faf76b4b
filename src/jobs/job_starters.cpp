/*
 * Turns the user's choices into the global job descriptor and then runs the job window. The worker
 * takes its action, files, database and type from that descriptor, so it must be complete before
 * the window opens. An import or export that ends up without a file returns before any job runs.
 */
#include "jobs/job_starters.h"

#include <system_error>

#include "core/error_report.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "jobs/job_codes.h"

namespace sorvex::jobs {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
namespace fs = std::filesystem;

// The error code keeps a failing file system check from throwing; such a folder counts as gone and
// the default is used.
fs::path StartFolder(const char* setting, bool folderOnly) {
  const std::string stored = DF::sGetALGEMEEN(setting);
  std::error_code ec;
  if (!stored.empty() && (folderOnly ? fs::is_directory(stored, ec) : fs::exists(stored, ec))) return stored;
  return DF::fSpecialFolder();
}

namespace {

// The counters start at file 1 of 1; a read job sets the real count itself.
void SetDescriptor(StarterUi& ui, std::string_view action) {
  ADF::sADFactie = std::string(action);
  const auto r = ui.MainWindowRect();
  ADF::iADFSCRxtop = r.left;
  ADF::iADFSCRytop = r.top;
  ADF::iADFSCRwidth = r.width;
  ADF::iADFSCRheight = r.height;
  ADF::iADFfileCurrent = 1;
  ADF::iADFfileCount = 1;
}

JobOutcome RunAndReport(StarterUi& ui) {
  // Clears the errors of an earlier job first, as the flag tested below would otherwise open the
  // report for them.
  ErrorModule::ResetERROR();
  const JobOutcome outcome = ui.RunJobWindow();
  if (ErrorModule::bIsError.load()) ui.ShowErrorReport();
  return outcome;
}

void AskOutputAndRun(StarterUi& ui, const std::string& code) {
  const auto type = ExportDialogFor(code, ADF::bODS.load());
  if (!type) return;
  FileDialogSpec request;
  request.title = kSaveTitle;
  request.typeName = type->typeName;
  request.extensions = type->extension;
  request.suggestedName = type->suggested;
  request.folder = StartFolder("SaveFolder", false);
  const auto chosen = ui.SaveFile(request);
  // Emptied before the cancel check, so a cancelled dialog leaves no file of an earlier job in the
  // descriptor.
  ADF::fADFfile = std::vector<fs::path>{};
  if (!chosen) return;
  ADF::fADFdb = DF::fappDATA / "data.sqlite";
  ADF::fADFfile = std::vector<fs::path>{*chosen};
  // The folder is remembered only when the file was written there.
  if (RunAndReport(ui).end == JobEnd::Completed) DF::SetALGEMEEN("SaveFolder", chosen->parent_path().string());
}

}  // namespace

void StartImport(StarterUi& ui) {
  // Set before the question is asked, because closing that window leaves the value unchanged.
  ADF::bMultipleOpgedeeld = true;
  if (ui.MultipleChecked()) {
    ui.AskMultipleKind();
    ADF::bOPTIONmultiple = true;
  } else {
    ADF::bOPTIONmultiple = false;
  }
  ADF::fADFfile = std::vector<fs::path>{};

  std::vector<fs::path> chosen;
  const bool handedOver = DF::bOpenAppWithFile;
  if (handedOver) {
    chosen = {DF::fOpenAppdirect};
    // The handed-over file is used once; the next import shows the dialog again.
    DF::bOpenAppWithFile = false;
  } else {
    FileDialogSpec request;
    request.title = kOpenTitle;
    request.typeName = "auditfiles";
    request.extensions = "adf;xaf;xml;xas;xaa";
    request.multiple = ADF::bOPTIONmultiple.load();
    request.folder = StartFolder("OpenFolder", true);
    chosen = ui.OpenFiles(request);
  }
  if (chosen.empty()) return;
  // Stored as soon as files are chosen, whatever the job's outcome; an export waits for
  // completion.
  DF::SetALGEMEEN("OpenFolder", chosen.front().parent_path().string());

  // Only a dialog choice with the multiple option on keeps the whole list and can reach the
  // ordering window; otherwise just the first file is read.
  if (!handedOver && ADF::bOPTIONmultiple.load()) {
    ADF::fADFfile = chosen;
    if (DF::bSortADFfiles.load()) ui.SortFiles();
  } else {
    ADF::fADFfile = std::vector<fs::path>{chosen.front()};
  }
  // Every file removed in the ordering window: there is nothing to read.
  if (ADF::fADFfile.with([](auto& f) { return f.empty(); })) return;

  SetDescriptor(ui, kRead);
  ADF::bOPTIONaddrelationType = ui.RelationTypeChecked();
  // The working database stays until the job has read the input.
  ADF::fADFdb = DF::fappDATA / "data.sqlite";
  RunAndReport(ui);
}

void StartExport(StarterUi& ui) {
  const std::string code = ExportCodeForRadio(ui.SelectedExportButton());
  if (code.empty()) return;
  SetDescriptor(ui, kWrite);
  ADF::sADFtype = code;
  DF::SetALGEMEEN("LASTEXPORT", code);
  // The copy runs outside the job window, so it neither resets the error report nor updates
  // "SaveFolder".
  if (code == "99") {
    ui.ExportDatabase();
    return;
  }
  AskOutputAndRun(ui, code);
}

// Unlike StartExport, leaves "LASTEXPORT" alone, so an export started here does not replace the
// remembered code.
void StartExportJob(StarterUi& ui, const std::string& exportCode) {
  SetDescriptor(ui, kWrite);
  ADF::sADFtype = exportCode;
  AskOutputAndRun(ui, exportCode);
}

}  // namespace sorvex::jobs
