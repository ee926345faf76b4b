/*
 * Bundles the windows of an import as callbacks, so that ImportLOOP and ImportTrialBalance decide
 * when one opens. The wizard and the mapping window are built afresh at each call and block in
 * exec() until closed; what exec() returns is dropped.
 */
#include "manualimport/ui/manual_import_windows.h"

#include "core/user_notifier.h"
#include "filters/ui/window_status_general.h"
#include "manualimport/manual_import_run.h"
#include "manualimport/ui/window_manual_imp_mutations.h"
#include "manualimport/ui/window_manual_import.h"

namespace sorvex::manualimport::ui {

namespace {

ManualImportWindows Windows(QWidget* parent, const QIcon& left = {}, const QIcon& right = {}) {
  const auto runTask = [parent] { return filters::ui::RunTaskWindow(parent); };
  ManualImportWindows windows;
  windows.showWizard = [parent, left, right] {
    WindowManualImport wizard(parent, {}, left, right);
    wizard.exec();
  };
  windows.runTask = runTask;
  // The mapping window gets the task callback too, because its "Inlezen" button starts the write
  // pass from inside exec().
  windows.showMapping = [parent, runTask] {
    WindowMANUALimpMutations mapping(parent, runTask);
    mapping.exec();
  };
  return windows;
}

}  // namespace

bool RunManualImport(QWidget* parent, const QIcon& left, const QIcon& right) {
  return ImportLOOP(Windows(parent, left, right), Notifier());
}

void RunTrialBalanceImport(QWidget* parent, const std::string& file, const TrialBalanceKey& key) {
  ImportTrialBalance(Windows(parent), file, key, Notifier());
}

}  // namespace sorvex::manualimport::ui
