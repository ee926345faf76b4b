/*
 * Runs the job starters against a scripted user interface and checks which windows open, in what
 * order, and what ends up in the shared job state. A test fills FakeUi with the user's answers,
 * calls a starter and compares the log of windows with the expected one. No real job runs:
 * RunJobWindow records the error report and the action as the starter left them and returns the
 * chosen ending. The choices travel through globals and stored settings, so the fixture brings the
 * ones it relies on into a known state before a test starts.
 */
#include "jobs/job_starters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/error_report.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace sorvex::jobs;
namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
namespace fs = std::filesystem;

// The overrides that stand for a window push its name on shown before they answer, so the log
// keeps the order of opening. The plain queries, such as MultipleChecked, leave no trace in it.
class FakeUi : public StarterUi {
 public:
  bool multiple = false, relationType = false;
  std::string exportButton = "RB1adf";
  std::vector<fs::path> toOpen;
  // No value stands for a cancelled save dialog, as an empty toOpen does for the open dialog.
  std::optional<fs::path> toSave;
  bool separate = false;        // the answer in the multiple-kind window
  size_t keepAfterSort = 100;   // the ordering window leaves this many files
  bool jobReportsError = false;
  JobEnd jobEnd = JobEnd::Completed;
  std::vector<std::string> shown;
  std::vector<FileDialogSpec> dialogs;
  std::vector<std::string> reportAtJob;  // what the job found in the report
  std::string actionAtJob;

  WindowRect MainWindowRect() override { return {100, 50, 1000, 700}; }
  bool MultipleChecked() override { return multiple; }
  bool RelationTypeChecked() override { return relationType; }
  std::string SelectedExportButton() override { return exportButton; }
  void AskMultipleKind() override {
    shown.push_back("WindowSoortMultipleKeuze");
    // The flag holds the opposite of the answer: separate administrations store false.
    ADF::bMultipleOpgedeeld = !separate;
  }
  std::vector<fs::path> OpenFiles(const FileDialogSpec& s) override {
    shown.push_back("open");
    dialogs.push_back(s);
    return toOpen;
  }
  void SortFiles() override {
    shown.push_back("WindowSortFiles");
    ADF::fADFfile.with([&](auto& f) {
      std::reverse(f.begin(), f.end());
      // The size test keeps this to shrinking. Without it, resize would pad a shorter list with
      // empty paths up to keepAfterSort.
      if (f.size() > keepAfterSort) f.resize(keepAfterSort);
    });
  }
  std::optional<fs::path> SaveFile(const FileDialogSpec& s) override {
    shown.push_back("save");
    dialogs.push_back(s);
    return toSave;
  }
  void ExportDatabase() override { shown.push_back("ExportDB"); }
  JobOutcome RunJobWindow() override {
    shown.push_back("StatusADF");
    // Copied before the failure block below is added, so these rows are the ones the starter left
    // for the job.
    reportAtJob = ErrorModule::Rows();
    actionAtJob = ADF::sADFactie.get();
    if (jobReportsError) ErrorModule::AddFailureBlock("READ", "30", "", 1, "fout");
    return {jobEnd, true};
  }
  void ShowErrorReport() override { shown.push_back("WindowSHOWerror"); }
};

class Starters : public ::testing::Test {
 protected:
  sorvex::test::SettingsFixture settings;
  sorvex::test::TempDir dir;
  FakeUi ui;
  fs::path oldData;

  void SetUp() override {
    // The data folder is a global, so the old value is kept and put back in TearDown. Later tests
    // in the same process would otherwise point at a temporary folder that is gone.
    oldData = DF::fappDATA;
    DF::fappDATA = dir / "data";
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "in");
    sorvex::test::WriteFile(dir / "data" / "data.sqlite", "previous administration");
    DF::bSortADFfiles = false;
    DF::bOpenAppWithFile = false;
    ADF::bODS = false;
    ErrorModule::ResetERROR();
    // Leaves an error behind as if from an earlier job, so a starter that does not reset the
    // report is noticed.
    ErrorModule::AddFailureBlock("WRITE", "31", "", 1, "earlier job");
  }
  void TearDown() override {
    DF::fappDATA = oldData;
    DF::bSortADFfiles = false;
    DF::bOpenAppWithFile = false;
  }
  std::vector<std::string> Shown() const { return ui.shown; }
};

