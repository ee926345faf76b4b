#pragma once
// The run of a manual import: the wizard, a new financial working database
// with the company header, the passes over the ledger file, the relation
// file and the journal-line files (each read, then mapped and written in the
// mapping window), and the import summary. The new database takes the place
// of data.sqlite only when some pass wrote rows; otherwise the loaded data
// stay as they were and the user is told.
#include <filesystem>
#include <functional>
#include <string>

#include "core/trial_balance_key.h"
#include "database/task_control.h"
#include "filters/task_runner.h"

namespace sorvex {
class UserNotifier;
}

namespace sorvex::manualimport {

struct ManualImportWindows {
  std::function<void()> showWizard;                  // modal; answers in sSHARE
  std::function<filters::TaskResult()> runTask;      // the task window for iTaskprogressBar
  std::function<void()> showMapping;                 // the mapping window on DSdata, modal
};

// True when a new working database took the place of data.sqlite.
bool ImportLOOP(const ManualImportWindows& windows, UserNotifier& notifier);

// One pass over ModuleManualImport::fManualFiles of the kind sIMPtype: the
// reading task, then the mapping window when rows were read. False when the
// pass was cancelled or failed: its reading, its writing, or its mapping
// window closed without writing.
bool ImportLoopHulp(const ManualImportWindows& windows, UserNotifier& notifier);

// The trial-balance pass of the trial-balance editor: the one file read,
// mapped and written over the trial balance of the key's company, year and
// mapping group in the loaded data.sqlite.
void ImportTrialBalance(const ManualImportWindows& windows, const std::filesystem::path& file,
                        const TrialBalanceKey& key, UserNotifier& notifier);

// What "Inlezen" does once the roles are complete: runs the writer of the
// kind (journal lines as task 82). True when the mapping window may close;
// false after a failure, which wrote nothing: the user can leave rows out,
// change roles and try again, or cancel.
bool WritePass(const std::function<filters::TaskResult()>& runTask, UserNotifier& notifier);

}  // namespace sorvex::manualimport