TEST_F(Starters, ImportOfOneFile) {
  // Nothing is written under this name. The starter hands the path on without needing the file to
  // exist.
  ui.toOpen = {dir / "in" / "a.xaf"};
  ui.relationType = true;
  StartImport(ui);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"open", "StatusADF"}));
  const auto& d = ui.dialogs.at(0);
  EXPECT_EQ(d.title, "Selecteer een auditfile");
  EXPECT_EQ(d.typeName, "auditfiles");
  EXPECT_EQ(d.extensions, "adf;xaf;xml;xas;xaa");
  EXPECT_FALSE(d.multiple);
  EXPECT_EQ(d.folder, DF::fSpecialFolder());
  EXPECT_EQ(ui.actionAtJob, "READ");
  EXPECT_EQ(ADF::fADFfile.get(), std::vector<fs::path>{dir / "in" / "a.xaf"});
  EXPECT_EQ(ADF::fADFdb.get(), dir / "data" / "data.sqlite");
  EXPECT_FALSE(ADF::bOPTIONmultiple.load());
  // FakeUi sets this flag only in the multiple-kind window, which did not open here, so true does
  // not come from an answer.
  EXPECT_TRUE(ADF::bMultipleOpgedeeld.load());
  EXPECT_TRUE(ADF::bOPTIONaddrelationType.load());
  // MainWindowRect gives {100, 50, 1000, 700}; the first and the last of these values are expected
  // here.
  EXPECT_EQ(ADF::iADFSCRxtop.load(), 100);
  EXPECT_EQ(ADF::iADFSCRheight.load(), 700);
  EXPECT_EQ(ADF::iADFfileCurrent.load(), 1);
  EXPECT_EQ(ADF::iADFfileCount.load(), 1);
  EXPECT_EQ(ui.reportAtJob.size(), 6u);  // the report was reset before the job
  EXPECT_EQ(DF::sGetALGEMEEN("OpenFolder"), (dir / "in").string());
  // The working database is the job's to replace, once it knows the input.
  EXPECT_EQ(sorvex::test::ReadFile(dir / "data" / "data.sqlite"), "previous administration");

  // The next dialog starts where the last file came from.
  StartImport(ui);
  EXPECT_EQ(ui.dialogs.at(1).folder, dir / "in");
  // With the remembered folder gone, the third dialog has to fall back to the default folder.
  fs::remove_all(dir / "in");
  StartImport(ui);
  EXPECT_EQ(ui.dialogs.at(2).folder, DF::fSpecialFolder());
}

// An empty toOpen is a cancel: the starter returns before it stores a folder or opens the job
// window.
TEST_F(Starters, CancelledOpenDialogChangesNothing) {
  StartImport(ui);
  EXPECT_EQ(Shown(), std::vector<std::string>{"open"});
  EXPECT_EQ(DF::sGetALGEMEEN("OpenFolder"), "");
  EXPECT_EQ(sorvex::test::ReadFile(dir / "data" / "data.sqlite"), "previous administration");
}

// The ordering window has the last word on the list. The dialog gives a, b, c; FakeUi reverses
// that to c, b, a and keeps two, so the job gets c, b.
TEST_F(Starters, SeveralFilesAsSeparateAdministrationsInTheUsersOrder) {
  ui.multiple = true;
  ui.separate = true;
  ui.toOpen = {dir / "in" / "a.xaf", dir / "in" / "b.xaf", dir / "in" / "c.xaf"};
  DF::bSortADFfiles = true;
  ui.keepAfterSort = 2;
  StartImport(ui);
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"WindowSoortMultipleKeuze", "open", "WindowSortFiles", "StatusADF"}));
  EXPECT_TRUE(ui.dialogs.at(0).multiple);
  EXPECT_TRUE(ADF::bOPTIONmultiple.load());
  EXPECT_FALSE(ADF::bMultipleOpgedeeld.load());
  EXPECT_EQ(ADF::fADFfile.get(), (std::vector<fs::path>{dir / "in" / "c.xaf", dir / "in" / "b.xaf"}));

  // Removing every file in the ordering window leaves nothing to run.
  ui.shown.clear();
  ui.keepAfterSort = 0;
  StartImport(ui);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"WindowSoortMultipleKeuze", "open", "WindowSortFiles"}));
}

TEST_F(Starters, HandedOverFileSkipsTheOpenDialogAndTheOrdering) {
  ui.multiple = true;
  DF::bSortADFfiles = true;
  DF::bOpenAppWithFile = true;
  DF::fOpenAppdirect = dir / "in" / "dropped.xaf";
  StartImport(ui);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"WindowSoortMultipleKeuze", "StatusADF"}));
  // The import uses the flag up. If it stayed true, the next import would take the same file again
  // without asking.
  EXPECT_FALSE(DF::bOpenAppWithFile);
  EXPECT_EQ(ADF::fADFfile.get(), std::vector<fs::path>{dir / "in" / "dropped.xaf"});
  EXPECT_EQ(DF::sGetALGEMEEN("OpenFolder"), (dir / "in").string());
}

TEST_F(Starters, ErrorReportIsShownOnlyAfterAJobThatReportedErrors) {
  ui.toOpen = {dir / "in" / "a.xaf"};
  StartImport(ui);
  EXPECT_EQ(Shown().back(), "StatusADF");
  // The ending stays Completed, so it is the errors in the report, not the way the job ended, that
  // open the report window.
  ui.jobReportsError = true;
  StartImport(ui);
  EXPECT_EQ(Shown().back(), "WindowSHOWerror");
}

// The save folder is remembered only when the export wrote its file.
TEST_F(Starters, AFailedOrCancelledExportLeavesTheSaveFolder) {
  ui.exportButton = "RBxaf31";
  ui.toSave = dir / "out" / "result.xaf";
  for (const JobEnd end : {JobEnd::Failed, JobEnd::Cancelled}) {
    // Set again for each ending to a folder the export does not use, so any overwrite shows.
    DF::SetALGEMEEN("SaveFolder", "/elders");
    ui.jobEnd = end;
    StartExport(ui);
    EXPECT_EQ(Shown().back(), "StatusADF");
    EXPECT_EQ(DF::sGetALGEMEEN("SaveFolder"), "/elders");
  }
  ui.jobEnd = JobEnd::Completed;
  StartExport(ui);
  EXPECT_EQ(DF::sGetALGEMEEN("SaveFolder"), (dir / "out").string());
}

TEST_F(Starters, ExportDialogsByExportButton) {
  // The button and ods go in, the other fields must come out. RBods has two rows because bODS
  // alone chooses between ODS and XLSX, while the code stays 95.
  struct Case {
    std::string button;
    bool ods;
    std::string code, typeName, extension, suggested;
  };
  const std::vector<Case> cases = {
      {"RB1adf", false, "10", "auditfiles", "adf", "output.ADF"},
      {"RBxaf2", false, "20", "auditfiles", "xaf", "output.XAF"},
      {"RBxaf31", false, "31", "auditfiles", "xaf", "output.XAF"},
      {"RBxaf32", false, "32", "auditfiles", "xaf", "output.XAF"},
      {"RBxaf40", false, "40", "auditfiles", "xaf", "output.XAF"},
      {"RBods", true, "95", "ODS", "ods", "output.ODS"},
      {"RBods", false, "95", "XLSX/Excel", "xlsx", "output.XLSX"},
      {"RBcsv", false, "97", "CSV/TEXT", "csv", "output.CSV"},
  };
  ui.toSave = dir / "out" / "result.x";
  fs::create_directories(dir / "out");
  for (const auto& c : cases) {
    // Both logs grow with each call, and at(0) below must be the dialog of the current row.
    ui.shown.clear();
    ui.dialogs.clear();
    ui.exportButton = c.button;
    ADF::bODS = c.ods;
    StartExport(ui);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"save", "StatusADF"})) << c.button;
    const auto& d = ui.dialogs.at(0);
    EXPECT_EQ(d.title, "Opslaan als");
    EXPECT_EQ(d.typeName, c.typeName) << c.button;
    EXPECT_EQ(d.extensions, c.extension) << c.button;
    EXPECT_EQ(d.suggestedName, c.suggested) << c.button;
    EXPECT_EQ(DF::sGetALGEMEEN("LASTEXPORT"), c.code);
    EXPECT_EQ(ADF::sADFtype.get(), c.code);
    EXPECT_EQ(ui.actionAtJob, "WRITE");
    EXPECT_EQ(ADF::fADFfile.get(), std::vector<fs::path>{dir / "out" / "result.x"});
    EXPECT_EQ(DF::sGetALGEMEEN("SaveFolder"), (dir / "out").string());
  }
  ui.shown.clear();
  ui.dialogs.clear();
  // The code is passed directly here, without a button to derive it from.
  StartExportJob(ui, "98");
  EXPECT_EQ(ui.dialogs.at(0).typeName, "GDPdU auditfiles");
  EXPECT_EQ(ui.dialogs.at(0).extensions, "zip");
  EXPECT_EQ(ui.dialogs.at(0).suggestedName, "GDPdU.ZIP");
  EXPECT_EQ(ui.dialogs.at(0).folder, dir / "out");
}

TEST_F(Starters, DatabaseChoiceCopiesWithoutAJobAndCancelledSaveRunsNone) {
  ui.exportButton = "RBdatabase";
  StartExport(ui);
  EXPECT_EQ(Shown(), std::vector<std::string>{"ExportDB"});
  EXPECT_EQ(DF::sGetALGEMEEN("LASTEXPORT"), "99");

  ui.shown.clear();
  ui.exportButton = "RBxaf31";
  StartExport(ui);  // the save dialog is cancelled
  EXPECT_EQ(Shown(), std::vector<std::string>{"save"});
  // The export code is stored before the save dialog opens, so it survives the cancel. The save
  // folder is not, because it waits for a completed export.
  EXPECT_EQ(DF::sGetALGEMEEN("LASTEXPORT"), "31");
  EXPECT_EQ(DF::sGetALGEMEEN("SaveFolder"), "");
  // After a cancel the action already says WRITE but the file list is empty, so the action alone
  // does not show that a target was chosen.
  EXPECT_TRUE(ADF::fADFfile.get().empty());
  EXPECT_EQ(ADF::sADFactie.get(), "WRITE");
}

}  // namespace
